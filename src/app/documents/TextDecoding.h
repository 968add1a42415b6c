// Reading text files: plain text in UTF-8 (with or without a byte order
// mark), UTF-16 with a byte order mark, or else the Cyrillic 8-bit code page
// its letters point to (Encodings.h). Line ends LF, CRLF and CR.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// The text with every line end turned into '\n'.
QString DecodePlainText(const QByteArray& bytes);

// Bytes of an 8-bit code page (such as "CP1251") through iconv.
QString DecodeCodePage(const QByteArray& bytes, const char* codePage);

// Valid UTF-8, also when cut inside its last character (which then reads as
// U+FFFD); nothing for anything else.
std::optional<QString> DecodeUtf8(const QByteArray& bytes);

// Valid UTF-8 decodes (see DecodeUtf8); anything else reads as windows-1251.
QString DecodeUtf8OrCp1251(const QByteArray& bytes);

// UTF-16 by its byte order mark, or without one by the "<?xml" its XML
// declaration starts with: big endian (true) or little endian (false);
// nothing for other bytes.
std::optional<bool> Utf16BigEndian(const QByteArray& bytes);

// The XML document as UTF-8 bytes: one in UTF-16 (Utf16BigEndian) is
// converted, and its declaration's encoding said to be UTF-8, so an XML
// reader reads it as it is; any other passes unchanged.
QByteArray XmlAsUtf8(const QByteArray& bytes);

// Appends the character; U+FFFD for 0, a surrogate or a value past U+10FFFF
// (what a character reference or CSS escape may name).
void AppendCodePoint(QString& out, char32_t code);

}  // namespace app
