#include "Preferences.h"

#include "platform/Exceptions.h"

#include <QDir>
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
    p.WriteBook = file.value("page/cbz", false).toBool();
    p.SizeName = file.value("page/size").toString();
    if (!DeviceSizeNamed(p.SizeName.toStdString())) p.SizeName.clear();
    return p;
}

void SavePreferences(const TPagePreferences& p) {
    const QString path = PreferencesPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.setValue("page/palette", QString::fromStdString(NameOf(p.Page.Palette)));
    file.setValue("page/crisp", p.Page.Crisp);
    file.setValue("page/margin", p.Page.Margin);
    file.setValue("page/spacing", p.Page.Spacing);
    file.setValue("page/hyphenate", p.Page.Hyphenate);
    file.setValue("page/cbz", p.WriteBook);
    file.setValue("page/size", p.SizeName);
    file.sync();
    if (file.status() != QSettings::NoError)
        throw platform::Exception("Cannot write the preferences file " + path.toStdString());
}
