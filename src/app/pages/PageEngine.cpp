#include "PageEngine.h"
#include "PageDocument.h"
#include "PageRoad.h"

#include "shared/DocumentMarks.h"
#include "shared/Messages.h"
#include "shared/SealedDocument.h"

#include <sys/resource.h>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>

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

// The most text of a stretch whose every block keeps its glyphs: sixteen
// pages of text even on a large page.
constexpr int kGlyphsKeptCharacters = kLongestStretch;

// Qt places a combining mark near a line's end elsewhere from glyphs kept
// shaped than from the same text shaped again for drawing: such a block
// keeps its glyphs only where the one-thread road keeps them too.
bool HoldsMarks(const QTextBlock& block) {
    const QString text = block.text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isMark(); });
}

// A document laid out whole at the width, on the device; every block keeps
// its glyphs with all (but one holding combining marks), else the long ones.
void LayOutOn(QTextDocument& document, QPaintDevice& device, qreal width, bool all) {
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(&device);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.length() > kShapedOnce || (all && !HoldsMarks(block))) block.layout()->setCacheEnabled(true);
    // The editor is frameless with no scroll bar: its text area is the page
    // width, less the margins asked for.
    document.setTextWidth(width);
    document.documentLayout()->documentSize();  // the whole layout now, not from a timer later
}

std::unique_ptr<QTextDocument> Copy(const QTextDocument& document) { return SealedDocument::CopyOf(document); }

// A piece's pieces of height: a piece far taller than asked is laid out
// again, smaller, long before its positions could overflow.
constexpr double kTallestPiece = 4.0 * kPieceHeight;

// The stretch of the document the next piece holds.
struct PieceRange {
    int To = 0;        // one past its last character
    bool Cut = false;  // it ends inside a block
};

// Whole blocks from `from` until about `budget` characters, a table whole;
// a block of the main flow, outside any list, longer than `longest` is cut
// after about `budget` characters.
PieceRange RangeFrom(const QTextDocument& d, int from, int budget, int longest) {
    const int end = d.characterCount() - 1;
    const int target = int(std::min<int64_t>(end, int64_t(from) + std::max(1, budget)));
    QTextBlock block = d.findBlock(from);
    const int blockEnd = block.position() + block.length() - 1;
    if (blockEnd > target && block.length() > longest && block.textList() == nullptr &&
        d.frameAt(block.position()) == d.rootFrame()) {
        int to = target;
        if (to > from + 1 && d.characterAt(to - 1).isHighSurrogate()) --to;
        return {to, true};
    }
    block = d.findBlock(target);
    int to = std::max(from + 1, block.position() + block.length() - 1);
    // A table's cells take their widths from all its rows: the piece holds
    // the whole of the outermost frame it ends in.
    QTextFrame* frame = d.frameAt(std::min(to, end));
    if (frame != nullptr && frame != d.rootFrame()) {
        while (frame->parentFrame() != nullptr && frame->parentFrame() != d.rootFrame()) frame = frame->parentFrame();
        to = std::max(to, frame->lastPosition() + 1);
    }
    return {std::min(to, end), false};
}

// A piece that starts inside a block: the block goes on, without its first
// line's indent, its top margin or a page break before it, in the direction
// the whole block has.
void GoesOn(QTextDocument& piece, Qt::LayoutDirection direction) {
    QTextCursor start(&piece);
    QTextBlockFormat format = start.blockFormat();
    format.setTextIndent(0);
    format.setTopMargin(0);
    format.setPageBreakPolicy(format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
    format.setLayoutDirection(direction);
    start.setBlockFormat(format);
}

int LongestBlock(const QTextDocument& d) {
    int longest = 0;
    for (QTextBlock block = d.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    return longest;
}

// Laid out whole, as one piece: no longer than a piece, nor any paragraph.
bool OnePiece(const QTextDocument& d, const LayoutControl& control) {
    return d.characterCount() <= std::max(1, control.PieceCharacters) && LongestBlock(d) <= control.ParagraphCharacters;
}

}  // namespace

PageEngine::PageEngine(const QTextDocument& document, const PageLook& look, QSize pageSize, int jobs,
                       const LayoutControl& control)
    : PageEngine(Copy(document), look, pageSize, jobs, control) {}

PageEngine::PageEngine(std::unique_ptr<QTextDocument> document, const PageLook& look, QSize pageSize, int jobs,
                       const LayoutControl& control)
    : look_(look), size_(pageSize), document_(std::move(document)) {
    CheckPageOptions(look_.Options, size_.width(), size_.height());
    try {
        CreateImage();
        Prepare();
        const bool opened = OpenLongRuns(*document_);  // before the layout exists, so the edits lay nothing out
        if (control.Stopped && control.Stopped()) throw LayoutStopped();
        asked_ = {jobs, control.PixelsShown, opened, control.LongestStretch};
        LayOut(control, OnePiece(*document_, control));
        CheckNothingLost();
        if (road_) road_->Finish();
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
}

PageEngine::~PageEngine() = default;

QImage PageEngine::PageImage(QSize size) {
    // Premultiplied alpha keeps glyphs grey-scale antialiased on every platform.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::bad_alloc();
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

void PageEngine::CreateImage() { image_ = PageImage(size_); }

// Some eight workers at most by default: past them the layouts and pages
// side by side slow each other down more than they gain (15 took 1.5 times
// as long as 8 on a megabyte of prose here). An asked-for number of jobs is
// taken as it is.
constexpr int kDefaultJobs = 8;
// Pages a worker draws from one copy: enough to outweigh the copy and the
// text around its pages it lays out too.
constexpr int kMostPagesEach = 16;
// The pixels of the pages kept ahead of the writer when they are shown.
constexpr double kShownPixelsMemory = 32.0 * 1024 * 1024;
// The files of the pages kept ahead of the writer, when only they are.
constexpr double kFilesAheadMemory = 8.0 * 1024 * 1024;
constexpr int kMostAhead = 4096;

// Under a limit on the address space (ulimit -v) the pages are made on one
// thread: each worker reserves some 72 MB of it (its stack, its malloc
// arena), and Qt does not survive running out of memory in its layout.
bool AddressSpaceLimited() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// The workers, before the layout of a document in pieces (pages -1: not
// known yet) or after that of one piece. Each gets runs of neighbouring
// pages to draw from its own copy of the stretch of text they show.
void PageEngine::OpenRoad(int pages) {
    const RoadAsked& asked = asked_;
    // A run opened for the line breaker costs some 100 bytes a character to
    // lay out: no copies of it unless asked for.
    if (asked.Jobs == 1 || (asked.Jobs <= 0 && (asked.Opened || AddressSpaceLimited()))) return;
    int workers = std::clamp(asked.Jobs > 0 ? asked.Jobs : std::min(AvailableCores(), kDefaultJobs), 1, kMostJobs);
    // By default a worker has some four pages at least to make.
    if (asked.Jobs <= 0 && pages >= 0) workers = std::min(workers, pages / 4);
    if (workers < 2) return;
    // Each worker a few runs, so that they end together.
    int each = pages >= 0 ? std::clamp(pages / (workers * 4), 1, kMostPagesEach) : kMostPagesEach;
    int ahead = workers * each * 2;
    if (asked.PixelsShown) {
        const double page = 4.0 * size_.width() * size_.height();
        ahead = std::clamp(int(kShownPixelsMemory / page), 2 * workers, ahead);
        each = std::max(1, std::min(each, ahead / (2 * workers)));
    } else {
        // Only the files: the workers may run far ahead while the rest of
        // the text is laid out (a text page's file takes some 1/8 of a byte
        // a pixel).
        const double file = std::max(1.0, size_.width() * double(size_.height()) / 8);
        ahead = std::clamp(int(kFilesAheadMemory / file), ahead, kMostAhead);
    }
    pagesEach_ = each;
    try {
        road_ = std::make_unique<PageRoad>(*this, workers, ahead, asked.PixelsShown);
        if (road_->Workers() == 0) road_.reset();
    } catch (const std::bad_alloc&) {
        road_.reset();  // no memory for the workers: the pages are made here, as with one job
    }
}

// The stretches of a piece just laid out, to the workers.
void PageEngine::ToRoad(size_t index) {
    if (!road_) return;
    LaidOutPiece& laid = pieces_.at(index);
    QTextDocument& piece = laid.Document ? *laid.Document : *document_;
    const auto first = pages_.begin() + laid.FirstPage;
    std::vector<PageSpan> pages(first, first + laid.PageCount);
    // Where the piece's last page ends is known once the next piece is: for
    // the stretches, at the piece's end.
    SetEndPositions(pages, laid.Place.From + piece.characterCount() - 1);
    const std::vector<PageStretch> stretches =
        PlanStretches(piece, int(index), pages.data(), laid.FirstPage, laid.PageCount, laid.Place, pagesEach_);
    std::vector<RoadWork> work;
    work.reserve(stretches.size());
    for (const PageStretch& stretch : stretches) {
        RoadWork one;
        one.Piece = &piece;
        one.Place = laid.Place;
        one.Stretch = stretch;
        one.Here =
            stretch.To - stretch.From > asked_.LongestStretch || HoldsRecasedText(piece, stretch.From, stretch.To);
        if (!one.Here) {
            const auto from = pages.begin() + (stretch.FirstPage - laid.FirstPage);
            one.Pages.assign(from, from + stretch.PageCount);
            for (const PageSpan& page : one.Pages) one.Prints.push_back(LinesPrint(piece, laid.Place, page));
        }
        work.push_back(std::move(one));
    }
    road_->Add(piece, std::move(work));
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

void PageEngine::LayOut(const LayoutControl& control, bool onePiece) {
    QTextDocument& d = *document_;
    if (onePiece) {
        LayOutPiece(d);
        if (d.documentLayout()->documentSize().height() <= kTallestPiece) {
            pages_ = CutIntoPages(d, TextArea().height(), book_);
            LaidOutPiece whole;
            whole.Place.Last = true;
            whole.PageCount = int(pages_.size());
            pieces_.push_back(std::move(whole));
            pieceOf_.assign(pages_.size(), 0);
            OpenRoad(PageCount());
            ToRoad(0);
            return;
        }
        // Far too tall for one piece (a large font on a narrow page): in
        // pieces after all.
    }
    LayOutInPieces(control);
}

void PageEngine::LayOutPiece(QTextDocument& piece) { LayOutOn(piece, image_, TextArea().width(), false); }

// Piece after piece, each starting with a line before the page the last
// one left open, so that page is cut from the lines as the whole document
// has them.
void PageEngine::LayOutInPieces(const LayoutControl& control) {
    const QTextDocument& d = *document_;
    const int end = d.characterCount() - 1;
    const int most = std::max(1, control.PieceCharacters);
    OpenRoad(-1);  // the pieces go to the workers as they are laid out
    PageCutter cutter(TextArea().height(), book_);
    PieceStart start;                      // where the next piece begins
    int budget = std::min(most, 1 << 14);  // small until the lines' height is known
    int directionBlock = -1;               // the long block cut last, and its direction
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // No page closed in a smaller piece from here (a list or a table
    // taller than a page has no start inside): it is not made smaller again.
    bool growing = false;
    int seen = 0;  // the end of the last piece
    while (true) {
        if (control.Stopped && control.Stopped()) throw LayoutStopped();
        // Past what the last piece held: the page left open needs its lines.
        const int reach = int(std::min<int64_t>(int64_t(seen) - start.Position + budget, INT_MAX / 2));
        const PieceRange range = RangeFrom(d, start.Position, reach, std::max(1, control.ParagraphCharacters));
        auto piece = SealedDocument::CopyOf(d, start.Position, range.To);
        if (start.InBlock) {
            const QTextBlock block = d.findBlock(start.Position);
            if (block.blockNumber() != directionBlock) {
                directionBlock = block.blockNumber();
                direction = block.textDirection();
            }
            GoesOn(*piece, direction);
        }
        LayOutPiece(*piece);
        const double height = piece->documentLayout()->documentSize().height();
        if (height > kTallestPiece && budget > 1 && !growing) {
            budget = std::max(1, budget / 8);
            continue;
        }
        LaidOutPiece laid;
        laid.Place.From = start.Position;
        laid.Place.Cut = range.Cut;
        laid.Place.Last = range.To >= end && !range.Cut;
        laid.Place.Offset64 = start.Position == 0 ? 0 : start.Top64 - FirstLineTop64(*piece);
        PageCutter tried = cutter;
        std::vector<PageSpan> pages = tried.Feed(*piece, laid.Place);
        if (!laid.Place.Last && !tried.NextStart()) {
            budget = int(std::min<int64_t>(int64_t(budget) * 2, INT_MAX / 2));  // not one page closed: larger
            growing = true;
            continue;
        }
        growing = false;
        cutter = tried;
        laid.FirstPage = int(pages_.size());
        laid.PageCount = int(pages.size());
        laid.Document = std::move(piece);
        pages_.insert(pages_.end(), pages.begin(), pages.end());
        pieceOf_.insert(pieceOf_.end(), pages.size(), int32_t(pieces_.size()));
        pieces_.push_back(std::move(laid));
        ToRoad(pieces_.size() - 1);
        if (pieces_.back().Place.Last) break;
        seen = range.To;
        start = *cutter.NextStart();
        // The next piece's size from this one's height per character.
        const int characters = std::max(1, range.To - pieces_.back().Place.From);
        budget = int(std::clamp<double>(kPieceHeight * double(characters) / std::max(1.0, height), 1, most));
    }
    SetEndPositions(pages_, end);
}

// The pages show every character of the text, or none is written: a loss
// never passes for a conversion.
void PageEngine::CheckNothingLost() const {
    for (const LaidOutPiece& piece : pieces_) {
        const std::optional<int> lost =
            FirstLostPosition(PieceDocument(piece), piece.Place, pages_.data() + piece.FirstPage,
                              size_t(piece.PageCount), TextArea().height());
        if (!lost) continue;
        throw messages::Error<platform::EConvertError>(
            messages::Id::TextLost,
            {std::to_string(*lost), std::to_string(size_.width()), std::to_string(size_.height())});
    }
}

QRect PageEngine::TextArea() const {
    const int margin = look_.Options.Margin;
    return QRect(QPoint(0, 0), size_).adjusted(margin, margin, -margin, -margin);
}

platform::EOutOfMemory NotEnoughMemory(QSize page) {
    return messages::Error<platform::EOutOfMemory>(messages::Id::PagesOutOfMemory,
                                                   {std::to_string(page.width()), std::to_string(page.height())});
}

const LaidOutPiece& PageEngine::PieceOf(const PageSpan& page) const {
    if (pieces_.size() == 1) return pieces_.front();
    const auto at = size_t(&page - pages_.data());
    if (&page < pages_.data() || at >= pages_.size()) throw std::logic_error("a span not of this engine's pages");
    return pieces_.at(size_t(pieceOf_[at]));
}

const QImage& PageEngine::RenderSpan(const PageSpan& page) {
    const LaidOutPiece& piece = PieceOf(page);
    DrawPage(image_, PieceDocument(piece), piece.Place, page);
    return image_;
}

PiecePlace PageEngine::LayOutStretch(QTextDocument& copy, const PageStretch& stretch, const PiecePlace& piece,
                                     QImage& device) const {
    try {
        // A stretch is short, but for one that holds a long table or list
        // whole: that one keeps only its long blocks' glyphs, as a piece does.
        LayOutOn(copy, device, TextArea().width(), copy.characterCount() <= kGlyphsKeptCharacters);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
    PiecePlace place;
    place.From = piece.From + stretch.From;
    place.Offset64 = piece.Offset64 + stretch.Top64 - FirstLineTop64(copy);
    return place;
}

void PageEngine::DrawPage(QImage& image, const QTextDocument& document, const PiecePlace& place,
                          const PageSpan& page) const {
    // The document's own y: the whole one's less where it stands.
    const double shift = place.Offset64 / 64.0;
    try {
        image.fill(look_.Background);
        QPainter painter(&image);
        if (look_.Options.Crisp) painter.setRenderHint(QPainter::TextAntialiasing, false);
        const QRect area = TextArea();
        const double top = page.Top - shift;
        const QRectF band(0, top, area.width(), page.Height);
        painter.translate(area.left(), area.top() - top);
        painter.setClipRect(
            band.intersected(QRectF(0, page.ClearTop - shift, area.width(), page.Top + page.Height - shift)));
        QAbstractTextDocumentLayout::PaintContext context;
        context.cursorPosition = -1;  // no caret, and no selection either
        // The lines of this page alone: a line of the page before or after
        // whose ink reaches into the band is not drawn (but for the last one
        // above a page's first line in the same block, which Qt draws: what
        // ClearTop leaves out).
        const double inset = 0.25;
        context.clip = QRectF(0, page.LinesTop - shift + inset, area.width(),
                              std::max(0.01, page.LinesBottom - page.LinesTop - 2 * inset));
        context.palette.setColor(QPalette::Text, look_.Text);
        document.documentLayout()->draw(&painter, context);
        if (page.ClearTop > page.Top) {
            painter.setClipRect(band.intersected(QRectF(0, top, area.width(), page.ClearTop - page.Top)));
            DrawFirstLine(painter, document, page, place);
        }
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(size_);
    }
}

// The page's first line alone, through its block's layout: Qt's culling
// draws the last line above the clip, so the clip starts just below it.
void PageEngine::DrawFirstLine(QPainter& painter, const QTextDocument& document, const PageSpan& page,
                               const PiecePlace& place) const {
    const double shift = place.Offset64 / 64.0;
    const QTextBlock block = document.findBlock(page.FirstPosition - place.From);
    QTextLayout* layout = block.layout();
    if (!block.isValid() || layout == nullptr) return;
    // The line whose box starts the page (a position at a line's end would
    // also name the line before).
    const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
    QTextLine line;
    for (int i = 0; i < layout->lineCount() && !line.isValid(); ++i)
        if (std::abs(origin.y() + layout->lineAt(i).y() - (page.LinesTop - shift)) < 0.5) line = layout->lineAt(i);
    if (!line.isValid()) return;
    const QRectF below(0, origin.y() + line.y() + line.height() + 0.25, TextArea().width(), 0.01);
    painter.setPen(look_.Text);
    layout->draw(&painter, QPointF(0, 0), {}, below);  // the layout knows its place, as the document's draws it
}
