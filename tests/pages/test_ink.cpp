// Nothing cut at the top or the bottom: a page's first line is placed so
// that its marks and tall glyphs are inside the page, its last line's ink
// fits too, and the ink of a line of another page never shows; combining
// marks are drawn on the letter they follow.
#include "PageTesting.h"
#include "PageTests.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace page_testing;

namespace {

struct Ink {
    qreal top, bottom;
};

// The ink of every line of the laid-out document, from its glyphs' outlines.
std::vector<std::pair<QRectF, Ink>> LineInk(const QTextDocument& document) {
    std::vector<std::pair<QRectF, Ink>> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            QRectF ink;
            for (const QGlyphRun& run : line.glyphRuns())
                for (qsizetype g = 0; g < run.glyphIndexes().size(); ++g)
                    ink |= run.rawFont().boundingRect(run.glyphIndexes()[g]).translated(run.positions()[g]);
            const QRectF box(origin.x() + line.x(), origin.y() + line.y(), line.width(), line.height());
            lines.push_back({box, {origin.y() + ink.top(), origin.y() + ink.bottom()}});
        }
    }
    return lines;
}

// Paragraphs of several lines each, so that lines touch.
QString Paragraphs(const QString& text, int count) {
    QString html;
    for (int i = 0; i < count; ++i) html += "<p>" + QString(text + " ").repeated(4) + QString(" %1</p>").arg(i);
    return html;
}

}  // namespace

class InkTests : public QObject {
    Q_OBJECT

private slots:
    void nothingCutAtTheEdges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<bool>("tall");  // the ink leaves the lines' boxes
        // Lam, shadda and fatha stand above the line; kasra hangs below it.
        const QString arabic = QString::fromUtf8("اللَّهَ بِسْمِ اللَّهِ الرَّحْمَنِ الرَّحِيمِ");
        QTest::newRow("Arabic") << arabic << QSize(240, 320) << true;
        QTest::newRow("Arabic on 226x218") << arabic << QSize(226, 218) << true;
        QTest::newRow("Vietnamese capitals") << QString::fromUtf8("ẤN ĐỘ ẦẨẪ Ấn Độ") << QSize(240, 320) << true;
        QTest::newRow("stacked marks") << QString::fromUtf8("\u01FA\u0301\u0301 O\u0308\u0301 texts") << QSize(240, 320)
                                       << true;
        QTest::newRow("Latin and Cyrillic") << QString::fromUtf8("Jumping Ёжик Йогурт") << QSize(240, 320) << false;
    }
    void nothingCutAtTheEdges() {
        QFETCH(QString, text);
        QFETCH(QSize, page);
        QFETCH(bool, tall);
        PageEngine engine(Html(Paragraphs(text, 20)), LookWith(), page);
        const auto lines = LineInk(engine.Document());
        if (tall)  // the fixture shows what it is meant to
            QVERIFY(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
                return line.second.top < line.first.top() - 1 || line.second.bottom > line.first.bottom() + 1;
            }));
        // Each line's ink lies within the band of the page that draws it.
        for (const auto& [box, ink] : lines)
            for (const PageSpan& span : engine.Pages()) {
                if (box.bottom() <= span.LinesTop + 0.25 || box.top() >= span.LinesBottom - 0.25) continue;
                QVERIFY2(ink.top >= span.Top - 0.25 && ink.bottom <= span.Top + span.Height + 0.25,
                         qPrintable(QString("ink %1..%2 on the page of %3 rows from %4")
                                        .arg(ink.top)
                                        .arg(ink.bottom)
                                        .arg(span.Height)
                                        .arg(span.Top)));
            }
        // On the pages: the top two rows clear, so nothing stands cut at the
        // top, and no tail of the page before's last line shows there.
        const std::vector<QImage> pages = WrittenPages(engine);
        for (size_t i = 0; i < pages.size(); ++i)
            QVERIFY2(BoundsOf(pages[i], Inked).top() >= 2,
                     qPrintable(QString("page %1: ink at row %2").arg(i).arg(BoundsOf(pages[i], Inked).top())));
        // A first line's ink above its box is there, whole, on its page.
        int standing = 0;
        for (int p = 0; p < engine.PageCount(); ++p) {
            const PageSpan& span = engine.Page(p);
            const auto first = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
                return std::abs(line.first.top() - span.LinesTop) < 0.5;
            });
            if (first == lines.end() || first->second.top > first->first.top() - 1.5) continue;
            ++standing;
            const int from = int(std::floor(first->second.top)) - span.Top, to = int(first->first.top()) - span.Top;
            const QImage& image = pages[size_t(p)];
            QVERIFY2(!BoundsOf(image.copy(0, from, image.width(), to - from), Inked).isEmpty(),
                     qPrintable(QString("page %1: nothing of its first line above the line").arg(p)));
        }
        if (tall) QVERIFY(standing > 0 || page.height() < 300);
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }

    // A stress mark over a small letter stands above that letter, in its own
    // line: above the x-height, between the letter's left and right edges.
    void marksOnTheirLetters_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("за́мок") << QString::fromUtf8("за\u0301мок");
        QTest::newRow("замо́к") << QString::fromUtf8("замо\u0301к");
        QTest::newRow("ка́ша") << QString::fromUtf8("ка\u0301ша");
        QTest::newRow("вы́мыса") << QString::fromUtf8("вы\u0301мыса");
        QTest::newRow("и́ and е́ grave") << QString::fromUtf8("и\u0301 е\u0300 ");
        QTest::newRow("Latin x with acute") << QString::fromUtf8("x\u0301 xax");
    }
    void marksOnTheirLetters() {
        QFETCH(QString, word);
        PageEngine engine(Html("<p>" + word + " " + word + "</p>"), LookWith(), QSize(240, 320));
        const QImage page = WrittenPages(engine).front();
        const QTextBlock block = engine.Document().begin();
        const QTextLine line = block.layout()->lineAt(0);
        const QPointF origin = engine.Document().documentLayout()->blockBoundingRect(block).topLeft();
        const QFontMetricsF metrics(block.charFormat().font());
        const int top = int(origin.y() + line.y());
        const int marksEnd = int(origin.y() + line.y() + line.ascent() - metrics.xHeight()) - 1;
        // Where each marked letter stands.
        std::vector<std::pair<qreal, qreal>> letters;
        const QString text = block.text();
        for (int i = 1; i < text.size(); ++i)
            if (text[i].isMark())
                letters.emplace_back(origin.x() + line.cursorToX(i - 1), origin.x() + line.cursorToX(i));
        QVERIFY(!letters.empty());
        // Nothing above the line: a mark a line too high shows here.
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < page.width(); ++x) QVERIFY2(!Dark(page.pixel(x, y)), qPrintable(QString::number(y)));
        // The ink above the small letters is the marks', each over its letter.
        std::vector<int> inked(letters.size(), 0);
        for (int y = top; y <= marksEnd; ++y)
            for (int x = 0; x < page.width(); ++x) {
                if (!Dark(page.pixel(x, y))) continue;
                bool over = false;
                for (size_t l = 0; l < letters.size(); ++l)
                    if (x >= letters[l].first - 1 && x <= letters[l].second + 1) {
                        over = true;
                        ++inked[l];
                    }
                QVERIFY2(over, qPrintable(QString("ink at %1,%2 over no marked letter").arg(x).arg(y)));
            }
        for (size_t l = 0; l < letters.size(); ++l)
            QVERIFY2(inked[l] > 0, qPrintable(QString("no mark over letter %1").arg(l)));
    }
};

PAGE_TESTS(InkTests)

#include "test_ink.moc"
