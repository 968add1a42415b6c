#include "BatchMode.h"

#include "Application.h"
#include "documents/Documents.h"
#include "documents/Encodings.h"
#include "pages/ConversionSettings.h"
#include "pages/PageBook.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"
#include "shared/SealedDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <new>
#include <thread>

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
    if (const std::optional<DeviceSize> named = DeviceSizeNamed(value.trimmed().toStdString())) {
        options.width = named->Width;
        options.height = named->Height;
        return {};
    }
    static const QRegularExpression size("^\\s*([+-]?\\d+)\\s*[xX]\\s*([+-]?\\d+)\\s*$");
    const QRegularExpressionMatch m = size.match(value);
    if (!m.hasMatch())
        return {QT_TRANSLATE_NOOP("CommandLine",
                                  "invalid page size '%1' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)"),
                {value}};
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

Error ParsePalette(const QString& value, BatchOptions& options) {
    const std::optional<PagePalette> palette = PaletteNamed(value.toStdString());
    if (!palette)
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid palette '%1' (cube216, gray256, gray16, gray4 or bw)"),
                {value}};
    options.page.Palette = *palette;
    return {};
}

// The margin's upper bound depends on the page size: the engine's check.
Error ParseMargin(const QString& value, BatchOptions& options) {
    static const QRegularExpression number("^\\s*\\d+\\s*$");
    if (!number.match(value).hasMatch())
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid margin '%1' (pixels, 0 or more)"), {value}};
    options.page.Margin = ClampedNumber(value.trimmed());
    return {};
}

static_assert(kMinSpacing == 50 && kMaxSpacing == 400, "the message below states the range");

Error ParseSpacing(const QString& value, BatchOptions& options) {
    static const QRegularExpression number("^\\s*[+-]?\\d+\\s*$");
    const int spacing = number.match(value).hasMatch() ? ClampedNumber(value.trimmed()) : 0;
    if (spacing < kMinSpacing || spacing > kMaxSpacing)
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid line spacing '%1' (percent, 50 to 400)"), {value}};
    options.page.Spacing = spacing;
    return {};
}

static_assert(kMinFontSize == 4 && kMaxFontSize == 144, "the message below states the range");

Error ParseFontSize(const QString& value, BatchOptions& options) {
    static const QRegularExpression number("^\\s*[+-]?\\d+\\s*$");
    const int size = number.match(value).hasMatch() ? ClampedNumber(value.trimmed()) : 0;
    if (size < kMinFontSize || size > kMaxFontSize)
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid font size '%1' (points, 4 to 144)"), {value}};
    options.page.FontSize = size;
    return {};
}

Error ParseReflow(const QString& value, BatchOptions& options) {
    const QString v = value.trimmed().toLower();
    if (v == u"auto")
        options.reflow = Reflow::Auto;
    else if (v == u"on")
        options.reflow = Reflow::On;
    else if (v == u"off")
        options.reflow = Reflow::Off;
    else
        return {QT_TRANSLATE_NOOP("CommandLine", "invalid reflow '%1' (auto, on or off)"), {value}};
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
    {"--palette", ParsePalette},
    {"--margin", ParseMargin},
    {"--spacing", ParseSpacing},
    {"--font-size", ParseFontSize},
    {"--reflow", ParseReflow},
};

// The options that stand alone.
struct FlagOption {
    const char* name;
    void (*apply)(BatchOptions& options);
};

const FlagOption kFlagOptions[] = {
    {"--crisp", [](BatchOptions& options) { options.page.Crisp = true; }},
    {"--hyphenate", [](BatchOptions& options) { options.page.Hyphenate = true; }},
    {"--cbz", [](BatchOptions& options) { options.book = true; }},
};

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) { stopSignal = signal; }

// While it lives, SIGINT and SIGTERM end the conversion after the current
// page instead of killing the process in the middle of one.
class StopOnSignals {
public:
    StopOnSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopOnSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    static int Received() { return stopSignal; }

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

// One line on a terminal, rewritten after every page; nothing otherwise.
class ProgressLine {
public:
    ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        if (shown_ && used_) std::fputc('\n', stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void Show(int written, int files) {
        if (!shown_) return;
        used_ = true;
        std::fprintf(stderr, "\rpagelux: %d of %d pages (%d%%)", written, files,
                     int((int64_t(written) * 100 + files / 2) / files));
        std::fflush(stderr);
    }

private:
    bool shown_, used_ = false;
};

// The pause after a page, cut short by a stop signal.
void Pause(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    while (StopOnSignals::Received() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
}

// The series name asked for, or the file's base name.
QString SeriesOf(const BatchOptions& options) {
    return options.series.isNull() ? QFileInfo(options.file).completeBaseName() : options.series;
}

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
            const auto flag = std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                                           [&](const FlagOption& o) { return arg == o.name; });
            if (flag != std::end(kFlagOptions)) {
                flag->apply(options);
                continue;
            }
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
    CheckPageSize(options.width, options.height);
    CheckSeriesName(SeriesOf(options).toStdString());
    CheckPageOptions(options.page, options.width, options.height);
}

std::string DeviceSizeList() {
    std::string list;
    for (const DeviceSize& size : DeviceSizes()) {
        const std::string name = size.Name + std::string(16 - std::min<size_t>(size.Name.size(), 15), ' ');
        const std::string pixels = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        // A book's body size there: the reading size, or the editor's.
        const int points = size.FontSize != 0 ? size.FontSize : kEditorPoints;
        list += name + pixels + std::string(11 - std::min<size_t>(pixels.size(), 10), ' ') + std::to_string(points) +
                " pt\n";
    }
    return list;
}

int RunBatch(const BatchOptions& options) {
    std::fflush(stdout);
    try {
        TConversionSettings& settings = ConversionSettings;
        settings.PageWidth = options.width;
        settings.PageHeight = options.height;
        settings.PageDelayMs = options.delayMs;
        settings.SeriesName = SeriesOf(options).toStdString();
        settings.SaveFolder =
            options.folder.isEmpty() ? std::string() : QDir(options.folder).absolutePath().toStdString();
        CheckBatchOptions(options);  // refused before the file is read

        // From here on a signal stops the conversion instead of killing it;
        // one that comes while the text is read or laid out stops it before
        // its first page.
        const StopOnSignals stopOnSignals;

        // The document as the editor would hold it, without the editor.
        PageLook look = PageLook::Editor();
        look.Options = options.page;
        auto document = std::make_unique<SealedDocument>();  // whatever a book names, Qt fetches nothing
        document->setDefaultFont(look.DefaultFont);
        // The book is read for the page it becomes: its @media rules, its margins' cap.
        LoadOptions load;
        load.encoding = options.encoding;
        load.page = QSize(settings.PageWidth, settings.PageHeight);
        load.reflow = options.reflow;
        if (const std::optional<QColor> background = LoadDocument(*document, options.file, load))
            look.Background = *background;
        PageEngine engine(std::move(document), look, QSize(settings.PageWidth, settings.PageHeight));
        PageConversion conversion(engine, settings);

        ProgressLine progress;
        PageBook book;
        while (!conversion.Done() && StopOnSignals::Received() == 0) {
            const std::string path = conversion.WriteNext();
            if (options.book && !conversion.Done()) book.Add(path);  // not the closing repeat
            std::printf("%s\n", QString::fromStdString(path).toLocal8Bit().constData());
            std::fflush(stdout);
            progress.Show(conversion.Written(), conversion.FileCount());
            if (!conversion.Done()) Pause(settings.PageDelayMs);
        }
        if (const int signal = StopOnSignals::Received()) {
            // A book of part of the text would pass for the whole one: none is written.
            std::printf("%s\n", QCoreApplication::translate("BatchMode", "Stopped, %n pages written", nullptr,
                                                            conversion.Written())
                                    .toLocal8Bit()
                                    .constData());
            return 128 + signal;
        }
        if (options.book) {
            const std::string path = PageBookPath();
            book.Write(path);
            std::printf("%s\n", QString::fromStdString(path).toLocal8Bit().constData());
        }
        std::printf("%s\n", QCoreApplication::translate("BatchMode", "%n pages written", nullptr, conversion.Written())
                                .toLocal8Bit()
                                .constData());
        return 0;
    } catch (const std::bad_alloc&) {
        const platform::EOutOfMemory error = NotEnoughMemory(QSize(options.width, options.height));
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
