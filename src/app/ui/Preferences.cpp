/*
 * Turns the page options into a small INI text and back. Loading first parses the file into a map
 * of strings, then checks the values one by one, so a bad entry falls back without spoiling its
 * neighbours. Saving builds the whole text in memory before the file is touched; its keys must
 * stay the same as those LoadPreferences looks up.
 */
#include "Preferences.h"

#include "documents/FileIO.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

TPagePreferences PagePreferences;

QString PreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pagelux/preferences.ini";
}

namespace {

// The INI lines SavePreferences writes, as "section/key" to value. Read
// through the same checks as config.ini (a regular file of at most
// kMaxFileBytes, unchanged while read); a file that fails them is as none.
QHash<QString, QString> ReadPreferenceValues(const QString& path) {
    QHash<QString, QString> values;
    if (!QFileInfo::exists(path)) return values;
    QByteArray bytes;
    try {
        bytes = app::ReadFileBytes(path);
    } catch (const platform::Exception&) {
        return values;
    }
    QString section;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Trimming also takes off the '\r' that splitting at '\n' leaves on CRLF lines.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Skips lines without '=' and lines with nothing before it.
        if (equals <= 0) continue;
        QString value = line.mid(equals + 1).trimmed();
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        // A repeated key keeps its last value.
        values.insert(section + '/' + line.left(equals).trimmed(), value);
    }
    return values;
}

}  // namespace

TPagePreferences LoadPreferences() {
    const QHash<QString, QString> file = ReadPreferenceValues(PreferencesPath());
    TPagePreferences p;
    auto number = [&](const char* key, int fallback, int low, int high) {
        bool ok = false;
        const int n = file.value(key).toInt(&ok);
        // A number out of range is replaced, not clamped: a margin of 40000 becomes 0, not 32767.
        return ok && n >= low && n <= high ? n : fallback;
    };
    auto flag = [&](const char* key) {  // as QVariant reads a string: anything but "", "0" and "false"
        const QString value = file.value(key).toLower();
        return !value.isEmpty() && value != u"0" && value != u"false";
    };
    p.Page.Palette = PaletteNamed(file.value("page/palette").toStdString()).value_or(PagePalette::Cube216);
    p.Page.Crisp = flag("page/crisp");
    p.Page.Margin = number("page/margin", 0, 0, 32767);
    p.Page.Spacing = number("page/spacing", 100, kMinSpacing, kMaxSpacing);
    p.Page.Hyphenate = flag("page/hyphenate");
    p.Page.FontSize = number("page/fontsize", 0, 0, kMaxFontSize);
    // 0 means the page's own size, so the range above has to start there; a size between 0 and
    // kMinFontSize is then turned into 0 as well.
    if (p.Page.FontSize < kMinFontSize) p.Page.FontSize = 0;
    p.WriteBook = flag("page/cbz");
    p.SizeName = file.value("page/size");
    if (!DeviceSizeNamed(p.SizeName.toStdString())) p.SizeName.clear();
    return p;
}

void SavePreferences(const TPagePreferences& p) {
    // The INI lines QSettings reads back, written whole or not at all.
    auto flag = [](bool on) { return QByteArray(on ? "true" : "false"); };
    QByteArray text = "[page]\n";
    text += "cbz=" + flag(p.WriteBook) + "\n";
    text += "crisp=" + flag(p.Page.Crisp) + "\n";
    text += "fontsize=" + QByteArray::number(p.Page.FontSize) + "\n";
    text += "hyphenate=" + flag(p.Page.Hyphenate) + "\n";
    text += "margin=" + QByteArray::number(p.Page.Margin) + "\n";
    text += "palette=" + QByteArray::fromStdString(NameOf(p.Page.Palette)) + "\n";
    text += "size=" + p.SizeName.toUtf8() + "\n";
    text += "spacing=" + QByteArray::number(p.Page.Spacing) + "\n";
    const QString path = PreferencesPath();
    // On a first save the folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    app::WriteFileAtomically(path, text);
}
