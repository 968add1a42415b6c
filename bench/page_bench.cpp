// Drawing a page of text in-process, three ways over the same pages of the
// book: as the workers draw it (from their own copy of a stretch, each block
// keeping its shaped glyphs), as one thread draws it (from the engine's
// layout, which shapes a block's text again on every page it reaches), and
// the ceiling: the page's glyph runs, taken from the layout once, drawn
// straight. The three give the same pixels, checked before timing.
// The pages are those of a stretch as a worker gets it.
// page_bench BOOK.txt [Google Benchmark arguments]; names are "draw/who".
#include "pages/PageEngine.h"
#include "shared/SealedDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr QSize kPage(240, 320);
constexpr int kCharacters = 1 << 16;  // the start of the book: some 160 pages
constexpr int kFirstPage = 3, kPages = 16;

// One page's glyph runs in page coordinates, and the page they make.
struct ShapedPage {
    std::vector<QGlyphRun> Runs;
};

struct Book {
    std::unique_ptr<PageEngine> Engine;
    PageStretch Stretch;
    std::unique_ptr<QTextDocument> Copy;  // the workers' way: a copy of the stretch
    PiecePlace Place;
    QImage Image = PageEngine::PageImage(kPage);
    std::vector<ShapedPage> Shaped;
};

// The lines starting on the page, as glyph runs placed where the page
// shows them.
ShapedPage Shape(const PageEngine& engine, const PageSpan& page) {
    ShapedPage shaped;
    const QTextDocument& d = engine.Document();
    const QPointF to(engine.TextArea().left(), engine.TextArea().top() - page.Top);
    for (QTextBlock block = d.findBlock(page.FirstPosition); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = d.documentLayout()->blockBoundingRect(block).topLeft();
        if (origin.y() >= page.LinesBottom) break;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = origin.y() + line.y();
            if (top < page.LinesTop - 0.25 || top >= page.LinesBottom - 0.25) continue;
            for (QGlyphRun run : line.glyphRuns()) {
                QList<QPointF> positions = run.positions();
                for (QPointF& p : positions) p += origin + to;
                run.setPositions(positions);
                shaped.Runs.push_back(run);
            }
        }
    }
    return shaped;
}

void DrawShaped(QImage& image, const PageLook& look, const ShapedPage& page) {
    image.fill(look.Background);
    QPainter painter(&image);
    painter.setPen(look.Text);
    for (const QGlyphRun& run : page.Runs) painter.drawGlyphRun(QPointF(0, 0), run);
}

Book* TheBook = nullptr;

// A page in turn of the stretch's.
int PageOf(int64_t i) { return kFirstPage + int(i % kPages); }

void Kept(benchmark::State& state) {
    Book& b = *TheBook;
    int64_t i = 0;
    for (auto _ : state) {
        b.Engine->DrawPage(b.Image, *b.Copy, b.Place, b.Engine->Page(PageOf(i++)));
        benchmark::DoNotOptimize(b.Image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void Reshaped(benchmark::State& state) {
    Book& b = *TheBook;
    int64_t i = 0;
    for (auto _ : state) {
        const QImage& image = b.Engine->Render(PageOf(i++));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void Preshaped(benchmark::State& state) {
    Book& b = *TheBook;
    int64_t i = 0;
    for (auto _ : state) {
        const int page = PageOf(i++);
        DrawShaped(b.Image, b.Engine->Look(), b.Shaped[size_t(page)]);
        benchmark::DoNotOptimize(b.Image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

std::unique_ptr<Book> Open(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QTextDocument text;
    text.setPlainText(QString::fromUtf8(file.read(kCharacters)));
    auto book = std::make_unique<Book>();
    book->Engine = std::make_unique<PageEngine>(text, PageLook::Editor(), kPage);
    // The stretch a worker gets: some sixteen pages, here from the fourth on.
    const PageEngine& engine = *book->Engine;
    const std::vector<PageStretch> stretches =
        PlanStretches(engine.Document(), 0, &engine.Page(kFirstPage), kFirstPage, engine.PageCount() - kFirstPage,
                      engine.Pieces().front().Place, kPages);
    if (stretches.empty() || stretches.front().PageCount < kPages) return nullptr;
    book->Stretch = stretches.front();
    book->Copy = SealedDocument::CopyOf(engine.Document(), book->Stretch.From, book->Stretch.To);
    book->Place = engine.LayOutStretch(*book->Copy, book->Stretch, engine.Pieces().front().Place, book->Image);
    for (int p = 0; p < engine.PageCount(); ++p) book->Shaped.push_back(Shape(engine, engine.Page(p)));
    return book;
}

// The three ways give the same pixels on every page timed.
bool SamePixels(Book& b) {
    for (int p = kFirstPage; p < kFirstPage + kPages; ++p) {
        const QImage reshaped = b.Engine->Render(p).copy();
        b.Engine->DrawPage(b.Image, *b.Copy, b.Place, b.Engine->Page(p));
        const QImage kept = b.Image.copy();
        DrawShaped(b.Image, b.Engine->Look(), b.Shaped[size_t(p)]);
        if (kept != reshaped || b.Image != reshaped) {
            std::fprintf(stderr, "page %d: the three ways differ\n", p);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: page_bench BOOK.txt [benchmark arguments]\n");
        return 2;
    }
    const std::unique_ptr<Book> book = Open(argv[1]);
    if (!book || book->Engine->PageCount() < 8) {
        std::fprintf(stderr, "page_bench: cannot read a book from %s\n", argv[1]);
        return 2;
    }
    TheBook = book.get();
    if (!SamePixels(*book)) return 1;
    benchmark::RegisterBenchmark("draw/kept", Kept)->UseRealTime();
    benchmark::RegisterBenchmark("draw/reshaped", Reshaped)->UseRealTime();
    benchmark::RegisterBenchmark("draw/preshaped", Preshaped)->UseRealTime();
    argv[1] = argv[0];
    int rest = argc - 1;
    benchmark::Initialize(&rest, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
