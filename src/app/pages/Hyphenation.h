// Hyphenation points as soft hyphens (U+00AD): invisible inside a line, drawn
// as a hyphen where a line breaks inside a word. Russian and English words,
// with the system's libhyphen pattern dictionaries.
#pragma once

#include <QTextDocument>

#include <string>

// Where the dictionaries are looked for.
inline constexpr const char* kHyphenDictionaryFolder = "/usr/share/hyphen";

// Inserts a soft hyphen at every hyphenation point of every word written in
// Cyrillic or in Latin letters alone, in the character format of the letter
// before it. Meant for a document made for the pages alone, never the
// editor's. Raises an error naming the dictionary when one cannot be read.
void InsertSoftHyphens(QTextDocument& document, const std::string& dictionaryFolder = kHyphenDictionaryFolder);
