// Breaks a reader expects, in a book: no page ends with a heading, which goes
// with at least two lines of what follows; no line of a paragraph of three
// or more alone at a page's top or bottom, unless keeping it would leave a
// page more than a third empty; no blank page. The lines themselves are
// those of the same text laid out as a text: only the cuts move.
#include "PageTesting.h"
#include "PageTests.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <cmath>
#include <random>

using namespace page_testing;

namespace {

// Chapters of paragraphs from one to nine lines long, headings of one or two.
QString Book(unsigned seed) {
    std::mt19937 random(seed);
    const QStringList words{"the",  "reader", "turns", "a",    "page",  "of",      "an",    "old",
                            "book", "slowly", "while", "rain", "falls", "outside", "window"};
    QString html;
    for (int chapter = 1; chapter <= 8; ++chapter) {
        html += QString("<h2>Chapter %1%2</h2>").arg(chapter).arg(chapter % 3 == 0 ? " with a longer title" : "");
        const int paragraphs = 2 + int(random() % 6);
        for (int p = 0; p < paragraphs; ++p) {
            QStringList text;
            const int length = 3 + int(random() % 60);
            for (int w = 0; w < length; ++w) text << words[int(random() % words.size())];
            html += "<p>" + text.join(' ') + ".</p>";
        }
    }
    return html;
}

struct Line {
    qreal top, bottom;
    int block, index, count;
    bool heading;
};

std::vector<Line> LinesOf(const QTextDocument& document) {
    std::vector<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal top = document.documentLayout()->blockBoundingRect(block).top();
        const int count = block.layout()->lineCount();
        for (int i = 0; i < count; ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines.push_back({top + line.y(), top + line.y() + line.height(), block.blockNumber(), i, count,
                             block.blockFormat().headingLevel() > 0});
        }
    }
    return lines;
}

// The lines each page draws, by index into lines.
std::vector<std::vector<size_t>> LinesOnPages(const PageEngine& engine, const std::vector<Line>& lines) {
    std::vector<std::vector<size_t>> pages(size_t(engine.PageCount()));
    for (size_t i = 0; i < lines.size(); ++i)
        for (int p = 0; p < engine.PageCount(); ++p)
            if (lines[i].top >= engine.Page(p).LinesTop - 0.001 && lines[i].top < engine.Page(p).LinesBottom - 0.25)
                pages[size_t(p)].push_back(i);
    return pages;
}

// Whether the page could have ended before this line and stayed at least
// two thirds full.
bool CouldEndBefore(const PageEngine& engine, int page, const Line& line) {
    return std::floor(line.top) - engine.Page(page).Top >= engine.TextArea().height() * 2.0 / 3.0;
}

}  // namespace

class BreakTests : public QObject {
    Q_OBJECT

private slots:
    void bookBreaks_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<QSize>("page");
        for (unsigned seed = 1; seed <= 4; ++seed)
            for (const QSize page :
                 {QSize(240, 200), QSize(240, 247), QSize(240, 320), QSize(226, 218), QSize(240, 371), QSize(300, 433)})
                QTest::newRow(qPrintable(QString("book %1 on %2x%3").arg(seed).arg(page.width()).arg(page.height())))
                    << seed << page;
    }
    void bookBreaks() {
        QFETCH(unsigned, seed);
        QFETCH(QSize, page);
        PageEngine book(Html(Book(seed)), LookWith(), page);
        PageEngine text(Html(Book(seed), false), LookWith(), page);
        const std::vector<Line> lines = LinesOf(book.Document());
        // Only the cuts differ from the text's: every line holds what it held.
        const std::vector<Line> plain = LinesOf(text.Document());
        QCOMPARE(lines.size(), plain.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].block, plain[i].block);
            QCOMPARE(lines[i].index, plain[i].index);
            QCOMPARE(lines[i].top, plain[i].top);
        }
        const auto pages = LinesOnPages(book, lines);
        int moved = 0;  // pages that end sooner than the text's
        for (size_t p = 0; p + 1 < pages.size(); ++p) {
            QVERIFY(!pages[p].empty());
            const int at = int(p);
            const Line& last = lines[pages[p].back()];
            const Line& next = lines[pages[p + 1].front()];
            const QString where = QString("page %1 of %2").arg(p).arg(pages.size());
            // No heading at the end, nor followed by a single line.
            for (size_t back = 1; back <= 2 && back <= pages[p].size(); ++back) {
                const size_t index = pages[p][pages[p].size() - back];
                if (!lines[index].heading) continue;
                size_t first = index;  // the run of heading lines
                while (first > 0 && lines[first - 1].heading) --first;
                QVERIFY2(first == pages[p].front() || !CouldEndBefore(book, at, lines[first]),
                         qPrintable(where + " ends with a heading and a line or less"));
                break;
            }
            // No paragraph's first line alone at the bottom, nor its last at the top.
            if (last.count >= 3 && last.index == 0)
                QVERIFY2(!CouldEndBefore(book, at, last), qPrintable(where + " ends with a paragraph's first line"));
            if (next.count >= 3 && next.index == next.count - 1 && next.index > 0 && !next.heading) {
                const size_t widow = pages[p + 1].front();
                const int here = std::min(next.index, int(pages[p].size()));
                const Line& candidate = here >= 3 ? lines[widow - 1] : lines[widow - size_t(here)];
                QVERIFY2(!CouldEndBefore(book, at, candidate),
                         qPrintable(where + " leaves a paragraph's last line to the next page"));
            }
            if (book.Page(at + 1).Top != text.Page(std::min(at + 1, text.PageCount() - 1)).Top) ++moved;
        }
        QVERIFY(moved > 0);  // the rules had work to do
        QCOMPARE(CheckEveryLineWhole(book), QString());
        QCOMPARE(CheckSeries(WrittenPages(book)), QString());
    }

    // A book's page breaks and empty paragraphs make no blank page; a text
    // keeps the editor's pages, blank ones and all.
    void noBlankPages() {
        QString html =
            "<p>The first page.</p><p style=\"page-break-after: always\"></p>"
            "<p style=\"page-break-before: always; page-break-after: always\"></p>"
            "<p style=\"page-break-before: always\">After the breaks.</p>";
        for (int i = 0; i < 60; ++i) html += "<p>&nbsp;</p>";
        html += "<p>After the empty paragraphs.</p>";
        PageEngine book(Html(html), LookWith(), QSize(240, 320));
        const std::vector<QImage> pages = WrittenPages(book);
        QCOMPARE(CheckSeries(pages), QString());
        QCOMPARE(int(pages.size()), 4);  // first, after the breaks, after the empty ones, the closing repeat
        PageEngine text(Html(html, false), LookWith(), QSize(240, 320));
        const std::vector<QImage> editor = WrittenPages(text);
        QVERIFY(std::any_of(editor.begin(), editor.end(), [](const QImage& page) { return Blank(page); }));
    }

    // A page break the book asks for is kept, even after a heading.
    void askedBreaksStay() {
        PageEngine book(Html("<h2>Alone</h2><p style=\"page-break-before: always\">Text.</p>"), LookWith(),
                        QSize(240, 320));
        QCOMPARE(book.PageCount(), 2);
    }
};

PAGE_TESTS(BreakTests)

#include "test_breaks.moc"
