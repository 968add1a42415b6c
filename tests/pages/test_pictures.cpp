// Pictures on the pages as a reader sees them: each whole on one page, its
// content inside the text area, its aspect kept; a small one at its own
// size, a full-page one alone on its page filling it; built in code and
// through the readers of RTF, FB2, HTML and Markdown.
#include "PageTesting.h"
#include "PageTests.h"

#include "shared/DocumentMarks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <zip.h>

using namespace page_testing;

namespace {

// Paragraphs are numbered from 0 and come out the same for the same arguments, so a test controls
// how much text stands ahead of a picture by the count alone. A count of 0 gives an empty string,
// which puts the picture's own paragraph first.
QString Paragraphs(int count, const QString& word = "words") {
    QString html;
    for (int i = 0; i < count; ++i)
        html += QString("<p>Paragraph %1 of some %2 that a reader reads before and after the pictures.</p>")
                    .arg(i)
                    .arg(word);
    return html;
}

// Text, then a paragraph holding the picture among words, then more text.
std::unique_ptr<QTextDocument> WithPicture(QSize natural, bool fullPage, int before, int after) {
    auto document = Html(Paragraphs(before) + "<p>Before the picture.</p>" + Paragraphs(after));
    QTextCursor cursor(document.get());
    // The paragraphs ahead are blocks 0 to before - 1, so block number before is the one holding
    // the picture: with before = 2 it is the third. The offset of 7 keeps words on both sides of
    // the picture within one paragraph.
    cursor.setPosition(document->findBlockByNumber(before).position() + 7);  // after "Before "
    cursor.insertImage(AddPicture(*document, Picture(natural), fullPage));
    return document;
}

// Either colour of the test picture. Counting both measures it out to its frame, and leaving both
// out of the dark pixels leaves only what is not picture.
bool PictureColour(QRgb c) { return c == kFill || c == kFrame; }

// The picture is whole on exactly one page, inside the text area, with its
// aspect; its size is its own when that fits, else it fills the room one way.
// (Through the readers a document is a book once they mark it so.)
// Returns the page it is on.
int CheckPicture(const std::vector<QImage>& pages, QRect area, QSize natural, bool fullPage, bool book = true) {
    // Failures go through qFail, which marks the test as failed but does not leave the function,
    // so one run can report several faults. The result is -1 when no single page holds the
    // picture.
    int found = -1;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list. With no pages
    // the loop is skipped and the picture is reported as being on no page.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {  // the closing repeat aside
        // One pixel of the fill colour is enough for a page to count, so a picture split between
        // two pages is found twice and fails below.
        if (BoundsOf(pages[i], [](QRgb c) { return c == kFill; }).isEmpty()) continue;
        if (found >= 0) {
            QTest::qFail(qPrintable(QString("the picture is on pages %1 and %2").arg(found).arg(i)), __FILE__,
                         __LINE__);
            return -1;
        }
        found = int(i);
    }
    if (found < 0) {
        QTest::qFail("the picture is on no page", __FILE__, __LINE__);
        return -1;
    }
    const QImage& page = pages[size_t(found)];
    const QRect bounds = BoundsOf(page, PictureColour);
    const QString where = QString("page %1, picture at %2,%3 %4x%5 in area %6,%7 %8x%9")
                              .arg(found)
                              .arg(bounds.x())
                              .arg(bounds.y())
                              .arg(bounds.width())
                              .arg(bounds.height())
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height());
    if (!area.contains(bounds)) QTest::qFail(qPrintable(where + ": outside the text area"), __FILE__, __LINE__);
    // A book's page keeps two rows clear at its top.
    if (book && !BoundsOf(page, Inked).isEmpty() && BoundsOf(page, Inked).top() < area.top() + 2)
        QTest::qFail(qPrintable(where + ": ink in the text area's top two rows"), __FILE__, __LINE__);
    // Its frame on all four sides: nothing of it cut off.
    const QPoint middle = bounds.center();
    // The middle of each outer edge must be frame. If the bottom were cut off, the lowest row left
    // would show the fill there instead. The alpha bits are set before comparing, so only the
    // colour counts.
    for (QPoint edge : {QPoint(middle.x(), bounds.top()), QPoint(middle.x(), bounds.bottom()),
                        QPoint(bounds.left(), middle.y()), QPoint(bounds.right(), middle.y())})
        if ((page.pixel(edge) | 0xFF000000) != kFrame)
            QTest::qFail(qPrintable(where + ": a side is cut"), __FILE__, __LINE__);
    // The cast keeps this from being an integer division, which would make 2000 x 300 an aspect of
    // 6 instead of 6.67.
    const double aspect = double(natural.width()) / natural.height();
    const double shown = double(bounds.width()) / bounds.height();
    // The tolerance grows as the shorter side shrinks, since rounding to whole pixels then shifts
    // the aspect more. 2000 x 300 shown at 232 x 35 has 6.63 against 6.67, and 0.02 + 2/35 of 6.67
    // allows about 0.51.
    if (std::abs(shown - aspect) > aspect * (0.02 + 2.0 / std::min(bounds.width(), bounds.height())))
        QTest::qFail(qPrintable(where + QString(": aspect %1 for %2").arg(shown).arg(aspect)), __FILE__, __LINE__);
    const QSize room = area.size() - QSize(8, 8);  // less the document's margins
    // Height has four rows less to fit in than the room has. For a text area of 240 x 320 the room
    // is 232 x 312, and a picture fits up to 232 x 308. One of 309 to 312 rows counts as not
    // fitting, yet passes the 95% check below even at its own size.
    const bool fits = natural.width() <= room.width() && natural.height() <= room.height() - 4;
    if (!fullPage && fits && bounds.size() != natural)
        QTest::qFail(qPrintable(where + ": not its own size"), __FILE__, __LINE__);
    // Fails only when both sides fall short, as a picture that keeps its aspect can usually fill
    // just one. In a room of 232 x 312, 2000 x 300 passes by its width of 232 although it is only
    // about 35 high.
    if ((fullPage || !fits) && bounds.width() < room.width() * 0.95 && bounds.height() < room.height() * 0.95)
        QTest::qFail(qPrintable(where + ": does not fill the room"), __FILE__, __LINE__);
    if (fullPage) {
        // Alone on its page, in the middle of it.
        if (!BoundsOf(page, [](QRgb c) { return Dark(c) && !PictureColour(c); }).isEmpty())
            QTest::qFail(qPrintable(where + ": text beside a full-page picture"), __FILE__, __LINE__);
        // Compares the gap on the left with the gap on the right. One pixel of difference is
        // allowed because an odd remainder cannot be halved: 7 spare columns split into 3 and 4.
        if (std::abs((bounds.left() - area.left()) - (area.right() - bounds.right())) > 1)
            QTest::qFail(qPrintable(where + ": not centred"), __FILE__, __LINE__);
    }
    return found;
}

// An EPUB of these files, the mimetype first and stored, as the format asks.
QString Epub(const std::vector<std::pair<QString, QByteArray>>& files) {
    const QString path = TemporaryFile("book.epub", {});
    int error = 0;
    // ZIP_TRUNCATE drops whatever the path already holds, so the archive starts with no entries. A
    // failure here or at closing gives an empty path, which the caller has to check before
    // reading.
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_TRUNCATE | ZIP_CREATE, &error);
    if (archive == nullptr) return {};
    std::vector<QByteArray> kept;  // libzip reads the buffers when it closes
    kept.reserve(files.size() + 1);
    auto add = [&](const QString& name, const QByteArray& bytes) {
        // The argument may be a temporary, as the mimetype's is, and gone once this call returns.
        // The entry in kept holds on to its bytes until the archive is closed.
        kept.push_back(bytes);
        // The final 0 tells libzip not to free the buffer, which belongs to kept.
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        if (name == "mimetype") zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    add("mimetype", "application/epub+zip");
    for (const auto& [name, bytes] : files) add(name, bytes);
    return zip_close(archive) == 0 ? path : QString();
}

// The body goes in unescaped, so it must be well-formed XHTML by itself, with tags such as img
// closed.
QByteArray Chapter(const QString& body) {
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<title>c</title></head><body>" +
            body + "</body></html>")
        .toUtf8();
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data fills a table. The names and types in QFETCH must match those in addColumn.
class PictureTests : public QObject {
    Q_OBJECT

private slots:
    void fitsWhole_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("before");  // paragraphs before the picture's
        QTest::newRow("cover 1200x1600") << QSize(1200, 1600) << QSize(240, 320) << 0 << 100 << 2;
        QTest::newRow("wide 2000x300") << QSize(2000, 300) << QSize(240, 320) << 0 << 100 << 2;
        QTest::newRow("map 1137x1454") << QSize(1137, 1454) << QSize(240, 320) << 0 << 100 << 3;
        // Here the height is the limit: the room is 218 x 210 if the text area is the whole page,
        // so the picture comes out about 147 x 210.
        QTest::newRow("cover 500x714 on 226x218") << QSize(500, 714) << QSize(226, 218) << 0 << 100 << 1;
        QTest::newRow("tall 300x2000") << QSize(300, 2000) << QSize(240, 320) << 0 << 100 << 0;
        QTest::newRow("small 100x80 keeps its size") << QSize(100, 80) << QSize(240, 320) << 0 << 100 << 2;
        // Exactly on the limit: 240 less the 8 of the document's margins is 232, so the picture
        // must keep its own size and not be scaled.
        QTest::newRow("just the room's width") << QSize(232, 100) << QSize(240, 320) << 0 << 100 << 2;
        QTest::newRow("after a nearly full page") << QSize(200, 150) << QSize(240, 320) << 0 << 100 << 5;
        QTest::newRow("eink6, margin 20") << QSize(1200, 1600) << QSize(600, 800) << 20 << 100 << 4;
        QTest::newRow("spacing 150") << QSize(1137, 1454) << QSize(240, 320) << 0 << 150 << 2;
        QTest::newRow("margin 30") << QSize(640, 480) << QSize(240, 320) << 30 << 100 << 2;
    }
    void fitsWhole() {
        QFETCH(QSize, natural);
        QFETCH(QSize, page);
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(int, before);
        PageOptions options;
        options.Margin = margin;
        options.Spacing = spacing;
        PageEngine engine(WithPicture(natural, false, before, 6), LookWith(options), page);
        const std::vector<QImage> pages = WrittenPages(engine);
        // The area comes from the engine, so the margin of the row is already taken into account.
        // The returned page is not needed here.
        CheckPicture(pages, engine.TextArea(), natural, false);
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
        // The caller's picture keeps the size it had: the fitting is the engine's copy's.
    }

    void fullPagePicture_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("page");
        // Its own size would fit, but a full-page picture must still grow to at least 95% of the
        // room on one side: 60 x 80 becomes about 232 x 309.
        QTest::newRow("small 60x80, scaled up") << QSize(60, 80) << QSize(240, 320);
        QTest::newRow("cover 1200x1600") << QSize(1200, 1600) << QSize(240, 320);
        QTest::newRow("wide 2000x300") << QSize(2000, 300) << QSize(240, 320);
        QTest::newRow("drawn page 600x800 on 226x218") << QSize(600, 800) << QSize(226, 218);
        QTest::newRow("eink6") << QSize(1000, 1500) << QSize(600, 800);
    }
    void fullPagePicture() {
        QFETCH(QSize, natural);
        QFETCH(QSize, page);
        PageEngine engine(WithPicture(natural, true, 2, 4), LookWith(), page);
        const std::vector<QImage> pages = WrittenPages(engine);
        const int at = CheckPicture(pages, engine.TextArea(), natural, true);
        // The words around it are on the pages before and after it.
        QVERIFY(at > 0);
        // The last image is the closing repeat, so a real page after the picture needs two more
        // images. With the picture on page 1 there must be at least four: text, picture, text,
        // repeat.
        QVERIFY(size_t(at) + 2 < pages.size());
        QVERIFY(!BoundsOf(pages[size_t(at) - 1], Dark).isEmpty());
        QVERIFY(!BoundsOf(pages[size_t(at) + 1], Dark).isEmpty());
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }

    // The document the caller holds is not touched: the editor keeps its
    // picture at the size it shows.
    void callersDocumentKeepsItsPictures() {
        auto document = WithPicture(QSize(1200, 1600), true, 1, 1);
        const QString html = document->toHtml();
        PageEngine engine(*document, LookWith(), QSize(240, 320));
        // Text, picture and text need three pages, which shows that the engine did lay the picture
        // out before the comparison below.
        QVERIFY(engine.PageCount() >= 3);
        // The HTML carries the width and height set on an image, so a fitted size written back
        // into this document would show up as a difference.
        QCOMPARE(document->toHtml(), html);
    }

    void throughTheReaders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("natural");
        const QSize rtf(1400, 1000), fb2(2000, 300), html(1137, 1454), md(1200, 1600);
        const QByteArray hex = Png(Picture(rtf)).toHex();
        // The goal sizes are in twips, 15 to a pixel at 96 dpi: 1400 x 15 = 21000 and 1000 x 15 =
        // 15000. The space after the last number ends the control word; without it the leading hex
        // digits would be read as part of the number.
        QTest::newRow("RTF \\pict") << "picture.rtf"
                                    << QByteArray(
                                           "{\\rtf1\\ansi Text before the picture.\\par "
                                           "{\\pict\\pngblip\\picw1400\\pich1000\\picwgoal21000\\pichgoal15000 ") +
                                           hex + "}\\par Text after it.\\par}"
                                    << rtf;
        QTest::newRow("FB2 binary")
            << "picture.fb2"
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                   "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>Pictures"
                   "</book-title></title-info></description><body><section><p>Text before.</p>"
                   "<image l:href=\"#wide\"/><p>Text after.</p></section></body>"
                   "<binary id=\"wide\" content-type=\"image/png\">") +
                   Png(Picture(fb2)).toBase64() + "</binary></FictionBook>"
            << fb2;
        // The picture is written first and its folder taken for the book's path, so that the
        // relative src finds it. The absolute name tells the test slot where to write the book.
        const QString folder = QFileInfo(TemporaryFile("map.png", Png(Picture(html)))).absolutePath();
        QTest::newRow("HTML img") << folder + "/book.html"
                                  << QByteArray(
                                         "<!DOCTYPE html><html><body><p>Text before.</p>"
                                         "<p><img src=\"map.png\"></p><p>Text after.</p></body></html>")
                                  << html;
        const QString mdFolder = QFileInfo(TemporaryFile("cover.png", Png(Picture(md)))).absolutePath();
        QTest::newRow("Markdown image") << mdFolder + "/book.md"
                                        << QByteArray("# Title\n\nText before.\n\n![cover](cover.png)\n\nText after.\n")
                                        << md;
    }
    void throughTheReaders() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, natural);
        QString path = name;
        if (QFileInfo(name).isRelative())
            path = TemporaryFile(name, bytes);
        else {
            // The file object lives only inside this branch, so the data is flushed and the file
            // closed before Read opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        PageEngine engine(Read(path), LookWith(), QSize(240, 320));
        const std::vector<QImage> pages = WrittenPages(engine);
        // The check for two clear rows at the top applies only if the reader marked the document
        // as a book.
        CheckPicture(pages, engine.TextArea(), natural, false, marks::IsBook(engine.Document()));
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }

    // A book as the readers get it: an EPUB with a 1200 x 1600 cover, a wide
    // table and 120-character <pre> lines, in three spine documents.
    void epubBook() {
        QString table = "<table border=\"1\"><tr>";
        for (int c = 0; c < 10; ++c) table += QString("<th>Column %1</th>").arg(c);
        table += "</tr>";
        for (int r = 0; r < 6; ++r) {
            table += "<tr>";
            for (int c = 0; c < 10; ++c) table += QString("<td>cell %1.%2 value</td>").arg(r).arg(c);
            table += "</tr>";
        }
        table += "</table>";
        // Each line is three digits and a space, then 23 times five characters: 4 + 115 = 119, or
        // 120 with the line break.
        QString pre;
        for (int i = 0; i < 10; ++i)
            pre += QString("%1 ").arg(i, 3, 10, QChar('0')) + QString("code ").repeated(23) + "\n";
        // The spine sets the reading order: the cover's page, the table, the code, then the
        // closing chapter. Each idref must match a manifest id, and each href an entry name in the
        // archive.
        const QByteArray opf =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
            "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Book"
            "</dc:title><dc:identifier id=\"id\">x</dc:identifier><dc:language>en</dc:language></metadata>"
            "<manifest><item id=\"cover\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>"
            "<item id=\"c0\" href=\"c0.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c3\" href=\"c3.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
            "<spine><itemref idref=\"c0\"/><itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"
            "</spine></package>";
        const QSize cover(1200, 1600);
        const QString path = Epub({
            {"META-INF/container.xml",
             "<?xml version=\"1.0\"?><container version=\"1.0\" "
             "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
             "full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
            {"content.opf", opf},
            {"cover.png", Png(Picture(cover))},
            {"c0.xhtml", Chapter("<p><img src=\"cover.png\" alt=\"cover\"/></p>")},
            {"c1.xhtml", Chapter("<h1>Chapter One</h1><p>Some text before the table.</p>" + table)},
            {"c2.xhtml", Chapter("<h1>Chapter Two</h1><pre>" + pre + "</pre><p>Text after the code.</p>")},
            {"c3.xhtml", Chapter("<h1>Chapter Three</h1><p>The end of the book.</p>")},
        });
        QVERIFY(!path.isEmpty());
        PageEngine engine(Read(path), LookWith(), QSize(240, 320));
        const std::vector<QImage> pages = WrittenPages(engine);
        // The cover is not passed as full-page, so the checks for being alone and centred are
        // skipped. It is larger than the room, though, so it must still fill it one way.
        CheckPicture(pages, engine.TextArea(), cover, false, marks::IsBook(engine.Document()));
        // No ink may reach columns 238 and 239, the last two of the 240, on any page. This catches
        // a table or code line that runs off the right side, which the picture check would not
        // notice.
        for (size_t i = 0; i < pages.size(); ++i)
            QVERIFY2(BoundsOf(pages[i], Inked).right() < 238, qPrintable(QString("page %1").arg(i)));
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }
};

PAGE_TESTS(PictureTests)

#include "test_pictures.moc"
