// Conversion without a person: load a file, apply the given settings (not
// config.ini), run Convert, and report each page file written.
#pragma once

#include <QStringList>

namespace app {

struct BatchOptions {
    QString file;
    int width = 240, height = 320;
    QString series;  // default: the file's base name
    QString folder;  // default: the current folder
    int delayMs = 0;
    QString encoding;  // empty: told from the text
};

// Parses the arguments after --convert; returns an error text, empty on success.
QString ParseBatchOptions(const QStringList& arguments, BatchOptions& options);

// Returns the exit status: 0 after a conversion, 1 after an error.
int RunBatch(const BatchOptions& options);

}  // namespace app
