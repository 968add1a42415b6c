// A document laid out in pieces gives the pages it gives laid out whole:
// the same text ranges, bands and pixels, with the piece size lowered to a
// few lines so that pages, paragraphs, lists and tables cross the pieces'
// edges. Plain text, RTF and a book with pictures, tables and lists.
#include "PageTesting.h"
#include "PageTests.h"

#include <QTextCursor>
#include <QtTest>

#include <climits>
#include <memory>

using namespace page_testing;

namespace {

QString PlainText() {
    QString text;
    for (int i = 1; i <= 60; ++i) {
        text += QString("Line %1 of the text, the quick brown fox jumps over the lazy dog").arg(i);
        text += i % 7 == 0 ? "\n\n" : "\n";
        if (i % 11 == 0) text += QString("A paragraph that goes on for a while, ").repeated(12) + "\n";
    }
    return text;
}

QByteArray Rtf() {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}";
    for (int i = 1; i <= 40; ++i) {
        rtf += "\\pard\\sa" + QByteArray::number(60 * (i % 4)) + (i % 5 == 0 ? "\\qc" : "") + "\\fs" +
               QByteArray::number(18 + 4 * (i % 5)) + " ";
        rtf += "{\\b Bold " + QByteArray::number(i) + "} plain {\\i italic} {\\f1 serif words} and more words " +
               (i % 3 == 0 ? QByteArray("that wrap over more than one line of the page, ").repeated(3) : "") +
               "\\par\n";
    }
    return rtf + "}";
}

// Headings, paragraphs, a list of many items, tables and pictures, a page
// break, and a paragraph longer than a piece.
std::unique_ptr<QTextDocument> Book() {
    QString html;
    for (int chapter = 1; chapter <= 4; ++chapter) {
        html += QString("<h2>Chapter %1</h2>").arg(chapter);
        for (int p = 0; p < 4; ++p)
            html +=
                "<p style='text-indent: 1em; text-align: justify'>" +
                QString("The reader turns a page of an old book slowly while rain falls outside. ").repeated(1 + p) +
                "</p>";
        html += "<ol>";
        for (int i = 0; i < 9; ++i) html += QString("<li>Item %1 of the list, with words</li>").arg(i);
        html += "</ol><table border=1>";
        for (int r = 0; r < 5; ++r)
            html += QString("<tr><td>Row %1 left cell text</td><td>right cell of row %1, longer text here</td></tr>")
                        .arg(r);
        html += "</table>";
        if (chapter == 2) html += "<p style='page-break-before: always'>After a page break.</p>";
        if (chapter == 3) html += "<p>" + QString("A very long paragraph of plain words, ").repeated(40) + "</p>";
    }
    auto document = Html(html);
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertImage(AddPicture(*document, Picture(QSize(150, 90))));
    cursor.insertBlock();
    cursor.insertText("After the picture.");
    cursor.insertBlock();
    cursor.insertImage(AddPicture(*document, Picture(QSize(900, 1200)), true));
    cursor.insertBlock();
    cursor.insertText("The end.");
    return document;
}

std::unique_ptr<QTextDocument> Document(const QString& kind) {
    if (kind == "plain") return Read(TemporaryFile("plain.txt", PlainText().toUtf8()));
    if (kind == "rtf") return Read(TemporaryFile("text.rtf", Rtf()));
    return Book();
}

}  // namespace

class PieceTests : public QObject {
    Q_OBJECT

private slots:
    void piecesCutAsOne_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("piece");
        for (const char* kind : {"plain", "rtf", "book"})
            for (const QSize page : {QSize(240, 320), QSize(100, 100), QSize(226, 218)})
                for (const int piece : {30, 400})
                    QTest::newRow(qPrintable(QString("%1 on %2x%3 in pieces of %4")
                                                 .arg(kind)
                                                 .arg(page.width())
                                                 .arg(page.height())
                                                 .arg(piece)))
                        << QString(kind) << page << piece;
    }
    void piecesCutAsOne() {
        QFETCH(QString, kind);
        QFETCH(QSize, page);
        QFETCH(int, piece);
        PageEngine whole(Document(kind), LookWith(), page);
        QCOMPARE(whole.Pieces().size(), size_t(1));
        LayoutControl small;
        small.PieceCharacters = piece;
        // The paragraphs of a text in pieces too; a book's keep whole, as
        // its rule for lines alone counts a paragraph's lines.
        if (kind != "book") small.ParagraphCharacters = piece;
        PageEngine pieces(Document(kind), LookWith(), page, 1, small);
        QVERIFY2(pieces.Pieces().size() > 3, qPrintable(QString("%1 pieces").arg(pieces.Pieces().size())));
        QCOMPARE(pieces.PageCount(), whole.PageCount());
        for (int p = 0; p < whole.PageCount(); ++p) {
            const PageSpan &a = whole.Page(p), &b = pieces.Page(p);
            const QString where = QString("page %1 of %2").arg(p).arg(whole.PageCount());
            QVERIFY2(a.FirstPosition == b.FirstPosition && a.EndPosition == b.EndPosition,
                     qPrintable(where + QString(": text %1-%2 in pieces, %3-%4 whole")
                                            .arg(b.FirstPosition)
                                            .arg(b.EndPosition)
                                            .arg(a.FirstPosition)
                                            .arg(a.EndPosition)));
            QVERIFY2(
                a.Top == b.Top && a.Height == b.Height && a.ClearTop == b.ClearTop,
                qPrintable(
                    where +
                    QString(": band %1+%2 in pieces, %3+%4 whole").arg(b.Top).arg(b.Height).arg(a.Top).arg(a.Height)));
            const QImage expected = whole.Render(p);
            QVERIFY2(pieces.Render(p) == expected, qPrintable(where + ": other pixels"));
        }
        // And as page files, decoded by giflib.
        QVERIFY(WrittenPages(pieces) == WrittenPages(whole));
    }

    // At the engine's own piece sizes: a text of 2 MB in pieces against the
    // same laid out whole, its spans all, a sample of its pages' pixels.
    void bigTextCutAsOne_data() {
        QTest::addColumn<QSize>("page");
        QTest::newRow("240x320") << QSize(240, 320);
        QTest::newRow("100x100") << QSize(100, 100);
    }
    void bigTextCutAsOne() {
        QFETCH(QSize, page);
        QString text;
        const QStringList words{"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "readers"};
        for (int p = 0; text.size() < 2 * 1024 * 1024; ++p) {
            for (int w = 0; w < 20 + p % 100; ++w) text += words[(p * 7 + w * 3) % words.size()] + ' ';
            text += ".\n";
        }
        const QString path = TemporaryFile("big.txt", text.toUtf8());
        LayoutControl one;
        one.PieceCharacters = one.ParagraphCharacters = INT_MAX;
        PageEngine whole(Read(path), LookWith(), page, 1, one);
        PageEngine pieces(Read(path), LookWith(), page);
        QCOMPARE(whole.Pieces().size(), size_t(1));
        QVERIFY2(pieces.Pieces().size() > 3, qPrintable(QString("%1 pieces").arg(pieces.Pieces().size())));
        QCOMPARE(pieces.PageCount(), whole.PageCount());
        for (int p = 0; p < whole.PageCount(); ++p) {
            const PageSpan &a = whole.Page(p), &b = pieces.Page(p);
            QVERIFY2(a.FirstPosition == b.FirstPosition && a.EndPosition == b.EndPosition && a.Top == b.Top &&
                         a.Height == b.Height,
                     qPrintable(QString("page %1: %2-%3 in pieces, %4-%5 whole")
                                    .arg(p)
                                    .arg(b.FirstPosition)
                                    .arg(b.EndPosition)
                                    .arg(a.FirstPosition)
                                    .arg(a.EndPosition)));
            if (p % 97 == 0 || p + 1 == whole.PageCount()) {
                const QImage expected = whole.Render(p);
                QVERIFY2(pieces.Render(p) == expected, qPrintable(QString("page %1: other pixels").arg(p)));
            }
        }
    }

    // The check that every character is on a page finds a page gone and a
    // band cut short, and nothing in pages as the engine cuts them.
    void lossIsFound_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"plain", "rtf", "book"}) QTest::newRow(kind) << QString(kind);
    }
    void lossIsFound() {
        QFETCH(QString, kind);
        PageEngine engine(Document(kind), LookWith(), QSize(240, 320));
        const int height = engine.TextArea().height();
        PiecePlace whole;
        whole.Last = true;
        const auto lost = [&](const std::vector<PageSpan>& pages) {
            return FirstLostPosition(engine.Document(), whole, pages.data(), pages.size(), height);
        };
        QVERIFY(engine.PageCount() > 5);
        QCOMPARE(lost(engine.Pages()), std::optional<int>());
        std::vector<PageSpan> gone = engine.Pages();
        gone.erase(gone.begin() + 3);
        SetEndPositions(gone, engine.Document().characterCount() - 1);
        const std::optional<int> missing = lost(gone);  // the first line of the page gone that shows anything
        QVERIFY2(missing && *missing >= engine.Page(3).FirstPosition && *missing < engine.Page(3).EndPosition,
                 qPrintable(QString("%1, the page held %2-%3")
                                .arg(missing.value_or(-1))
                                .arg(engine.Page(3).FirstPosition)
                                .arg(engine.Page(3).EndPosition)));
        std::vector<PageSpan> shorter = engine.Pages();
        shorter[2].Height = 20;  // its lines below the twentieth row are not drawn
        const std::optional<int> position = lost(shorter);
        QVERIFY(position && *position >= engine.Page(2).FirstPosition && *position < engine.Page(2).EndPosition);
        // In pieces, each piece's pages hold its text (else the engine raises).
        LayoutControl small;
        small.PieceCharacters = 200;
        PageEngine pieces(Document(kind), LookWith(), QSize(240, 320), 1, small);
        for (const LaidOutPiece& piece : pieces.Pieces())
            QCOMPARE(FirstLostPosition(pieces.PieceDocument(piece), piece.Place,
                                       pieces.Pages().data() + piece.FirstPage, size_t(piece.PageCount), height),
                     std::optional<int>());
    }
};

PAGE_TESTS(PieceTests)
#include "test_pieces.moc"
