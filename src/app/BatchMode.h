// Conversion without a person and without a window: load a file into a
// document as the editor would, apply the given settings (not config.ini),
// hand both to the page engine, and report each page file written.
#pragma once

#include "CommandLineError.h"
#include "documents/TextReflow.h"
#include "pages/PageOptions.h"

#include <QStringList>

namespace app {

struct BatchOptions {
    QString file;
    int width = 240, height = 320;
    QString series;  // default: the file's base name
    QString folder;  // default: the current folder
    int delayMs = 0;
    QString encoding;              // empty: told from the text
    Reflow reflow = Reflow::Auto;  // a plain text's hard-wrapped lines (TextReflow.h)
    PageOptions page;              // palette, crisp text, margins, spacing, hyphenation
    bool book = false;             // SERIES.cbz of the pages too
};

// "NAME  WIDTHxHEIGHT" for every device size, one a line.
std::string DeviceSizeList();

constexpr int kMaxDelayMs = 60000;  // one minute per page

// Parses the arguments after --convert. A wrong command line (unknown
// option, missing value, a number that is not one, a pause outside 0 to one
// minute, a size that is not WxH) gives an error: exit status 2.
CommandLineError ParseBatchOptions(const QStringList& arguments, BatchOptions& options);

// Refuses well-formed settings that cannot be converted (a page size outside
// 1 to 65535 or above the pixel limit, a series name that is not one file
// name): raises platform::EConvertError, exit status 1.
void CheckBatchOptions(const BatchOptions& options);

// Returns the exit status: 0 after a conversion, 1 after an error, 128 plus
// the signal's number when SIGINT or SIGTERM stopped it after a page.
int RunBatch(const BatchOptions& options);

}  // namespace app
