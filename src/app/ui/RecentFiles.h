// The recent files list: the last eight files opened or saved, newest first,
// kept in a small INI file of the user's configuration folder.
#pragma once

#include <QStringList>

namespace app {

constexpr int kRecentFileCount = 8;

QStringList ReadRecentFiles(const QString& settingsPath);
// Puts the file first, once, and keeps the newest eight.
void AddRecentFile(const QString& settingsPath, const QString& fileName);

}  // namespace app
