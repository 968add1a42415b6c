/*
 * Recovers the fonts embedded in a book and registers them with Qt. The scheme is picked from its
 * URI, the font's first bytes are XORed back with a key made from the book's identifier, and the
 * font is then registered and remembered by its digest in a table shared between threads.
 */
#include "BookFonts.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace app {

FontObfuscation ObfuscationNamed(const QString& algorithm) {
    if (algorithm == u"http://www.idpf.org/2008/embedding") return FontObfuscation::Idpf;
    if (algorithm == u"http://ns.adobe.com/pdf/enc#RC") return FontObfuscation::Adobe;
    return FontObfuscation::None;
}

QByteArray Deobfuscated(QByteArray font, FontObfuscation algorithm, const QString& identifier) {
    QByteArray key;
    qsizetype length = 0;
    if (algorithm == FontObfuscation::Idpf) {
        QString id = identifier;
        id.remove(QRegularExpression(QStringLiteral("[\\x{20}\\x{9}\\x{D}\\x{A}]")));
        key = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
        length = 1040;
    } else if (algorithm == FontObfuscation::Adobe) {
        QString hex = identifier.trimmed();
        if (hex.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive)) hex = hex.mid(9);
        hex.remove('-');
        // 32 hex digits make the 16-byte key; with any other identifier the font goes back
        // unchanged.
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{32}$"));
        if (!hexDigits.match(hex).hasMatch()) return font;
        key = QByteArray::fromHex(hex.toLatin1());
        length = 1024;
    }
    if (key.isEmpty()) return font;
    length = std::min(length, font.size());
    char* bytes = font.data();
    // XOR undoes itself, and the key repeats: with the 20-byte SHA-1, byte 20 meets key[0] again.
    for (qsizetype i = 0; i < length; ++i) bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return font;
}

QString RegisteredFontFamily(const QByteArray& font) {
    // Nothing is cached without a GUI application, so a later call can still register the font.
    if (!QGuiApplication::instance() || font.isEmpty()) return QString();
    static QMutex mutex;
    static QHash<QByteArray, QString> families;  // by the font's SHA-1
    const QByteArray digest = QCryptographicHash::hash(font, QCryptographicHash::Sha1);
    // Held through the registration, so two threads with the same font cannot both add it.
    const QMutexLocker lock(&mutex);
    if (const auto it = families.constFind(digest); it != families.constEnd()) return *it;
    const int id = QFontDatabase::addApplicationFontFromData(font);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    const QString family = names.value(0);
    // A refused font is stored too, with an empty family, and is not tried again.
    families.insert(digest, family);
    return family;
}

}  // namespace app
