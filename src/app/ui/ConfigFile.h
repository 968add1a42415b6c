// config.ini: text lines ending in CR LF, written in UTF-8 through a
// temporary file renamed over the old one; a line that is not valid UTF-8 is
// read as windows-1251, so older config.ini files in that code page still load.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

// Raises platform::EFOpenError naming the path and the reason.
QStringList ReadConfigLines(const QString& path);
// Raises platform::EFCreateError or EWriteError naming the path and the
// reason; the old file is left as it was.
void WriteConfigLines(const QString& path, const QStringList& lines);

// The platform's whole-number reading: optional sign and digits only.
// Raises platform::EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// $XDG_CONFIG_HOME/pagelux (~/.config/pagelux): the user's own settings,
// config.ini of an installed program and the recent files.
QString UserConfigFolder();

// A folder of the installed system (/usr, /bin, /opt, ...), whoever may write it.
bool IsSystemFolder(const QString& folder);

// Where config.ini lives: beside the program when a file is there or the
// program's folder is writable (a build or unpacked copy) and it is not a
// system folder, else in the user's folder, which is created for it.
QString ChooseConfigPath(const QString& programFolder, const QString& userFolder);

}  // namespace app
