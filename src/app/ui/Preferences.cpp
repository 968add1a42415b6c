#include "Preferences.h"

#include "documents/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

TPagePreferences PagePreferences;

QString PreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pagelux/preferences.ini";
}

TPagePreferences LoadPreferences() {
    const QSettings file(PreferencesPath(), QSettings::IniFormat);
    TPagePreferences p;
    auto number = [&](const char* key, int fallback, int low, int high) {
        bool ok = false;
        const int n = file.value(key).toInt(&ok);
        return ok && n >= low && n <= high ? n : fallback;
    };
    p.Page.Palette = PaletteNamed(file.value("page/palette").toString().toStdString()).value_or(PagePalette::Cube216);
    p.Page.Crisp = file.value("page/crisp", false).toBool();
    p.Page.Margin = number("page/margin", 0, 0, 32767);
    p.Page.Spacing = number("page/spacing", 100, kMinSpacing, kMaxSpacing);
    p.Page.Hyphenate = file.value("page/hyphenate", false).toBool();
    p.Page.FontSize = number("page/fontsize", 0, 0, kMaxFontSize);
    if (p.Page.FontSize < kMinFontSize) p.Page.FontSize = 0;
    p.WriteBook = file.value("page/cbz", false).toBool();
    p.SizeName = file.value("page/size").toString();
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    app::WriteFileAtomically(path, text);
}
