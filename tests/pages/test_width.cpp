// Nothing runs off the page: wide tables, <pre> lines of 120 characters,
// text that must not wrap, code blocks and a single word wider than the page
// all stay within the text width, with nothing of their text lost; a
// pre-formatted line that wraps keeps its indentation.
#include "PageTesting.h"
#include "PageTests.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

using namespace page_testing;

namespace {

QString Row(int columns, const QString& cell, const QString& tag = "td") {
    QString row = "<tr>";
    for (int i = 0; i < columns; ++i) row += QString("<%1>%2%3</%1>").arg(tag, cell).arg(i);
    return row + "</tr>";
}

QString Table(int columns, int rows, const QString& attributes = "border=\"1\"", const QString& cell = "Cell") {
    QString table = "<table " + attributes + ">" + Row(columns, "Heading", "th");
    for (int r = 0; r < rows; ++r) table += Row(columns, cell + QString::number(r) + "x");
    return table + "</table>";
}

// 120 characters: digits to count by, words, and an indentation.
QString PreLine(int i) {
    QString line = QString(i % 2 ? "        " : "") + QString("%1 ").arg(i, 3, 10, QChar('0'));
    while (line.size() < 120) line += QString("word%1 ").arg(line.size());
    return line.left(120);
}

QString Pre(int lines) {
    QStringList text;
    for (int i = 0; i < lines; ++i) text << PreLine(i);
    return "<pre>" + text.join('\n').toHtmlEscaped() + "</pre>";
}

// The last column anything of the document is drawn in, drawn whole into
// an image of that width.
int DrawnRight(const QTextDocument& document, int width) {
    QImage image(width, int(document.documentLayout()->documentSize().height()) + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
    }
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, right + 1); x < width; ++x)
            if (qAlpha(image.pixel(x, y)) != 0) right = x;
    return right;
}

// Every word of the source is somewhere in the engine's copy, which may have
// gained invisible break points.
QString Missing(const QString& source, const QTextDocument& copy) {
    QString text = copy.toPlainText();
    text.remove(QChar(0x200B)).remove(QChar(0x00AD)).replace(QChar::LineSeparator, ' ');
    for (const QString& word : source.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        if (!text.contains(word)) return word;
    return {};
}

}  // namespace

class WidthTests : public QObject {
    Q_OBJECT

private slots:
    void nothingRunsOff_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QSize>("page");
        QTest::newRow("table of 9 columns") << Table(9, 4) << QSize(240, 320);
        QTest::newRow("table of 14 columns") << Table(14, 3) << QSize(240, 320);
        QTest::newRow("table 900 pixels wide") << Table(4, 3, "border=\"1\" width=\"900\"") << QSize(240, 320);
        QTest::newRow("cells of fixed widths")
            << "<table border=\"1\"><tr><td width=\"400\">wide</td><td width=\"300\">also wide</td></tr></table>"
            << QSize(240, 320);
        QTest::newRow("spacious table") << Table(8, 3, "border=\"4\" cellpadding=\"8\" cellspacing=\"6\"")
                                        << QSize(240, 320);
        QTest::newRow("nested tables") << "<table border=\"1\"><tr><td>" + Table(6, 2) + "</td><td>" + Table(5, 2) +
                                              "</td></tr></table>"
                                       << QSize(240, 320);
        QTest::newRow("60 columns, re-flowed") << Table(60, 3) << QSize(240, 320);
        QTest::newRow("pre of 120 characters") << Pre(12) << QSize(240, 320);
        QTest::newRow("pre on 226x218") << Pre(12) << QSize(226, 218);
        QTest::newRow("pre on eink6") << Pre(30) << QSize(600, 800);
        QTest::newRow("white-space: nowrap")
            << "<p style=\"white-space: nowrap\">" + PreLine(1) + "</p>" << QSize(240, 320);
        QTest::newRow("white-space: pre-wrap")
            << "<p style=\"white-space: pre-wrap\">" + PreLine(1) + "\n" + PreLine(3) + "</p>" << QSize(240, 320);
        QTest::newRow("one word of 300 letters") << "<p>" + QString(300, 'w') + "</p>" << QSize(240, 320);
        QTest::newRow("a table after text")
            << "<p>Before the table.</p>" + Table(12, 20) + "<p>After it.</p>" << QSize(240, 320);
    }
    void nothingRunsOff() {
        QFETCH(QString, html);
        QFETCH(QSize, page);
        auto document = Html(html);
        const QString source = document->toPlainText();
        PageEngine engine(std::move(document), LookWith(), page);
        const QTextDocument& copy = engine.Document();
        // In the layout: every line of the flow within the text width, and
        // nothing drawn past it when the whole document is drawn unclipped.
        const qreal right = engine.TextArea().width() - copy.documentMargin();
        for (QTextBlock block = copy.begin(); block.isValid(); block = block.next()) {
            if (copy.frameAt(block.position()) != copy.rootFrame() || block.length() <= 1) continue;
            const QRectF box = copy.documentLayout()->blockBoundingRect(block);
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                QVERIFY2(box.left() + line.x() + line.naturalTextWidth() <= right + 1,
                         qPrintable(QString("block %1 '%4' line %2 ends at %3")
                                        .arg(block.blockNumber())
                                        .arg(i)
                                        .arg(box.left() + line.x() + line.naturalTextWidth())
                                        .arg(block.text())));
            }
        }
        const int drawn = DrawnRight(copy, engine.TextArea().width() * 3);
        QVERIFY2(drawn < engine.TextArea().width() - 2, qPrintable(QString("drawn up to column %1").arg(drawn)));
        QCOMPARE(Missing(source, copy), QString());
        // On the pages: no ink in the last two columns, nor in the top two
        // rows but a table's grid going on from the page before.
        const bool grid = html.contains("<table");
        const std::vector<QImage> pages = WrittenPages(engine);
        for (size_t i = 0; i < pages.size(); ++i) {
            const QRect ink = BoundsOf(pages[i], Inked);
            QVERIFY2(ink.right() < page.width() - 2, qPrintable(QString("page %1: ink at %2").arg(i).arg(ink.right())));
            QVERIFY2(grid || ink.top() >= 2, qPrintable(QString("page %1: ink at row %2").arg(i).arg(ink.top())));
        }
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }

    // A wrapped line of a <pre> block goes on under its first character.
    void preKeepsItsIndentation() {
        PageEngine engine(Html(Pre(4)), LookWith(), QSize(240, 320));
        const QTextDocument& copy = engine.Document();
        int indented = 0;
        for (QTextBlock block = copy.begin(); block.isValid(); block = block.next()) {
            if (block.layout()->lineCount() < 2) continue;
            const QString text = block.text();
            const qsizetype spaces = text.size() - QStringView(text).trimmed().size();
            const QTextLine first = block.layout()->lineAt(0);
            const qreal start = first.cursorToX(int(spaces));  // where its text begins
            for (int i = 1; i < block.layout()->lineCount(); ++i)
                QVERIFY2(
                    std::abs(block.layout()->lineAt(i).x() - start) < 1,
                    qPrintable(
                        QString("line %1 at %2, text at %3").arg(i).arg(block.layout()->lineAt(i).x()).arg(start)));
            if (spaces > 0) ++indented;
        }
        QCOMPARE(indented, 2);
    }

    // Too wide for Qt's layout with its words whole, the table keeps its
    // grid at a smaller size, no smaller than three quarters; far too wide,
    // its cells become paragraphs (14 columns of "Heading13" cannot keep
    // their words whole at 240 pixels).
    void wideTablesShrinkOrReflow_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("grid");
        QTest::newRow("2 columns fit") << 2 << true;
        QTest::newRow("3 columns shrink") << 3 << true;
        QTest::newRow("14 columns re-flow") << 14 << false;
        QTest::newRow("60 columns re-flow") << 60 << false;
    }
    void wideTablesShrinkOrReflow() {
        QFETCH(int, columns);
        QFETCH(bool, grid);
        PageEngine engine(Html("<p>Body text.</p>" + Table(columns, 2)), LookWith(), QSize(240, 320));
        const QTextDocument& copy = engine.Document();
        const QList<QTextFrame*> frames = copy.rootFrame()->childFrames();
        QCOMPARE(!frames.isEmpty() && qobject_cast<QTextTable*>(frames.front()) != nullptr, grid);
        if (!grid) return;
        const QTextTable* table = qobject_cast<QTextTable*>(frames.front());
        const int body = copy.begin().charFormat().font().pixelSize();
        const int cell = table->cellAt(1, 0).firstCursorPosition().charFormat().font().pixelSize();
        QVERIFY2(cell * 4 >= body * 3 && cell <= body, qPrintable(QString("%1 in %2").arg(cell).arg(body)));
        QCOMPARE(cell == body, columns == 2);
    }

    // A column's share of the table (a width in per cent, as pandoc and
    // desktop pages give) narrower than its words is let go: the words stay
    // whole and the table keeps its size.
    void columnSharesKeepWords() {
        QString rows;
        for (int r = 0; r < 3; ++r)
            rows += QString("<tr><td width=\"8%\">Wonderful%1</td><td width=\"92%\">x</td></tr>").arg(r);
        PageEngine engine(Html("<table border=\"1\">" + rows + "</table>"), LookWith(), QSize(240, 320));
        const QTextDocument& copy = engine.Document();
        const QTextTable* table = copy.find("Wonderful1").currentTable();
        QVERIFY(table != nullptr);
        const QTextBlock cell = copy.find("Wonderful1").block();
        QCOMPARE(cell.layout()->lineCount(), 1);  // not broken inside the word
        QCOMPARE(cell.charFormat().font().pixelSize(), copy.begin().charFormat().font().pixelSize());
    }

    // A text's pre-formatted lines wrap too (an HTML page without the book
    // mark, read by the reader).
    void preThroughTheReader() {
        const QString path = TemporaryFile(
            "code.html", ("<!DOCTYPE html><html><body>" + Pre(6) + "<p>After.</p></body></html>").toUtf8());
        PageEngine engine(Read(path), LookWith(), QSize(240, 320));
        const std::vector<QImage> pages = WrittenPages(engine);
        for (const QImage& page : pages) QVERIFY(BoundsOf(page, Inked).right() < 238);
        QCOMPARE(CheckEveryLineWhole(engine), QString());
    }
};

PAGE_TESTS(WidthTests)

#include "test_width.moc"
