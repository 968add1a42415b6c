// The program's own preferences, beside config.ini rather than in it (its
// five lines stay as they are): the page options of the settings window's
// second page, in $XDG_CONFIG_HOME/pagelux/preferences.ini.
#pragma once

#include "pages/PageOptions.h"

#include <QString>

struct TPagePreferences {
    PageOptions Page;
    bool WriteBook = false;  // SERIES.cbz beside the pages
    QString SizeName;        // the device size last chosen, empty for none
};

// What Apply last set; the window's conversions use it.
extern TPagePreferences PagePreferences;

QString PreferencesPath();
// Missing or unreadable values keep their defaults.
TPagePreferences LoadPreferences();
// Raises an error naming the file when it cannot be written; the old file
// is then as it was.
void SavePreferences(const TPagePreferences& preferences);
