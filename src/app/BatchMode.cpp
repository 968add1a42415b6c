/*
 * Parses the options of a conversion, checks them and runs the conversion from the loaded file to
 * the last page file. ParseBatchOptions looks each argument up in the option table, whose
 * functions fill a BatchOptions; RequestOf and CheckBatchOptions then complete and check it before
 * RunBatch reads the file. RunBatch prints each page's path as it is written and turns exceptions
 * into an exit status. The signal handler shares file-wide flags with the page loop: before the
 * first page a signal ends the process, later it is recorded and the loop stops between pages.
 */
#include "BatchMode.h"

#include "Application.h"
#include "documents/DocumentWarnings.h"
#include "documents/Documents.h"
#include "documents/Encodings.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"
#include "shared/SealedDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <thread>

namespace app {

namespace {

using Error = CommandLineError;
using messages::Id;

// A whole number of the command line; out of int's range it is the nearest
// end of it, which every range check then refuses.
int ClampedNumber(const QString& digits) {
    // Callers pass text that IsNumber has accepted, so a failed conversion can mean just one
    // thing, a number too long for 64 bits. The sign then picks the end: twenty nines give
    // INT_MAX, and with a minus before them INT_MIN. 3000000000 does fit 64 bits and is clamped to
    // INT_MAX below.
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) return digits.startsWith('-') ? INT_MIN : INT_MAX;
    return int(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

// Optional white space, an optional sign (when signed), digits, white space.
bool IsNumber(const QString& text, bool isSigned) {
    const QString t = text.trimmed();
    qsizetype i = isSigned && (t.startsWith('+') || t.startsWith('-')) ? 1 : 0;
    // Reached by an empty or blank text and by a lone sign: none of them has a digit.
    if (i == t.size()) return false;
    // isDigit also accepts the digits of other scripts, which sort after '9'; the second test
    // leaves just 0 to 9.
    for (; i < t.size(); ++i)
        if (!t[i].isDigit() || t[i].unicode() > '9') return false;
    return true;
}

// A device name is tried before the WxH form, so a name that contains an x is not split. Signs are
// accepted here: "-5x10" is well formed and gives width -5, which is left to the range check in
// CheckBatchOptions.
Error ParseSize(const QString& value, BatchOptions& options) {
    if (const std::optional<DeviceSize> named = DeviceSizeNamed(value.trimmed().toStdString())) {
        options.request.PageWidth = named->Width;
        options.request.PageHeight = named->Height;
        return {};
    }
    // Splits at the first x of either case: in "240x320" it stands at 3, leaving "240" and "320".
    // A missing side, as in "240x", is an empty text and fails IsNumber.
    const qsizetype x = value.indexOf(QChar('x'), 0, Qt::CaseInsensitive);
    if (x < 0 || !IsNumber(value.left(x), true) || !IsNumber(value.mid(x + 1), true))
        return Wrong(Id::InvalidPageSize, {value.toStdString()});
    options.request.PageWidth = ClampedNumber(value.left(x).trimmed());
    options.request.PageHeight = ClampedNumber(value.mid(x + 1).trimmed());
    return {};
}

// The sign is allowed so that "-5" is reported as out of range, with the limit named, and not as
// something that is no number. Both ends, 0 and kMaxDelayMs, are accepted.
Error ParseDelay(const QString& value, BatchOptions& options) {
    if (!IsNumber(value, true)) return Wrong(Id::InvalidPause, {value.toStdString()});
    const int delay = ClampedNumber(value.trimmed());
    if (delay < 0 || delay > kMaxDelayMs)
        return Wrong(Id::PauseOutOfRange, {value.trimmed().toStdString(), std::to_string(kMaxDelayMs)});
    options.request.PageDelayMs = delay;
    return {};
}

Error ParseEncoding(const QString& value, BatchOptions& options) {
    // An empty iconv name marks an encoding that is not known; the error then lists the known
    // ones. The value is kept as it was typed, not as its iconv name.
    if (IconvNameOf(value).isEmpty())
        return Wrong(Id::InvalidEncoding, {value.toStdString(), KnownEncodings().join(", ").toStdString()});
    options.encoding = value;
    return {};
}

Error ParsePalette(const QString& value, BatchOptions& options) {
    const std::optional<PagePalette> palette = PaletteNamed(value.toStdString());
    if (!palette) return Wrong(Id::InvalidPalette, {value.toStdString()});
    options.request.Options.Palette = *palette;
    return {};
}

// The margin's upper bound depends on the page size: the engine's check.
Error ParseMargin(const QString& value, BatchOptions& options) {
    // No sign is allowed here, so "-3" and "+3" are both refused as malformed, and the number
    // stored is never negative.
    if (!IsNumber(value, false)) return Wrong(Id::InvalidMargin, {value.toStdString()});
    options.request.Options.Margin = ClampedNumber(value.trimmed());
    return {};
}

static_assert(kMinSpacing == 50 && kMaxSpacing == 400, "the message and the help state the range");

Error ParseSpacing(const QString& value, BatchOptions& options) {
    // Text that is no number becomes 0, which lies below kMinSpacing, so one range check and one
    // message serve both mistakes.
    const int spacing = IsNumber(value, true) ? ClampedNumber(value.trimmed()) : 0;
    if (spacing < kMinSpacing || spacing > kMaxSpacing) return Wrong(Id::InvalidSpacing, {value.toStdString()});
    options.request.Options.Spacing = spacing;
    return {};
}

static_assert(kMinFontSize == 4 && kMaxFontSize == 144, "the message and the help state the range");

Error ParseFontSize(const QString& value, BatchOptions& options) {
    // As with the spacing, 0 stands for text that is no number; this works as long as kMinFontSize
    // is above 0.
    const int size = IsNumber(value, true) ? ClampedNumber(value.trimmed()) : 0;
    if (size < kMinFontSize || size > kMaxFontSize) return Wrong(Id::InvalidFontSize, {value.toStdString()});
    options.request.Options.FontSize = size;
    return {};
}

static_assert(kMostJobs == 64, "the message and the help state the range");

Error ParseJobs(const QString& value, BatchOptions& options) {
    // Here too 0 stands for text that is no number, and an explicit 0 is refused with it.
    const int jobs = IsNumber(value, true) ? ClampedNumber(value.trimmed()) : 0;
    if (jobs < 1 || jobs > kMostJobs) return Wrong(Id::InvalidJobs, {value.toStdString()});
    options.request.Jobs = jobs;
    return {};
}

Error ParseReflow(const QString& value, BatchOptions& options) {
    // White space around the word and its case do not matter: " ON " is read as on.
    const QString v = value.trimmed().toLower();
    if (v == u"auto")
        options.reflow = Reflow::Auto;
    else if (v == u"on")
        options.reflow = Reflow::On;
    else if (v == u"off")
        options.reflow = Reflow::Off;
    else
        return Wrong(Id::InvalidReflow, {value.toStdString()});
    return {};
}

}  // namespace

// The help's list follows this order, and the usage line too.
const std::vector<BatchOption>& BatchOptionTable() {
    // Built at the first call and kept for the life of the program, so references into it stay
    // valid. A row with an empty value text takes no argument: ParseBatchOptions tells the two
    // kinds apart by that null pointer alone. The functions are stored as plain pointers, so a
    // lambda in a row cannot capture anything; what it needs must come through its parameters.
    // Where a lambda uses the comma, it assigns first and then returns an empty Error, which means
    // success.
    static const std::vector<BatchOption> table{
        {"--size",
         {"WxH", "ШxВ"},
         {"240x320|226x218|WxH|NAME", "240x320|226x218|ШxВ|ИМЯ"},
         {"page width and height in pixels, 1 to 65535 each, or a\n"
          "device's name (qvga, eink6, ...: see --size list)",
          "ширина и высота страницы в точках, каждая от 1 до 65535,\n"
          "или имя устройства (qvga, eink6, ...: см. --size list)"},
         ParseSize},
        {"--series",
         {"NAME", "ИМЯ"},
         {},
         {"series name, the start of every page file's name", "имя серии, начало имени каждого файла страницы"},
         [](const QString& value, BatchOptions& options) { return options.series = value, Error{}; }},
        {"--folder",
         {"DIR", "ПАПКА"},
         {},
         {"folder of the page files", "папка файлов страниц"},
         [](const QString& value, BatchOptions& options) { return options.folder = value, Error{}; }},
        {"--delay",
         {"MS", "МС"},
         {},
         {"pause after each page, 0 to 60000 milliseconds", "пауза после каждой страницы, от 0 до 60000 миллисекунд"},
         ParseDelay},
        {"--encoding",
         {"NAME", "ИМЯ"},
         {},
         {"code page of a text (utf-8, utf-16, windows-1251, koi8-r,\n"
          "cp866), instead of the one told from its letters",
          "кодировка текста (utf-8, utf-16, windows-1251, koi8-r,\n"
          "cp866) вместо той, что определена по его буквам"},
         ParseEncoding},
        {"--palette",
         {"NAME", "ИМЯ"},
         {"cube216|gray256|gray16|gray4|bw", "cube216|gray256|gray16|gray4|bw"},
         {"the pages' colours: cube216 (216 colours, the default),\n"
          "gray256, gray16 or gray4 greys, bw (black and white)",
          "цвета страниц: cube216 (216 цветов, по умолчанию),\n"
          "gray256, gray16 или gray4 оттенков серого, bw (чёрно-белые)"},
         ParsePalette},
        {"--crisp",
         {},
         {},
         {"text without antialiasing", "текст без сглаживания"},
         [](const QString&, BatchOptions& options) { return options.request.Options.Crisp = true, Error{}; }},
        {"--margin",
         {"PX", "ТЧК"},
         {},
         {"pixels kept clear on every side of the text", "поля вокруг текста в точках"},
         ParseMargin},
        {"--spacing",
         {"PCT", "ПРЦ"},
         {"PERCENT", "ПРОЦЕНТ"},
         {"line height in percent, 50 to 400", "межстрочный интервал в процентах, от 50 до 400"},
         ParseSpacing},
        {"--font-size",
         {"PT", "ПТ"},
         {},
         {"body text size in points, 4 to 144 (default: a book's\n"
          "reading size for the device size, see --size list; a\n"
          "text's own sizes); the other sizes keep their proportion",
          "размер основного текста в пунктах, от 4 до 144 (по\n"
          "умолчанию: размер для чтения книги на устройстве, см.\n"
          "--size list; у текста — его собственные размеры); остальные\n"
          "размеры сохраняют пропорцию"},
         ParseFontSize},
        {"--jobs",
         {"N", "N"},
         {},
         {"threads making pages, 1 to 64 (default: the available\n"
          "cores); 1 makes every page on one thread, the same files",
          "потоков, создающих страницы, от 1 до 64 (по умолчанию:\n"
          "доступные ядра); 1 — все страницы в одном потоке, те же файлы"},
         ParseJobs},
        {"--hyphenate",
         {},
         {},
         {"break words with a hyphen: Russian, English, and the\n"
          "languages a book declares where /usr/share/hyphen has them",
          "переносы слов: русских, английских и языков, объявленных\n"
          "книгой, где для них есть словари в /usr/share/hyphen"},
         [](const QString&, BatchOptions& options) { return options.request.Options.Hyphenate = true, Error{}; }},
        {"--cbz",
         {},
         {},
         {"also SERIES.cbz, a comic-book archive of the pages", "также SERIES.cbz, архив страниц для читалок комиксов"},
         [](const QString&, BatchOptions& options) { return options.request.WriteBook = true, Error{}; }},
        {"--replace",
         {},
         {},
         {"once the pages are written, remove the page files an\n"
          "earlier conversion of the series left after the closing page",
          "после записи страниц удалить файлы страниц, которые прежнее\n"
          "преобразование серии оставило после последней страницы"},
         [](const QString&, BatchOptions& options) { return options.request.replace = true, Error{}; }},
        {"--reflow",
         {"WHEN", "КОГДА"},
         {"auto|on|off", "auto|on|off"},
         {"join the hand-wrapped lines of a plain text into\n"
          "paragraphs: auto (where it looks wrapped, the default),\n"
          "on (every paragraph of prose), off (keep every line)",
          "соединять строки простого текста, разбитые вручную, в\n"
          "абзацы: auto (где текст выглядит разбитым, по умолчанию),\n"
          "on (каждый абзац прозы), off (сохранять каждую строку)"},
         ParseReflow},
    };
    return table;
}

namespace {

// The number of the last stop signal, 0 while none has come. volatile sig_atomic_t is the type a
// signal handler may write while the rest of the program reads it.
volatile std::sig_atomic_t stopSignal = 0;
// Until the first page file is begun nothing is being written: a stop signal
// then ends the process at once, wherever the reading or the layout is, with
// this line (made before, in the user's language) on standard output.
volatile std::sig_atomic_t stopAtOnce = 0;
// Filled in before stopAtOnce is set and left unchanged while the handler may read it, since the
// handler cannot build or translate text itself.
std::string stoppedLine;

// Runs in signal context, so it keeps to calls allowed there: write and _exit, not stdio or exit.
// _exit runs no destructors and flushes no stdio buffers. The status is 128 plus the signal: 130
// for SIGINT (2), 143 for SIGTERM (15). When stopAtOnce is 0 it just records the signal, and the
// page loop and Pause find it through Received.
extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    if (stopAtOnce != 0) {
        const ssize_t written = ::write(STDOUT_FILENO, stoppedLine.data(), stoppedLine.size());
        static_cast<void>(written);  // nothing more to do about it here
        ::_exit(128 + signal);
    }
}

// While it lives, SIGINT and SIGTERM end the conversion after the current
// page instead of killing the process in the middle of one; before the page
// loop (StopAtOnce) they end it at once.
class StopOnSignals {
public:
    // The order matters: the old signal is cleared and the line is made before stopAtOnce is set,
    // and the handler is installed last. A handler running earlier could find an unfinished line,
    // or have its signal wiped by the reset.
    StopOnSignals() {
        stopSignal = 0;
        stoppedLine = TextOf(Id::StoppedPagesWritten, {"0"}).toLocal8Bit().toStdString() + '\n';
        stopAtOnce = 1;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // stopAtOnce is cleared first, so a signal that arrives before the old handlers are back is
    // recorded and does not end the process.
    ~StopOnSignals() {
        stopAtOnce = 0;
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would put the old handlers back a second time, perhaps while the first object still
    // relies on its own.
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    static int Received() { return stopSignal; }
    // From here on files are written: a signal stops after the current page.
    static void WriteFromNowOn() { stopAtOnce = 0; }

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

// One line on a terminal, rewritten after every page; nothing otherwise.
class ProgressLine {
public:
    // Asks about standard error, where the line goes; the page paths go to standard output and may
    // be redirected without changing this.
    ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        // Ends the rewritten line so that what follows starts on a new one; if Show never drew
        // anything, no empty line appears.
        if (shown_ && used_) std::fputc('\n', stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void Show(int written, int files) {
        if (!shown_) return;
        used_ = true;
        // The carriage return goes back to the start of the line, so each call overwrites the one
        // before. Half of files is added to round to the nearest percent: 2 of 3 gives (200 + 1) /
        // 3 = 67. The 64-bit product keeps written * 100 from overflowing; files must not be 0.
        std::fprintf(stderr, "\rpagelux: %d of %d pages (%d%%)", written, files,
                     int((int64_t(written) * 100 + files / 2) / files));
        std::fflush(stderr);
    }

private:
    bool shown_, used_ = false;
};

// The readers' warnings while it lives: each thing named once, and the
// things of the book left out counted for the last line on standard error.
class WarningsOnce {
public:
    // The sink holds this object's address, so the object must not move or be copied while it is
    // installed. old_ is declared last, so seen_ and leftOut_ are ready before the sink can be
    // called. The previous sink is kept to pass warnings on to and to put back at the end.
    WarningsOnce()
        : old_(SetWarningSink([this](Warning warning, const QString& subject) { Take(warning, subject); })) {}
    ~WarningsOnce() { SetWarningSink(std::move(old_)); }
    WarningsOnce(const WarningsOnce&) = delete;
    WarningsOnce& operator=(const WarningsOnce&) = delete;

    // "pagelux: warning: N pictures, fonts or stylesheets of the book were
    // left out", when any was.
    void ReportCount() const {
        // leftOut_ counts distinct warnings, not calls: a picture missing on ten pages under the
        // same name adds 1.
        if (leftOut_ == 0) return;
        const QString line =
            TextOf(Id::WarningLine, {messages::Message(Id::ResourcesLeftOut, {std::to_string(leftOut_)})});
        std::fprintf(stderr, "pagelux: %s\n", line.toLocal8Bit().constData());
    }

private:
    void Take(Warning warning, const QString& subject) {
        // The key is the kind of warning together with its subject, so the same subject is
        // reported again under another kind. emplace gives false for a pair already seen, which is
        // then neither counted nor printed.
        if (!seen_.emplace(int(warning), subject).second) return;
        // A structure flattened is laid out otherwise, not left out.
        if (warning != Warning::StructureFlattened) ++leftOut_;
        // The sink that was set before, such as the one from ReportWarnings, does the printing;
        // without one the line is written here in the same form.
        if (old_)
            old_(warning, subject);
        else
            std::fprintf(stderr, "pagelux: %s\n", TextOf(WarningMessage(warning, subject)).toLocal8Bit().constData());
    }

    std::set<std::pair<int, QString>> seen_;
    int leftOut_ = 0;
    WarningSink old_;
};

// The pause after a page, cut short by a stop signal.
void Pause(int milliseconds) {
    // Sleeps in slices of at most 50 ms and looks for a signal between them: 120 ms become about
    // 50, 50 and 20. This way a long pause does not hold up a stop. The steady clock keeps the
    // length right when the system time is changed, and a negative pause counts as 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    while (StopOnSignals::Received() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
}

// Page files of an earlier conversion after the closing page: a warning,
// or with --replace a note that they are gone.
void ReportLaterPages(const ConversionRequest& request, const LaterPages& later) {
    if (later.Count() == 0) return;
    // The length of the folder plus one separator: cutting that many characters from a page's path
    // leaves the bare file name for the message.
    const size_t folder = PageFolder(request).size() + 1;
    const auto name = [&](int32_t n) { return PageFilePath(request, n).substr(folder); };
    const std::vector<platform::TMessage> args{std::to_string(later.Count()), name(later.First), name(later.Last)};
    // The conversion has already dealt with the files by now; replace just chooses between the
    // note that they were removed and the warning that they remain.
    const platform::TMessage message =
        request.replace ? messages::Message(Id::LaterPagesRemoved, args)
                        : messages::Message(Id::WarningLine, {messages::Message(Id::LaterPagesLeft, args)});
    std::fprintf(stderr, "pagelux: %s\n", TextOf(message).toLocal8Bit().constData());
}

// The series name asked for, or the file's base name.
QString SeriesOf(const BatchOptions& options) {
    // The test is for null, not for empty: an empty name that was really given is kept and goes to
    // CheckSeriesName. completeBaseName drops just the last suffix, so "book.part1.txt" gives the
    // series "book.part1".
    return options.series.isNull() ? QFileInfo(options.file).completeBaseName() : options.series;
}

}  // namespace

// Options and the file may come in any order, and a repeated option overwrites its earlier value.
// Parsing stops at the first error, with what came before it already stored in options, so these
// are complete only when the returned error is empty.
CommandLineError ParseBatchOptions(const QStringList& arguments, BatchOptions& options) {
    bool positionalOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Just the first "--" is a marker; a second one is taken as a file name.
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
            continue;
        }
        // A lone "-" is not an option and falls through to the file name.
        if (!positionalOnly && arg.startsWith('-') && arg != "-") {
            const std::vector<BatchOption>& table = BatchOptionTable();
            const auto option =
                std::find_if(table.begin(), table.end(), [&](const BatchOption& o) { return arg == o.name; });
            if (option == table.end()) return Wrong(Id::UnknownOption, {arg.toStdString()});
            // A null value text marks an option that takes none; the argument after it is then
            // read as an argument of its own.
            if (option->value.english == nullptr) {
                if (const Error error = option->apply(QString(), options)) return error;
                continue;
            }
            if (i + 1 >= arguments.size()) return Wrong(Id::NeedsValue, {arg.toStdString()});
            // The next argument is taken as the value whatever it looks like. That lets "--delay
            // -5" reach ParseDelay and its range message, and makes "--margin --cbz" fail in
            // ParseMargin instead of setting --cbz.
            if (const Error error = option->apply(arguments[++i], options)) return error;
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            return Wrong(Id::OneFileConverted);
        }
    }
    // Can be known only after the last argument, since the file may stand behind all options.
    if (options.file.isEmpty()) return Wrong(Id::ConvertNeedsFile);
    return {};
}

void PrintText(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    // Cleared first so that a value left by some earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    // The flush makes a failed write show up now and not at exit, where nobody would check it.
    // With an empty text nothing is added, but what is still buffered is written and checked,
    // which is how RunBatch uses it at its start.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return;
    // The stream can fail without setting errno; EIO then stands in, so the error never carries
    // the code for success.
    const int error = errno != 0 ? errno : EIO;
    // The stream's error flag would otherwise stay set after this failure has been reported.
    std::clearerr(stdout);
    throw messages::Error(Id::StandardOutput, {}, error);
}

ConversionRequest RequestOf(const BatchOptions& options) {
    ConversionRequest request = options.request;
    request.SeriesName = SeriesOf(options).toStdString();
    request.SaveFolder = options.folder.isEmpty() ? std::string() : QDir(options.folder).absolutePath().toStdString();
    return request;
}

// Each check raises on refusal, so the first one that fails decides the message. The page size
// comes before the page options, whose limits depend on it. The series is taken through SeriesOf,
// as in RequestOf, so the name checked is the name used, including one made from the file's name.
void CheckBatchOptions(const BatchOptions& options) {
    const ConversionRequest& r = options.request;
    CheckPageSize(r.PageWidth, r.PageHeight);
    CheckSeriesName(SeriesOf(options).toStdString());
    CheckPageOptions(r.Options, r.PageWidth, r.PageHeight);
}

std::string DeviceSizeList() {
    std::string list;
    for (const DeviceSize& size : DeviceSizes()) {
        // Pads the name to a column of 16: "qvga" gets 12 spaces. Capping the length at 15 leaves
        // at least one space after a long name and keeps the unsigned subtraction from wrapping
        // round.
        const std::string name = size.Name + std::string(16 - std::min<size_t>(size.Name.size(), 15), ' ');
        const std::string pixels = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        // A book's body size there: the reading size, or the editor's.
        const int points = size.FontSize != 0 ? size.FontSize : kEditorPoints;
        // The same padding to a column of 11: "240x320" gets 4 spaces, and the longest size,
        // "65535x65535", still gets 1.
        list += name + pixels + std::string(11 - std::min<size_t>(pixels.size(), 10), ' ') + std::to_string(points) +
                " pt\n";
    }
    return list;
}

// The order of the steps carries the stop rules: the options are checked, the signal handler is
// set up, the document is loaded and laid out, and then the pages are written one by one. The
// objects inside the try block undo their global changes when it is left, so the old signal
// handlers and warning sink are back before an error is printed.
int RunBatch(const BatchOptions& options) {
    try {
        PrintText(QString());  // what was printed before is no part of the listing
        const ConversionRequest request = RequestOf(options);
        CheckBatchOptions(options);  // refused before the file is read

        // From here on a signal stops the conversion instead of killing it;
        // one that comes while the text is read or laid out ends it at once
        // (nothing is written yet), one that comes later after the page.
        const StopOnSignals stopOnSignals;
        // Must exist before LoadDocument, whose warnings it collects.
        const WarningsOnce warnings;

        // The document as the editor would hold it, without the editor.
        PageLook look = PageLook::Editor();
        look.Options = request.Options;
        auto document = std::make_unique<SealedDocument>();  // whatever a book names, Qt fetches nothing
        document->setDefaultFont(look.DefaultFont);
        // The book is read for the page it becomes: its @media rules, its margins' cap.
        LoadOptions load;
        load.encoding = options.encoding;
        load.page = QSize(request.PageWidth, request.PageHeight);
        load.reflow = options.reflow;
        // A colour comes back only when the document sets a background; otherwise the one from
        // PageLook::Editor stays. It has to be known before the engine is built, because the
        // engine is given the look.
        if (const std::optional<QColor> background = LoadDocument(*document, options.file, load))
            look.Background = *background;
        LayoutControl control;
        control.PixelsShown = false;  // only the files
        // The engine takes over the document, so the local pointer is empty from here on. It is
        // declared before the conversion that uses it and is therefore destroyed after it.
        PageEngine engine(std::move(document), look, QSize(request.PageWidth, request.PageHeight), request.Jobs,
                          control);
        // Stands between the layout and the conversion: earlier, a signal would have to wait for
        // the whole layout; later, it could kill the process with a page half written.
        StopOnSignals::WriteFromNowOn();
        PageConversion conversion(engine, request);

        ProgressLine progress;
        // The signal is looked at between pages, so a page that was begun is finished and its path
        // printed before the loop ends.
        while (!conversion.Done() && StopOnSignals::Received() == 0) {
            PrintText(QString::fromStdString(conversion.WriteNext()) + '\n');
            progress.Show(conversion.Written(), conversion.FileCount());
            // There is no pause after the last page, where nothing is left to wait for.
            if (!conversion.Done()) Pause(request.PageDelayMs);
        }
        warnings.ReportCount();
        // Comes before the lines about the book, later pages and success, so a stopped conversion
        // prints none of them and reports just the pages it wrote.
        if (const int signal = StopOnSignals::Received()) {
            // A book of part of the text would pass for the whole one: none is written.
            PrintText(TextOf(Id::StoppedPagesWritten, {std::to_string(conversion.Written())}) + '\n');
            return 128 + signal;
        }
        if (request.WriteBook) PrintText(QString::fromStdString(conversion.BookPath()) + '\n');
        // The folder's leftover pages are mentioned only after a complete run; after a stop, pages
        // beyond the last one written would be no sign of an earlier conversion.
        ReportLaterPages(request, conversion.Later());
        PrintText(TextOf(Id::PagesWritten, {std::to_string(conversion.Written())}) + '\n');
        return 0;
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, from which bad_alloc
        // derives. It replaces the bare failure by an error made from the requested page size,
        // which the user can change.
        const platform::EOutOfMemory error =
            NotEnoughMemory(QSize(options.request.PageWidth, options.request.PageHeight));
        std::fprintf(stderr, "%s\n", BatchErrorLine(error).toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", BatchErrorLine(error).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
