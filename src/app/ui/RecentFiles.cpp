#include "RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace app {

namespace {

const char* const kKey = "recent/files";

}  // namespace

QStringList ReadRecentFiles(const QString& settingsPath) {
    QStringList files = QSettings(settingsPath, QSettings::IniFormat).value(kKey).toStringList();
    files.removeAll(QString());
    return files.mid(0, kRecentFileCount);
}

void AddRecentFile(const QString& settingsPath, const QString& fileName) {
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QStringList files = ReadRecentFiles(settingsPath);
    files.removeAll(path);
    files.prepend(path);
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(kKey, files.mid(0, kRecentFileCount));
    // An unwritable list is not worth an error box: the file itself is fine.
    settings.sync();
}

}  // namespace app
