// The page road on worker threads against the one-thread road: the same
// files under the same names in the same order, byte for byte, the same
// book, and the same pixels shown for each page, over a table of documents
// and page options; and a conversion stopped midway.
#include "PageChecks.h"
#include "PageTests.h"

#include <QTest>
#include <QTextList>
#include <QTextTable>

using namespace test_pages;
using page_testing::AddPicture;
using page_testing::Html;
using page_testing::Picture;
using page_testing::Read;

namespace {

const QString kFixtures = QStringLiteral(PAGELUX_PAGE_TESTS "/../fixtures/");

// Pictures, a table and headings in a book.
std::unique_ptr<QTextDocument> IllustratedBook() {
    auto document = Html("<h1>One</h1><p>" + Prose(12) + "</p><table border=1><tr><td>cell one</td><td>" + Prose(2) +
                         "</td></tr><tr><td>three</td><td>four</td></tr></table><p>" + Prose(8) + "</p>");
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertImage(AddPicture(*document, Picture(QSize(300, 200))));
    cursor.insertBlock();
    cursor.insertText(Prose(6));
    cursor.insertBlock();
    cursor.insertImage(AddPicture(*document, Picture(QSize(600, 900)), true));
    cursor.insertBlock();
    cursor.insertText(Prose(4));
    return document;
}

// Lists that run over pages: one starting the document, items apart with
// paragraphs between them that belong to no list, a nested list; and a
// table of many rows.
std::unique_ptr<QTextDocument> ListsAndTable() {
    auto document = Html("<ol><li>" + Prose(3) + "</li><li>" + Prose(2) + "<ul><li>" + Prose(2) + "</li><li>" +
                         Prose(1) + "</li></ul></li><li>" + Prose(4) + "</li></ol><p>" + Prose(5) + "</p>");
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    QTextList* list = cursor.createList(QTextListFormat::ListDecimal);
    for (int i = 0; i < 30; ++i) {
        cursor.insertText(Prose(1 + i % 3));
        cursor.insertBlock();
        if (i % 4 == 3) {
            // A paragraph of no list, then the list goes on, numbered on.
            list->remove(cursor.block());
            cursor.setBlockFormat(QTextBlockFormat());
            cursor.insertText(Prose(2));
            cursor.insertBlock();
            list->add(cursor.block());
        }
    }
    cursor.insertText("The list's last item.");
    cursor.insertBlock(QTextBlockFormat());
    list->remove(cursor.block());
    QTextTable* table = cursor.insertTable(24, 2);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 2; ++c) table->cellAt(r, c).firstCursorPosition().insertText(Prose(1 + (r + c) % 2));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Prose(3));
    return document;
}

// A frame floating at the left with text running beside it, down past
// where a worker's stretch could begin.
std::unique_ptr<QTextDocument> Floating() {
    auto document = Html("<p>" + Prose(2) + "</p>");
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat floating;
    floating.setPosition(QTextFrameFormat::FloatLeft);
    floating.setWidth(90);
    floating.setHeight(900);
    floating.setBorder(1);
    cursor.insertFrame(floating)->firstCursorPosition().insertText("In the frame.");
    cursor.movePosition(QTextCursor::End);
    for (int i = 0; i < 12; ++i) {
        cursor.insertText(Prose(1));
        cursor.insertBlock();
    }
    return document;
}

// A book whose justified paragraphs hold small caps and capitals here and there.
QByteArray SmallCapsBook() {
    QByteArray html =
        "<html><head><style>p { text-align: justify } .sc { font-variant: small-caps }"
        " .up { text-transform: uppercase }</style></head><body>";
    for (int i = 0; i < 12; ++i) {
        html += "<h2>Part " + QByteArray::number(i) + "</h2><p>" + Prose(3).toUtf8() + "</p>";
        if (i % 4 == 0)
            html += "<p><span class='sc'>Small caps here</span> and more " + Prose(1).toUtf8() +
                    " <span class='up'>shouted words</span> and the end.</p>";
    }
    return html + "</body></html>";
}

struct Written {
    QStringList Names;
    std::vector<std::vector<uint8_t>> Files;
    std::vector<QImage> Shown;   // LastPage after each file
    std::vector<ZipEntry> Book;  // the files' times aside
    int Jobs = 0;
    int DrawnHere = 0;  // by the writer, for want of a worker's copy
};

// The document taken over by the engine as batch mode hands it over (no
// copy: what Qt worked out while it was read stays), or copied as the window does.
Written Convert(const QTextDocument& document, const PageOptions& options, QSize size, int jobs, const QString& folder,
                const LayoutControl& control = {}, std::unique_ptr<QTextDocument> own = nullptr) {
    const auto made = own ? std::make_unique<PageEngine>(std::move(own), LookWith(options), size, jobs, control)
                          : std::make_unique<PageEngine>(document, LookWith(options), size, jobs, control);
    PageEngine& engine = *made;
    ConversionRequest request;
    request.SaveFolder = folder.toStdString();
    request.SeriesName = "page";
    request.WriteBook = true;
    request.Jobs = jobs;
    PageConversion conversion(engine, request);
    Written written;
    written.Jobs = conversion.Jobs();
    while (!conversion.Done()) {
        const QString path = QString::fromStdString(conversion.WriteNext());
        written.Names << QFileInfo(path).fileName();
        written.Files.push_back(FileBytes(path));
        written.Shown.push_back(conversion.LastPage().copy());
    }
    if (engine.Road() != nullptr) written.DrawnHere = engine.Road()->PagesDrawnHere();
    written.Book = ReadZip(QString::fromStdString(conversion.BookPath()));
    return written;
}

}  // namespace

class JobTests : public QObject {
    Q_OBJECT
    Folders folders;

private slots:
    void sameFiles_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("palette");
        QTest::addColumn<bool>("crisp");
        QTest::addColumn<bool>("hyphenate");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QSize>("size");
        const QSize qvga(240, 320);
        auto row = [](const char* name, const char* document, PagePalette palette, bool crisp, bool hyphenate,
                      int margin, QSize size) {
            QTest::newRow(name) << QString(document) << int(palette) << crisp << hyphenate << margin << size;
        };
        row("plain", "plain", PagePalette::Cube216, false, false, 0, qvga);
        row("plain, hyphenated, narrow", "plain", PagePalette::Cube216, false, true, 6, QSize(160, 200));
        row("plain, crisp", "plain", PagePalette::Cube216, true, false, 0, qvga);
        row("rtf: lists, pictures, breaks", "rtf/lists_pictures_breaks.rtf", PagePalette::Cube216, false, false, 0,
            qvga);
        row("rtf: formatting", "rtf/formatting.rtf", PagePalette::Gray256, false, false, 4, QSize(120, 120));
        row("epub", "books/book.epub", PagePalette::Cube216, false, true, 0, qvga);
        row("fb2", "books/book.fb2", PagePalette::Gray16, false, false, 0, QSize(300, 400));
        row("book with pictures and a table", "illustrated", PagePalette::Cube216, false, false, 0, qvga);
        row("lists and a table", "lists", PagePalette::Cube216, false, false, 0, qvga);
        row("a floating frame", "floating", PagePalette::Cube216, false, false, 0, qvga);
        row("small caps in justified text, the reader's own document", "small caps", PagePalette::Cube216, false, false,
            0, qvga);
        row("lists and a table, in pieces", "lists in pieces", PagePalette::Gray16, false, true, 4, qvga);
        row("lists and a table, long stretches drawn by the writer", "lists in long stretches", PagePalette::Cube216,
            false, false, 0, qvga);
        row("plain, in pieces", "plain in pieces", PagePalette::Cube216, false, false, 0, QSize(200, 160));
        const std::pair<const char*, PagePalette> palettes[] = {{"gray256", PagePalette::Gray256},
                                                                {"gray16", PagePalette::Gray16},
                                                                {"gray4", PagePalette::Gray4},
                                                                {"bw", PagePalette::BlackWhite}};
        for (const auto& [name, palette] : palettes)
            row(qPrintable(QString("illustrated, %1").arg(name)), "illustrated", palette, false, false, 0, qvga);
        row("illustrated, crisp, gray4", "illustrated", PagePalette::Gray4, true, true, 8, qvga);
    }
    void sameFiles() {
        QFETCH(QString, document);
        QFETCH(int, palette);
        QFETCH(bool, crisp);
        QFETCH(bool, hyphenate);
        QFETCH(int, margin);
        QFETCH(QSize, size);
        std::unique_ptr<QTextDocument> source;
        LayoutControl control;
        if (document.endsWith(" in pieces")) {
            // Pieces of a few lines, so that pages, lists and tables cross
            // both the pieces' edges and the workers' stretches.
            control.PieceCharacters = control.ParagraphCharacters = 400;
            document.chop(QStringLiteral(" in pieces").size());
        }
        const bool longStretches = document.endsWith(" in long stretches");
        if (longStretches) {
            // The list and the table each make a stretch longer than this.
            control.LongestStretch = 2500;
            document.chop(QStringLiteral(" in long stretches").size());
        }
        if (document == "plain")
            source = Document(Prose(90));
        else if (document == "illustrated")
            source = IllustratedBook();
        else if (document == "lists")
            source = ListsAndTable();
        else if (document == "floating")
            source = Floating();
        else if (document == "small caps")
            source = Read(page_testing::TemporaryFile("caps.html", SmallCapsBook()));
        else
            source = Read(kFixtures + document);
        QVERIFY(!source->isEmpty());
        PageOptions options;
        options.Palette = PagePalette(palette);
        options.Crisp = crisp;
        options.Hyphenate = hyphenate;
        options.Margin = margin;

        // As batch mode has it: the engine takes the document the reader made.
        const auto own = [&]() -> std::unique_ptr<QTextDocument> {
            if (document != "small caps") return nullptr;
            return Read(page_testing::TemporaryFile("caps.html", SmallCapsBook()));
        };
        const Written one = Convert(*source, options, size, 1, folders.New(), control, own());
        const Written eight = Convert(*source, options, size, 8, folders.New(), control, own());
        QCOMPARE(one.Jobs, 1);
        // A worker's copy lays out each page as the engine did, but beside a
        // floating frame, which the copy begins below: those the writer
        // draws, and those of stretches too long for a copy or in small caps.
        if (document == "floating" || document == "small caps" || longStretches) {
            QVERIFY(eight.DrawnHere > 0);
            QVERIFY(eight.DrawnHere < int(one.Files.size()) - 1);  // the rest by the workers
        } else {
            QCOMPARE(eight.DrawnHere, 0);
        }
        const int pages = int(one.Files.size()) - 1;
        QVERIFY2(pages >= 3, qPrintable(QString("%1 pages only").arg(pages)));
        QCOMPARE(eight.Jobs, 8);
        QCOMPARE(eight.Names, one.Names);
        for (size_t i = 0; i < one.Files.size(); ++i) {
            QVERIFY2(!one.Files[i].empty(), qPrintable(one.Names[int(i)]));
            QVERIFY2(eight.Files[i] == one.Files[i], qPrintable(one.Names[int(i)]));
            QVERIFY2(eight.Shown[i] == one.Shown[i], qPrintable(one.Names[int(i)]));
        }
        QCOMPARE(one.Book.size(), size_t(pages));
        QCOMPARE(eight.Book.size(), one.Book.size());
        for (size_t i = 0; i < one.Book.size(); ++i) {
            QCOMPARE(eight.Book[i].Name, one.Book[i].Name);
            QVERIFY(eight.Book[i].Bytes == one.Files[i]);
            QCOMPARE(eight.Book[i].Method, one.Book[i].Method);
        }
    }

    // Stopped after a few pages (the window's Stop, a signal in batch mode):
    // the pages written are the first ones, whole, and there is no book,
    // with workers still ahead of the writer.
    void stoppedMidway() {
        const auto source = Document(Prose(200));
        const QString whole = folders.New(), stopped = folders.New();
        const Written all = Convert(*source, PageOptions{}, QSize(240, 320), 1, whole);
        {
            PageEngine engine(*source, LookWith(), QSize(240, 320), 8);
            ConversionRequest request;
            request.SaveFolder = stopped.toStdString();
            request.SeriesName = "page";
            request.WriteBook = true;
            request.Jobs = 8;
            PageConversion conversion(engine, request);
            QVERIFY(conversion.FileCount() > 20);
            for (int i = 0; i < 5; ++i) conversion.WriteNext();
        }
        const QStringList names = QDir(stopped).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Nothing else: no book, none of its or the pages' new files, no lock.
        QStringList expected = all.Names.mid(0, 5);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);
        for (int i = 0; i < 5; ++i) QVERIFY(FileBytes(stopped + "/" + all.Names[i]) == all.Files[size_t(i)]);
    }
};

PAGE_TESTS(JobTests)
#include "test_jobs.moc"
