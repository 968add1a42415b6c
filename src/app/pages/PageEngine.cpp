#include "PageEngine.h"
#include "PageDocument.h"
#include "PageRoad.h"

#include "shared/DocumentMarks.h"
#include "shared/Messages.h"
#include "shared/SealedDocument.h"

#include <sys/resource.h>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Layout and glyphs at 96 dots per inch whatever the screen says, so a point
// size gives the same pixels on every desktop and in batch mode.
constexpr int kDotsPerMeter = 3780;

// Glyph rendering fixed too: the desktop's font settings (hinting, subpixel
// order) would otherwise reach the window's pages but not the batch mode's.
QFont PageFont(QFont font) {
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Qt's line breaker walks to the end of the current unbreakable run for every
// line it makes, so one run of n characters costs n * n / (line length):
// minutes for a 1 MB token. A run longer than this gets a zero-width space
// after each character, which breaks it where it would break anyway (at the
// last character that fits) in time linear in its length.
constexpr int kLongestRun = 1024;

QString Breakable(const QString& run) {
    QString out;
    out.reserve(run.size() * 2);
    for (qsizetype i = 0; i < run.size(); ++i) {
        out += run[i];
        const bool inside = i + 1 < run.size() && !run[i].isHighSurrogate() && !run[i + 1].isMark();
        if (inside) out += QChar(0x200B);
    }
    return out;
}

// Document ranges [first, second) without a line break opportunity, longer
// than kLongestRun.
std::vector<std::pair<int, int>> LongRuns(const QTextDocument& document) {
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() <= kLongestRun) continue;
        const QString text = block.text();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        qsizetype last = 0;
        for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
            if (next - last > kLongestRun)
                runs.emplace_back(block.position() + int(last), block.position() + int(next));
            last = next;
        }
    }
    return runs;
}

// Each format's stretch of the run is replaced on its own, so the run keeps
// its formatting.
void OpenRun(QTextDocument& document, int first, int end) {
    std::vector<std::pair<int, int>> pieces;
    const QTextBlock block = document.findBlock(first);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(first, fragment.position()),
                  to = std::min(end, fragment.position() + fragment.length());
        if (from < to) pieces.emplace_back(from, to);
    }
    QTextCursor cursor(&document);
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        cursor.setPosition(piece->first + 1);
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(piece->first);
        cursor.setPosition(piece->second, QTextCursor::KeepAnchor);
        cursor.insertText(Breakable(cursor.selectedText()), format);
    }
}

// True when there were any.
bool OpenLongRuns(QTextDocument& document) {
    const std::vector<std::pair<int, int>> runs = LongRuns(document);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) OpenRun(document, run->first, run->second);
    return !runs.empty();
}

// The document layout drops a block's shaped glyphs once its lines are made,
// and drawing shapes the whole block again: for a paragraph of a megabyte,
// on every page it reaches. Long blocks keep their glyphs instead (memory in
// proportion to their text, once).
constexpr int kShapedOnce = 4096;

void KeepGlyphsOfLongBlocks(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.length() > kShapedOnce) block.layout()->setCacheEnabled(true);
}

std::unique_ptr<QTextDocument> Copy(const QTextDocument& document) { return SealedDocument::CopyOf(document); }

}  // namespace

PageEngine::PageEngine(const QTextDocument& document, const PageLook& look, QSize pageSize, int jobs)
    : PageEngine(Copy(document), look, pageSize, jobs) {}

PageEngine::PageEngine(std::unique_ptr<QTextDocument> document, const PageLook& look, QSize pageSize, int jobs)
    : look_(look), size_(pageSize), document_(std::move(document)) {
    CheckPageOptions(look_.Options, size_.width(), size_.height());
    try {
        CreateImage();
        Prepare();
        const bool opened = OpenLongRuns(*document_);  // before the layout exists, so the edits lay nothing out
        // A run opened for the line breaker costs some 100 bytes a character
        // to lay out: no copies of it unless asked for.
        if (jobs != 1 && !(opened && jobs <= 0)) StartRoad(jobs);
        LayOut();
        pages_ = CutIntoPages(*document_, TextArea().height(), book_);
        if (road_) road_->Start(pages_);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
}

PageEngine::PageEngine(std::unique_ptr<QTextDocument> copy, const PageLook& look, QSize pageSize, bool book)
    : look_(look), size_(pageSize), document_(std::move(copy)), book_(book) {
    try {
        CreateImage();
        LayOut();
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
}

PageEngine::~PageEngine() = default;

void PageEngine::CreateImage() {
    // Premultiplied alpha keeps glyphs grey-scale antialiased on every platform.
    image_ = QImage(size_, QImage::Format_ARGB32_Premultiplied);
    if (image_.isNull()) throw std::bad_alloc();
    image_.setDotsPerMeterX(kDotsPerMeter);
    image_.setDotsPerMeterY(kDotsPerMeter);
}

// A worker's copy costs a copy of the document (made by the workers one at a
// time, while this engine lays out its own) and a layout on its own: worth
// it while the pages it takes over cost more.
// By default the first copy's time against the page work the document's
// size promises (some 2 us a character and 60 us a block, measured on prose
// and on short paragraphs) gives the number of copies that ends soonest, up
// to the available cores and at most kDefaultJobs: past some eight the
// layouts side by side slow each other down more than the pages gain (15
// workers took 1.5 times as long as 8 on a megabyte of prose here). An
// asked-for number of jobs is taken as it is.
constexpr int kDefaultJobs = 8;
constexpr double kCopiesMemory = 160.0 * 1024 * 1024;

// Under a limit on the address space (ulimit -v) the pages are made on one
// thread: each worker reserves some 72 MB of it (its stack, its malloc
// arena) besides its copy, and Qt does not survive running out of memory
// in its layout.
bool AddressSpaceLimited() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void PageEngine::StartRoad(int jobs) {
    const int most = std::clamp(jobs > 0 ? jobs : std::min(AvailableCores(), kDefaultJobs), 1, kMostJobs);
    if (most < 2 || AddressSpaceLimited()) return;
    try {
        // The workers copy this one, never the document this engine lays out.
        const QTextDocumentFragment content(document_.get());
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<QTextDocument> seed = SealedDocument::CopyOf(*document_, content);
        int count = most;
        if (jobs <= 0) {
            const double copy =
                std::max(1e-6, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const double work = document_->characterCount() * 2e-6 + document_->blockCount() * 60e-6;
            // A laid-out copy takes some 12 bytes a character and 1 KB a
            // block (measured on prose and on short paragraphs); the copies
            // together stay within kCopiesMemory.
            const double memory = document_->characterCount() * 12.0 + document_->blockCount() * 1024.0;
            const int fit = int(std::min<double>(kMostJobs, kCopiesMemory / std::max(1.0, memory)));
            count = std::clamp(int(std::lround(std::sqrt(work / copy))), 1, std::min(most, fit));
            if (count < 2) return;
        }
        road_ = std::make_unique<PageRoad>(std::move(seed), content, count, look_, size_, book_);
        if (road_->Workers() == 0) road_.reset();
    } catch (const std::bad_alloc&) {
        // No memory for the copies: the pages are made here, as with one job.
        road_.reset();
    }
}

// The page options and the page's own size into the document, before it is
// laid out.
void PageEngine::Prepare() {
    QTextDocument& d = *document_;
    d.setUndoRedoEnabled(false);
    book_ = marks::IsBook(d);
    QFont font = PageFont(look_.DefaultFont);
    qreal scale = 1;
    if (const int body = BodyFontSize(look_.Options, size_.width(), size_.height(), book_)) {
        // Points at the pages' 96 dots per inch.
        const qreal base = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        const int pixels = qRound(body * 96.0 / 72.0);
        if (base > 0 && pixels != qRound(base)) {
            scale = pixels / base;
            font.setPixelSize(pixels);
        }
    }
    d.setDefaultFont(font);
    QTextOption option = d.defaultTextOption();
    option.setWrapMode(look_.Wrap);
    d.setDefaultTextOption(option);
    PageSetting setting;
    setting.TextArea = QSizeF(TextArea().size());
    setting.DefaultFont = font;
    setting.FontScale = scale;
    setting.Book = book_;
    setting.Device = &image_;
    ApplyPageOptions(d, look_.Options, setting);
}

void PageEngine::LayOut() {
    QTextDocument& d = *document_;
    d.documentLayout()->setPaintDevice(&image_);
    KeepGlyphsOfLongBlocks(d);
    // The editor is frameless with no scroll bar: its text area is the page
    // width, less the margins asked for.
    d.setTextWidth(TextArea().width());
    d.documentLayout()->documentSize();  // the whole layout now, not from a timer later
}

QRect PageEngine::TextArea() const {
    const int margin = look_.Options.Margin;
    return QRect(QPoint(0, 0), size_).adjusted(margin, margin, -margin, -margin);
}

platform::EOutOfMemory NotEnoughMemory(QSize page) {
    return messages::Error<platform::EOutOfMemory>(messages::Id::PagesOutOfMemory,
                                                   {std::to_string(page.width()), std::to_string(page.height())});
}

const QImage& PageEngine::RenderSpan(const PageSpan& page) {
    try {
        image_.fill(look_.Background);
        QPainter painter(&image_);
        if (look_.Options.Crisp) painter.setRenderHint(QPainter::TextAntialiasing, false);
        const QRect area = TextArea();
        const QRectF band(0, page.Top, area.width(), page.Height);
        painter.translate(area.left(), area.top() - page.Top);
        painter.setClipRect(band.intersected(QRectF(0, page.ClearTop, area.width(), page.Top + page.Height)));
        QAbstractTextDocumentLayout::PaintContext context;
        context.cursorPosition = -1;  // no caret, and no selection either
        // The lines of this page alone: a line of the page before or after
        // whose ink reaches into the band is not drawn (but for the last one
        // above a page's first line in the same block, which Qt draws: what
        // ClearTop leaves out).
        const double inset = 0.25;
        context.clip = QRectF(0, page.LinesTop + inset, area.width(),
                              std::max(0.01, page.LinesBottom - page.LinesTop - 2 * inset));
        context.palette.setColor(QPalette::Text, look_.Text);
        document_->documentLayout()->draw(&painter, context);
        if (page.ClearTop > page.Top) {
            painter.setClipRect(band.intersected(QRectF(0, page.Top, area.width(), page.ClearTop - page.Top)));
            DrawFirstLine(painter, page);
        }
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
    return image_;
}

// The page's first line alone, through its block's layout: Qt's culling
// draws the last line above the clip, so the clip starts just below it.
void PageEngine::DrawFirstLine(QPainter& painter, const PageSpan& page) const {
    const QTextBlock block = document_->findBlock(page.FirstPosition);
    QTextLayout* layout = block.layout();
    if (!block.isValid() || layout == nullptr) return;
    // The line whose box starts the page (a position at a line's end would
    // also name the line before).
    const QPointF origin = document_->documentLayout()->blockBoundingRect(block).topLeft();
    QTextLine line;
    for (int i = 0; i < layout->lineCount() && !line.isValid(); ++i)
        if (std::abs(origin.y() + layout->lineAt(i).y() - page.LinesTop) < 0.5) line = layout->lineAt(i);
    if (!line.isValid()) return;
    const QRectF below(0, origin.y() + line.y() + line.height() + 0.25, TextArea().width(), 0.01);
    painter.setPen(look_.Text);
    layout->draw(&painter, QPointF(0, 0), {}, below);  // the layout knows its place, as the document's draws it
}
