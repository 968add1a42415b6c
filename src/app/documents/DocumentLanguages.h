// The languages a book declares (lang and xml:lang attributes, an EPUB's
// dc:language, an FB2's <lang>) onto the blocks they cover, as
// marks::kLanguage. Qt's HTML reader keeps no lang attribute, so the editor
// HTML carries each block's language as a user state ("-qt-user-state",
// which Qt's reader puts on the block), and the reader turns the states
// into marks once the HTML is read.
#pragma once

#include <QString>

class QTextDocument;

namespace app {

// The user state that stands for the language (a BCP 47 tag) in editor
// HTML; -1 for none. The numbers are the process's own, from
// kFirstLanguageState up.
inline constexpr int kFirstLanguageState = 0x4C00;
int LanguageState(const QString& tag);

// Every block whose user state names a language gets its mark, and its
// user state back to -1.
void MarkLanguages(QTextDocument& document);

// Every block without a language mark gets this one (a book's own
// language); nothing for an empty tag.
void MarkDocumentLanguage(QTextDocument& document, const QString& tag);

}  // namespace app
