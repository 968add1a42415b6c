// The 8-bit Cyrillic code pages and how a text's code page is told from its
// bytes: windows-1251, KOI8-R and cp866 put the same letters at different
// byte values, so each is tried and the one giving the most Russian-looking
// text wins (see README.md for the rule).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

// The names accepted for an explicit choice, as the user writes them.
QStringList KnownEncodings();

// The iconv name of a user's encoding name ("koi8-r", "cp866", "windows-1251",
// "utf-8", "utf-16" and a few aliases, any case); empty when unknown.
QByteArray IconvNameOf(const QString& encoding);

// How Russian-like the text looks: frequent lowercase letters score high,
// capitals inside a word and non-letters score below zero.
int RussianLetterScore(const QString& text);

// The one of "CP1251", "KOI8-R" and "CP866" whose reading of the bytes
// scores highest; ties go to windows-1251.
const char* GuessCyrillicCodePage(const QByteArray& bytes);

// Valid UTF-8 decodes as UTF-8; anything else in the guessed code page.
QString DecodeUtf8OrGuessed(const QByteArray& bytes);

// Raises platform::EConvertError naming an unknown encoding.
void CheckEncodingName(const QString& encoding);

// The bytes in the named encoding (see IconvNameOf); raises as
// CheckEncodingName does.
QString DecodeWithEncoding(const QByteArray& bytes, const QString& encoding);

}  // namespace app
