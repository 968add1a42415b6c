// The program's command line: which mode to start in, with what.
#pragma once

#include "BatchMode.h"
#include "CommandLineError.h"

namespace app {

struct CommandLine {
    enum class Mode { Window, Help, Version, SizeList, Convert, Screenshots };
    Mode mode = Mode::Window;
    QString language;  // "ru" or "en" from --lang; empty: the system's
    QString file;      // the window's document, when given
    QString folder;    // of --screenshots
    BatchOptions batch;
};

// Parses the arguments after the program's name. An error means the command
// line itself is wrong (exit status 2); no window is started then.
CommandLineError ParseCommandLine(const QStringList& arguments, CommandLine& line);

// The --help text, in the user's language: the message table's parts and a
// line for each row of the batch option table.
QString HelpText();

}  // namespace app
