// Conversion without a person and without a window: load a file into a
// document as the editor would, build the conversion request from the
// command line (not config.ini), hand both to the page engine, and report
// each page file written.
#pragma once

#include "CommandLineError.h"
#include "documents/TextReflow.h"
#include "pages/ConversionRequest.h"

#include <QStringList>

#include <string>
#include <vector>

namespace app {

struct BatchOptions {
    QString file;
    QString encoding;              // empty: told from the text
    Reflow reflow = Reflow::Auto;  // a plain text's hard-wrapped lines (TextReflow.h)
    QString series;                // null: the file's base name
    QString folder;                // empty: the current folder
    // Size, pause, page options and book; its series and folder come from
    // the two above when the conversion starts.
    ConversionRequest request;
};

// One option of `pagelux --convert`. The table of them is the command line
// and the help's list; a new option is one row (src/app/README.md).
struct BatchOption {
    struct Text {
        const char* english = nullptr;
        const char* russian = nullptr;
    };
    const char* name;  // "--margin"
    Text value;        // what it takes, as the help names it ("PX"); none for an option that takes nothing
    Text usage;        // as the usage line names it, when that says more than value ("PERCENT")
    Text help;         // what it does; each line after the first continues at the help's column
    // Takes the value (empty for an option that takes none) into the options,
    // or says what is wrong with it.
    CommandLineError (*apply)(const QString& value, BatchOptions& options);
};

const std::vector<BatchOption>& BatchOptionTable();

// "NAME  WIDTHxHEIGHT" for every device size, one a line.
std::string DeviceSizeList();

constexpr int kMaxDelayMs = 60000;  // one minute per page

// Parses the arguments after --convert. A wrong command line (unknown
// option, missing value, a number that is not one, a pause outside 0 to one
// minute, a size that is not WxH) gives an error: exit status 2.
CommandLineError ParseBatchOptions(const QStringList& arguments, BatchOptions& options);

// Writes the text to standard output at once, checked: a listing that
// cannot be written (a full disk, a closed descriptor) raises an error
// instead of going on unseen.
void PrintText(const QString& text);

// The conversion the options ask for: the request, with the series (the
// file's base name unless given) and the folder (made absolute) filled in.
ConversionRequest RequestOf(const BatchOptions& options);

// Refuses well-formed settings that cannot be converted (a page size outside
// 1 to 65535 or above the pixel limit, a series name that is not one file
// name, margins or spacing that do not fit): raises platform::EConvertError,
// exit status 1.
void CheckBatchOptions(const BatchOptions& options);

// Returns the exit status: 0 after a conversion, 1 after an error (standard
// output that cannot be written too), 128 plus the signal's number when
// SIGINT or SIGTERM stopped it after a page.
int RunBatch(const BatchOptions& options);

}  // namespace app
