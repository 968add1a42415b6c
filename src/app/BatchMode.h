// Conversion without a person and without a window: load a file into a
// document as the editor would, apply the given settings (not config.ini),
// hand both to the page engine, and report each page file written.
#pragma once

#include "pages/PageOptions.h"

#include <QStringList>

namespace app {

struct BatchOptions {
    QString file;
    int width = 240, height = 320;
    QString series;  // default: the file's base name
    QString folder;  // default: the current folder
    int delayMs = 0;
    PageOptions page;   // palette, crisp text, margins, spacing, hyphenation
    bool book = false;  // SERIES.cbz of the pages too
};

// "NAME  WIDTHxHEIGHT" for every device size, one a line.
std::string DeviceSizeList();

// Parses the arguments after --convert; returns an error text, empty on success.
QString ParseBatchOptions(const QStringList& arguments, BatchOptions& options);

// Returns the exit status: 0 after a conversion, 1 after an error, 128 plus
// the signal's number when SIGINT or SIGTERM stopped it after a page.
int RunBatch(const BatchOptions& options);

}  // namespace app
