#include "BatchMode.h"

#include "Application.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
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

}  // namespace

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
            if (!m.hasMatch()) return "invalid page size '" + v + "' (240x320, 226x218 or WIDTHxHEIGHT)";
            options.width = m.captured(1).toInt();
            options.height = m.captured(2).toInt();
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

        // From here on a signal stops the conversion instead of killing it;
        // one that comes while the text is read or laid out stops it before
        // its first page.
        const StopOnSignals stopOnSignals;

        // The document as the editor would hold it, without the editor.
        PageLook look = PageLook::Editor();
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(look.DefaultFont);
        if (const std::optional<QColor> background = LoadDocument(*document, options.file)) look.Background = *background;
        PageEngine engine(std::move(document), look, QSize(settings.PageWidth, settings.PageHeight));
        PageConversion conversion(engine, settings);

        ProgressLine progress;
        while (!conversion.Done() && StopOnSignals::Received() == 0) {
            const std::string path = conversion.WriteNext();
            std::printf("%s\n", QString::fromStdString(path).toLocal8Bit().constData());
            std::fflush(stdout);
            progress.Show(conversion.Written(), conversion.FileCount());
            if (!conversion.Done()) Pause(settings.PageDelayMs);
        }
        if (const int signal = StopOnSignals::Received()) {
            std::printf("Stopped, %d pages written\n", conversion.Written());
            return 128 + signal;
        }
        std::printf("%d pages written\n", conversion.Written());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
