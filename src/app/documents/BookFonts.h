// A book's own fonts: the files its @font-face rules name, deobfuscated
// where the EPUB's META-INF/encryption.xml says they were obfuscated (the
// IDPF algorithm: the first 1040 bytes XORed with the SHA-1 of the
// package's unique identifier, whitespace taken out; Adobe's: the first 1024
// bytes with the 16 bytes of the identifier's UUID), registered with Qt's
// font database for the process (each font once, never released: a page
// drawn later may need it) and known by the family the database reports.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

enum class FontObfuscation { None, Idpf, Adobe };

// The algorithm an encryption.xml Algorithm URI names.
FontObfuscation ObfuscationNamed(const QString& algorithm);

// The font's bytes as they were before the book obfuscated them with that
// identifier (the package's unique identifier for Idpf, its UUID for
// Adobe); the bytes as they are when the key cannot be made.
QByteArray Deobfuscated(QByteArray font, FontObfuscation algorithm, const QString& identifier);

// The family name the font database gives the font (TrueType, OpenType,
// WOFF where Qt reads it), registering it the first time; empty when it
// is not a font Qt can use.
QString RegisteredFontFamily(const QByteArray& font);

}  // namespace app
