#include "BatchMode.h"

#include "Application.h"
#include "documents/Encodings.h"
#include "pages/ConversionSettings.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

namespace app {

namespace {

using Error = CommandLineError;

// A whole number of the command line; out of int's range it is the nearest
// end of it, which every range check then refuses.
int ClampedNumber(const QString& digits) {
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) return digits.startsWith('-') ? INT_MIN : INT_MAX;
    return int(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

Error ParseSize(const QString& value, BatchOptions& options) {
    static const QRegularExpression size("^\\s*([+-]?\\d+)\\s*[xX]\\s*([+-]?\\d+)\\s*$");
    const QRegularExpressionMatch m = size.match(value);
    if (!m.hasMatch())
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid page size '%1' (240x320, 226x218 or WIDTHxHEIGHT)"), {value}};
    options.width = ClampedNumber(m.captured(1));
    options.height = ClampedNumber(m.captured(2));
    return {};
}

Error ParseDelay(const QString& value, BatchOptions& options) {
    static const QRegularExpression number("^\\s*[+-]?\\d+\\s*$");
    if (!number.match(value).hasMatch())
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid pause '%1' (milliseconds)"), {value}};
    const int delay = ClampedNumber(value.trimmed());
    if (delay < 0 || delay > kMaxDelayMs)
        return {QT_TRANSLATE_NOOP("CommandLine", "the pause %1 is out of range (0 to %2 milliseconds)"),
                {value.trimmed(), QString::number(kMaxDelayMs)}};
    options.delayMs = delay;
    return {};
}

Error ParseEncoding(const QString& value, BatchOptions& options) {
    if (IconvNameOf(value).isEmpty())
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid encoding '%1' (%2)"), {value, KnownEncodings().join(", ")}};
    options.encoding = value;
    return {};
}

// The options that take a value; a new option is one more row.
struct ValueOption {
    const char* name;
    Error (*apply)(const QString& value, BatchOptions& options);
};

const ValueOption kValueOptions[] = {
    {"--size", ParseSize},
    {"--series", [](const QString& value, BatchOptions& options) { return options.series = value, Error{}; }},
    {"--folder", [](const QString& value, BatchOptions& options) { return options.folder = value, Error{}; }},
    {"--delay", ParseDelay},
    {"--encoding", ParseEncoding},
};

}  // namespace

CommandLineError ParseBatchOptions(const QStringList& arguments, BatchOptions& options) {
    bool positionalOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
            continue;
        }
        if (!positionalOnly && arg.startsWith('-') && arg != "-") {
            const auto option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                             [&](const ValueOption& o) { return arg == o.name; });
            if (option == std::end(kValueOptions))
                return {QT_TRANSLATE_NOOP("CommandLine", "unknown option %1"), {arg}};
            if (i + 1 >= arguments.size()) return {QT_TRANSLATE_NOOP("CommandLine", "%1 needs a value"), {arg}};
            if (const Error error = option->apply(arguments[++i], options)) return error;
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            return {QT_TRANSLATE_NOOP("CommandLine", "only one file can be converted at a time"), {}};
        }
    }
    if (options.file.isEmpty()) return {QT_TRANSLATE_NOOP("CommandLine", "--convert needs a FILE"), {}};
    return {};
}

void CheckBatchOptions(const BatchOptions& options) {
    const auto inRange = [](int n) { return n >= 1 && n <= 65535; };
    if (!inRange(options.width) || !inRange(options.height))
        throw platform::Exception("The page size " + std::to_string(options.width) + " x " +
                                  std::to_string(options.height) +
                                  " cannot be converted: width and height must be from 1 to 65535 pixels");
    // The series name starts every page's file name: it must stay one name
    // inside the page folder.
    const QString& series = options.series;
    if (series.contains('/') || series.contains(QChar(0)) || series == "." || series == "..")
        throw platform::Exception("The series name \"" + series.toStdString() +
                                  "\" cannot start a file name: it must not contain \"/\"");
}

int RunBatch(const BatchOptions& options) {
    std::fflush(stdout);
    try {
        Form1->show();
        QCoreApplication::processEvents();
        Form1->LoadDocument(options.file, options.encoding);
        ConversionSettings.PageWidth = options.width;
        ConversionSettings.PageHeight = options.height;
        ConversionSettings.PageDelayMs = options.delayMs;
        ConversionSettings.SeriesName =
            (options.series.isNull() ? QFileInfo(options.file).completeBaseName() : options.series).toStdString();
        ConversionSettings.SaveFolder =
            QDir(options.folder.isEmpty() ? QDir::currentPath() : options.folder).absolutePath().toStdString();
        int pages = 0;
        QObject::connect(Form1, &TForm1::PageWritten, [&pages](const QString& path, int count) {
            pages = count;
            std::printf("%s\n", path.toLocal8Bit().constData());
            std::fflush(stdout);
        });
        Form1->ConvertPages();
        std::printf("%s\n", QCoreApplication::translate("BatchMode", "%n pages written", nullptr, pages)
                                 .toLocal8Bit()
                                 .constData());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
