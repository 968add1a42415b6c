#include "BatchMode.h"

#include "Application.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
#include "pages/PageBook.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace app {

namespace {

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
    struct sigaction oldInt_ {}, oldTerm_ {};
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

// A whole number in the range, or nullopt.
std::optional<int> NumberIn(const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

std::string DeviceSizeList() {
    std::string list;
    for (const DeviceSize& size : DeviceSizes()) {
        const std::string name = size.Name + std::string(16 - std::min<size_t>(size.Name.size(), 15), ' ');
        list += name + std::to_string(size.Width) + "x" + std::to_string(size.Height) + "\n";
    }
    return list;
}

QString ParseBatchOptions(const QStringList& arguments, BatchOptions& options) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto value = [&](QString& out) -> bool {
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        QString v;
        if (arg == "--size") {
            if (!value(v)) return "--size needs a value";
            const QRegularExpressionMatch m = QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(v);
            if (const std::optional<DeviceSize> named = DeviceSizeNamed(v.toStdString())) {
                options.width = named->Width;
                options.height = named->Height;
            } else if (m.hasMatch()) {
                options.width = m.captured(1).toInt();
                options.height = m.captured(2).toInt();
            } else {
                return "invalid page size '" + v + "' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)";
            }
        } else if (arg == "--palette") {
            const std::optional<PagePalette> palette = value(v) ? PaletteNamed(v.toStdString()) : std::nullopt;
            if (!palette) return "invalid palette '" + v + "' (cube216, gray256, gray16, gray4 or bw)";
            options.page.Palette = *palette;
        } else if (arg == "--margin") {
            const std::optional<int> margin = value(v) ? NumberIn(v, 0, 32767) : std::nullopt;
            if (!margin) return "invalid margin '" + v + "' (pixels, 0 or more)";
            options.page.Margin = *margin;
        } else if (arg == "--spacing") {
            const std::optional<int> spacing = value(v) ? NumberIn(v, kMinSpacing, kMaxSpacing) : std::nullopt;
            if (!spacing) return "invalid line spacing '" + v + "' (percent, 50 to 400)";
            options.page.Spacing = *spacing;
        } else if (arg == "--crisp") {
            options.page.Crisp = true;
        } else if (arg == "--hyphenate") {
            options.page.Hyphenate = true;
        } else if (arg == "--cbz") {
            options.book = true;
        } else if (arg == "--series") {
            if (!value(options.series)) return "--series needs a value";
        } else if (arg == "--folder") {
            if (!value(options.folder)) return "--folder needs a value";
        } else if (arg == "--delay") {
            bool ok = false;
            if (!value(v) || (options.delayMs = v.toInt(&ok), !ok)) return "invalid pause '" + v + "' (milliseconds)";
        } else if (arg.startsWith("--")) {
            return "unknown option " + arg;
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            return "only one file can be converted at a time";
        }
    }
    if (options.file.isEmpty()) return "--convert needs a FILE";
    return QString();
}

int RunBatch(const BatchOptions& options) {
    std::fflush(stdout);
    try {
        TConversionSettings& settings = ConversionSettings;
        settings.PageWidth = options.width;
        settings.PageHeight = options.height;
        settings.PageDelayMs = options.delayMs;
        settings.SeriesName =
            (options.series.isNull() ? QFileInfo(options.file).completeBaseName() : options.series).toStdString();
        settings.SaveFolder = options.folder.isEmpty() ? std::string() : QDir(options.folder).absolutePath().toStdString();
        // Refused before the file is read.
        CheckPageSize(settings.PageWidth, settings.PageHeight);
        CheckSeriesName(settings.SeriesName);
        CheckPageOptions(options.page, settings.PageWidth, settings.PageHeight);

        // The document as the editor would hold it, without the editor.
        PageLook look = PageLook::Editor();
        look.Options = options.page;
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(look.DefaultFont);
        if (const std::optional<QColor> background = LoadDocument(*document, options.file)) look.Background = *background;
        PageEngine engine(std::move(document), look, QSize(settings.PageWidth, settings.PageHeight));
        PageConversion conversion(engine, settings);

        const StopOnSignals stopOnSignals;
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
            std::printf("Stopped, %d pages written\n", conversion.Written());
            return 128 + signal;
        }
        if (options.book) {
            const std::string path = PageBookPath();
            book.Write(path);
            std::printf("%s\n", QString::fromStdString(path).toLocal8Bit().constData());
        }
        std::printf("%d pages written\n", conversion.Written());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
