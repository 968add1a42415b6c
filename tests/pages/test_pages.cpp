// The page engine and the page files, without a window: every line of a
// text on exactly one page (or sliced across pages when taller than one),
// pages of exactly the page size, files written whole and decodable by giflib.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <thread>

#include "PageTests.h"
#include "TestSupport.h"
#include "documents/Documents.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"

namespace {

// The reserve takes the whole result's size at once, so the rows of up to 200 KB are built without
// the string growing again and again. A count of zero gives an empty string.
QString Repeat(const QString& piece, int times) {
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// No newline follows the last line, so the count is also the number of text blocks. The numbers
// make each line different, which is what lets the conversion test demand that neighbouring pages
// have different bytes.
QString NumberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QString("Line %1: the quick brown fox").arg(i);
    return lines.join('\n');
}

// The document as batch mode makes it: the editor's default font, then the
// text read as a file would be (RTF when it looks like RTF).
std::unique_ptr<QTextDocument> DocumentOf(const QByteArray& bytes, PageLook& look) {
    // The folder and the file in it go when this function returns, so the document must be loaded
    // in full by then.
    QTemporaryDir dir;
    const QString path = dir.filePath("text");
    QFile file(path);
    // QVERIFY leaves its function by a plain return, which a function with a result cannot use, so
    // a failure here is thrown.
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the text");
    file.write(bytes);
    file.close();
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(look.DefaultFont);
    // The loader gives a background only for some texts. When it does, the caller's own look is
    // changed through the reference, and the tests read the colour back from it to tell ink from
    // background.
    if (const auto background = app::LoadDocument(*document, path)) look.Background = *background;
    return document;
}

// A small file, "old", in the folder.
bool MakeFile(const QTemporaryDir& dir, const QString& name) {
    // Opening for writing only empties a file that is already there, so the content is exactly the
    // three bytes of "old". A later test reads them back to see that a file was not overwritten.
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write("old") == 3;
}

// The top and bottom are in document coordinates and the position counts characters from the start
// of the document, so a line can be held directly against a page's Top and its range of positions.
struct Line {
    qreal top, bottom;
    int position;
};

// Every line of the laid-out document, read from the layout independently of
// the engine's own walk.
std::vector<Line> LinesOf(const QTextDocument& document) {
    std::vector<Line> lines;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A line's y and text start count from its own block, so the block's top and position are
        // added. In a block at top 100 and position 50, a line at y 14, 14 high, starting at
        // character 20, becomes 114 to 128 at position 70.
        const qreal top = layout->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines.push_back({top + line.y(), top + line.y() + line.height(), block.position() + line.textStart()});
        }
    }
    return lines;
}

// Only red, green and blue are compared. The mask drops the top byte, so 0xffffffcc and 0x00ffffcc
// count as the same colour whatever the image's alpha.
bool RowIs(const QImage& image, int y, QRgb colour) {
    for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff)) return false;
    return true;
}

// One pixel off the background is enough, so a faint smoothed edge of a glyph counts as ink. The
// search stops at the first such row.
bool HasInk(const QImage& image, QRgb background) {
    for (int y = 0; y < image.height(); ++y)
        if (!RowIs(image, y, background)) return true;
    return false;
}

// A file that cannot be opened gives an empty vector, not an error. Callers compare with bytes
// they expect, so a missing file shows up as a failed comparison.
std::vector<uint8_t> ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot it is named after. The test then runs once per row and takes its values with
// QFETCH, by column name and type, so the two must agree.
class PageTests : public QObject {
    Q_OBJECT

private slots:
    void everyLineOnExactlyOnePage_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("everyPageInked");  // no page may be blank
        const QByteArray numbered = NumberedLines(45).toUtf8();
        QTest::newRow("repeated lines") << (Repeat("same line\n", 400) + "the last line differs").toUtf8() << 240 << 320
                                        << true;
        // The 201 newlines in a row leave a stretch of empty lines longer than a page, so a page
        // with nothing on it is right here and ink is not asked for.
        QTest::newRow("blank stretch") << (QString("text\n") + Repeat("\n", 200) + "END").toUtf8() << 240 << 320
                                       << false;
        QTest::newRow("16 KB unbroken token") << Repeat("x", 16384).toUtf8() << 240 << 320 << true;
        QTest::newRow("200 KB of words") << Repeat("word ", 40960).toUtf8() << 240 << 320 << true;
        // RTF gives font sizes in half points, so fs2000 asks for 1000 points, far more than the
        // 320 pixels of the page. The ordinary line after it checks that paging picks up again
        // once the tall line ends.
        QTest::newRow("tall line") << QByteArray("{\\rtf1\\ansi {\\fs2000 Xy}\\par after the tall line\\par}") << 240
                                   << 320 << false;
        QTest::newRow("240 x 10") << numbered << 240 << 10 << false;
        QTest::newRow("240 x 30") << numbered << 240 << 30 << false;
        // The smallest page there is: lines of text are taller than one pixel, so they have to be
        // sliced, and many slices hold background only.
        QTest::newRow("1 x 1") << QByteArray("ab\ncd") << 1 << 1 << false;
        QTest::newRow("226 x 218") << numbered << 226 << 218 << true;
        QTest::newRow("one short line") << QByteArray("One short page.") << 240 << 320 << true;
        QTest::newRow("empty text") << QByteArray() << 240 << 320 << false;
        QTest::newRow("page larger than a screen") << numbered << 2000 << 1500 << true;
    }
    void everyLineOnExactlyOnePage() {
        QFETCH(QByteArray, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, everyPageInked);
        PageLook look = PageLook::Editor();
        PageEngine engine(DocumentOf(text, look), look, QSize(width, height));
        const std::vector<PageSpan>& pages = engine.Pages();
        QVERIFY(!pages.empty());

        // The pages' text ranges follow one another and cover the whole text.
        QCOMPARE(pages.front().FirstPosition, 0);
        // A page starts at the position where the one before ends, so no character is missed or
        // given twice. The tops must rise strictly even where a page only carries on a tall line,
        // or two pages would show the same band.
        for (size_t i = 0; i + 1 < pages.size(); ++i) {
            QCOMPARE(pages[i + 1].FirstPosition, pages[i].EndPosition);
            QVERIFY(pages[i + 1].Top > pages[i].Top);
        }
        // QTextDocument counts the closing paragraph separator as a character, so the last text
        // position is one less. For an empty text the count is 1 and the last page must end at 0.
        QCOMPARE(pages.back().EndPosition, engine.Document().characterCount() - 1);

        // Each line lies whole inside the drawn band of the page its start is
        // on; a line taller than the page starts a page and the following
        // pages carry it on, slice after slice, with no row lost or repeated.
        size_t page = 0;
        // The lines come in rising position, so the page index only moves forward. It stops at the
        // last page even when that page's range is empty, as with an empty text.
        for (const Line& line : LinesOf(engine.Document())) {
            while (page + 1 < pages.size() && pages[page].EndPosition <= line.position) ++page;
            const PageSpan& p = pages[page];
            const QString where = QString("line at %1 on page %2").arg(line.position).arg(page);
            // The maximum lets a page with an empty range hold the line at its first position. For
            // an empty text the range is 0 to 0 and the line is at 0: 0 is not below 0, but it is
            // below the 1 used here.
            QVERIFY2(line.position >= p.FirstPosition && line.position < std::max(p.EndPosition, p.FirstPosition + 1),
                     qPrintable(where));
            QVERIFY2(line.top >= p.Top, qPrintable(where));
            if (line.bottom - line.top <= height) {
                // Line heights can be fractions while a page's height is whole pixels, so less
                // than one pixel of overhang is allowed. On a page with top 0 and height 318 a
                // line may end at 318.6, but not at 319.
                QVERIFY2(line.bottom <= p.Top + p.Height + 0.999, qPrintable(where + " is cut"));
                continue;
            }
            // A separate index walks the slices, so the next line's search still starts from the
            // page where the tall line began.
            size_t slice = page;
            // For a line from 0 to 1000 on pages of 320, the slices at 0, 320 and 640 end short of
            // it and must each be full and followed directly by a continuing page. The walk ends
            // on the one at 960 if that is at least 40 high.
            while (pages[slice].Top + pages[slice].Height + 0.999 < line.bottom) {
                QVERIFY2(slice + 1 < pages.size(), qPrintable(where + ": slices missing"));
                QCOMPARE(pages[slice].Height, height);
                QVERIFY(pages[slice + 1].ContinuesLine);
                QCOMPARE(pages[slice + 1].Top, pages[slice].Top + height);
                ++slice;
            }
        }

        // Exactly the page size; nothing drawn below a page's band.
        const QRgb background = look.Background.rgb();
        for (int i = 0; i < engine.PageCount(); ++i) {
            const QImage& image = engine.Render(i);
            QCOMPARE(image.size(), QSize(width, height));
            // A line that does not fit whole moves to the next page, so its upper part must not
            // show below the band. These rows have to be pure background, or that part would be
            // seen on both pages.
            for (int y = engine.Page(i).Height; y < height; ++y)
                QVERIFY2(RowIs(image, y, background), qPrintable(QString("page %1 row %2").arg(i).arg(y)));
            if (everyPageInked) QVERIFY2(HasInk(image, background), qPrintable(QString("page %1 blank").arg(i)));
        }
    }

    void tallLineIsDrawnOnItsSlices() {
        PageLook look = PageLook::Editor();
        PageEngine engine(DocumentOf("{\\rtf1\\ansi {\\fs2000 X}\\par}", look), look, QSize(240, 320));
        // Three pages of 320 hold 960 pixels, so a fourth shows that the line goes on over several
        // pages.
        QVERIFY(engine.PageCount() >= 4);
        int inked = 0;
        // HasInk's true and false add up as 1 and 0. Not every slice needs ink, since the space
        // above and below the glyph can fill some, but ink on one page alone would mean the glyph
        // was not carried over.
        for (int i = 0; i < engine.PageCount(); ++i) inked += HasInk(engine.Render(i), look.Background.rgb());
        QVERIFY2(inked >= 2, qPrintable(QString::number(inked)));
    }

    // A run too long to wrap at a word boundary is wrapped at characters,
    // keeping its text and its formatting.
    void longUnbrokenRunKeepsTextAndFormat() {
        PageLook look = PageLook::Editor();
        const QByteArray token(5000, 'x');
        auto document = DocumentOf("{\\rtf1\\ansi before {\\b " + token + "} after\\par}", look);
        // The text is taken before the document is moved into the engine, as the pointer is empty
        // afterwards.
        const QString original = document->toPlainText();
        PageEngine engine(std::move(document), look, QSize(240, 320));
        QString text = engine.Document().toPlainText();
        // Zero-width spaces are the one difference allowed: they give the layout places to break
        // inside the run and do not show. With them taken out, the text must be what it was.
        QCOMPARE(text.remove(QChar(0x200B)), original);
        // A cursor can only be made on a document that is not const. It is used here just to read
        // a format and changes nothing.
        QTextCursor cursor(const_cast<QTextDocument*>(&engine.Document()));
        // Only 7 characters stand before the bold token and 6 after it, against 5000 inside, so
        // the middle of the document falls within the token however many break characters were
        // added.
        cursor.setPosition(engine.Document().characterCount() / 2);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        // The token fills its lines: each but the first and the last is
        // within one character of the text width.
        const QTextLayout* layout = engine.Document().begin().layout();
        // The text length also counts zero-width spaces, so with one beside each x the average is
        // half an x and is doubled. For 20 x of 8 pixels and 20 such spaces: 160 / 40 * 2 = 8.
        const qreal xWidth = layout->lineAt(1).naturalTextWidth() / layout->lineAt(1).textLength() * 2;
        for (int i = 1; i + 1 < layout->lineCount(); ++i)
            QVERIFY2(layout->lineAt(i).naturalTextWidth() > 240 - 8 - xWidth,
                     qPrintable(QString("line %1: %2").arg(i).arg(layout->lineAt(i).naturalTextWidth())));
    }

    void pageBreaksStartNewPages() {
        PageLook look = PageLook::Editor();
        auto document = DocumentOf("one\ntwo\nthree\nfour", look);
        QTextBlockFormat before;
        before.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Merging sets the page break alone and leaves the block's other formatting as it was
        // loaded. Blocks count from 0, so this is "two", and the block after which the other break
        // falls is "three".
        QTextCursor(document->findBlockByNumber(1)).mergeBlockFormat(before);
        QTextBlockFormat after;
        after.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
        QTextCursor(document->findBlockByNumber(2)).mergeBlockFormat(after);
        PageEngine engine(std::move(document), look, QSize(240, 320));
        // The break before "two" and the one after "three" give the pages "one", "two" with
        // "three", and "four". All four lines would fit on a single page, so the breaks alone make
        // the three.
        QCOMPARE(engine.PageCount(), 3);
        const QTextDocument& d = engine.Document();
        QCOMPARE(engine.Page(1).FirstPosition, d.findBlockByNumber(1).position());
        QCOMPARE(engine.Page(2).FirstPosition, d.findBlockByNumber(3).position());
    }

    // The window hands the engine a copy of the editor's document, batch mode
    // the document it loaded: the same pixels either way, and the desktop's
    // selection, caret or later edits reach neither.
    void copiedDocumentGivesTheSamePixels() {
        PageLook look = PageLook::Editor();
        const QByteArray text = NumberedLines(60).toUtf8();
        auto original = DocumentOf(text, look);
        PageEngine copy(*original, look, QSize(240, 320));
        // The text goes in at the very start, so if the engine still shared the original, every
        // later line would shift and the pixels would differ from those of the freshly loaded
        // document.
        QTextCursor(original.get()).insertText("Typed after the snapshot. ");
        PageEngine own(DocumentOf(text, look), look, QSize(240, 320));
        QCOMPARE(copy.PageCount(), own.PageCount());
        for (int i = 0; i < own.PageCount(); ++i) {
            // The deep copy gives this image pixels of its own, which nothing the engine draws
            // later can change.
            const QImage a = copy.Render(i).copy();
            QVERIFY2(a == own.Render(i), qPrintable(QString("page %1").arg(i)));
        }
    }

    void conversionWritesEveryPageAndTheClosingRepeat() {
        QTemporaryDir dir;
        ConversionRequest request;
        request.SaveFolder = dir.path().toStdString();
        request.SeriesName = "book";
        request.FirstPageNumber = 1700;
        PageLook look = PageLook::Editor();
        look.Background = QColor(255, 255, 204);
        PageEngine engine(DocumentOf(NumberedLines(40).toUtf8(), look), look, QSize(226, 218));
        PageConversion conversion(engine, request);
        // The last page is written a second time as the closing page, so there is one file more
        // than there are pages.
        QCOMPARE(conversion.FileCount(), engine.PageCount() + 1);
        std::vector<QImage> shown;
        while (!conversion.Done()) {
            conversion.WriteNext();
            // Each page is kept as it was when its file was written, to be compared with the
            // decoded file later. The deep copy is needed because the conversion moves on to other
            // pages.
            shown.push_back(conversion.LastPage().copy());
        }
        // The page number names the next file to write, so at the end it stands one past the last.
        // With 4 files from 1700 the last is 1703 and the number is 1704.
        QCOMPARE(conversion.PageNumber(), 1700 + conversion.FileCount());
        QCOMPARE(QDir(dir.path()).entryList({"*.gif"}, QDir::Files).size(), conversion.FileCount());
        // no temporary file; the lock's goes with the conversion
        QCOMPARE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList{".book.lock"});
        std::vector<uint8_t> previous;
        for (int i = 0; i < conversion.FileCount(); ++i) {
            const std::vector<uint8_t> bytes = ReadBytes(dir.filePath(QString("book%1.gif").arg(1700 + i)));
            const auto decoded = testing_support::DecodeWithGiflib(bytes);
            QCOMPARE(decoded.width, 226);
            QCOMPARE(decoded.height, 218);
            const auto& frame = decoded.frames.at(0);
            // Every pixel is the page's colour on the 216-colour cube, whose
            // levels are (component + 3) / 51.
            const QImage& page = shown[size_t(i)];
            // Whole-number division picks the level and 51 turns it back into a component. 200
            // gives 203 / 51 = 3, so 153, while 201 gives 204 / 51 = 4, so 204. The background
            // 255, 255, 204 stays as it is.
            auto cube = [](int c) { return (c + 3) / 51 * 51; };
            for (int y = 0; y < 218; ++y)
                for (int x = 0; x < 226; ++x) {
                    // The frame's pixels are palette indices and its colours lie in one flat row
                    // of red, green, blue, so the index is multiplied by three: entry 7 is at 21,
                    // 22 and 23.
                    const size_t index = frame.pixels[size_t(y * 226 + x)] * 3u;
                    const QRgb want = page.pixel(x, y);
                    if (frame.colors[index] != cube(qRed(want)) || frame.colors[index + 1] != cube(qGreen(want)) ||
                        frame.colors[index + 2] != cube(qBlue(want)))
                        QFAIL(qPrintable(QString("page %1 pixel %2,%3").arg(i).arg(x).arg(y)));
                }
            // With 4 files, the one at index 3 must equal the one at index 2 byte for byte, while
            // those at 1 and 2 must each differ from the one before. The first file has nothing to
            // be compared with.
            if (i + 1 == conversion.FileCount()) QVERIFY(bytes == previous);  // the closing repeat
            if (i > 0 && i + 1 < conversion.FileCount()) QVERIFY(bytes != previous);
            previous = bytes;
        }
    }

    void seriesNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "book" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("Cyrillic") << QString::fromUtf8("книга") << true;
        QTest::newRow("dots inside") << "a..b" << true;
        QTest::newRow("slash") << "sub/dir" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("escape upwards") << "../../escaped" << false;
        QTest::newRow("newline") << "two\nlines" << false;
        QTest::newRow("tab") << "a\tb" << false;
        // The NUL is joined in as a QChar, because a plain string literal would end at it and
        // leave only "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("DEL") << QString("a") + QChar(0x7f) << false;
        // In UTF-8 this character is the two bytes C2 85, both above the ASCII controls, so a
        // check for bytes below 0x20 would not find it.
        QTest::newRow("C1 control") << QString("a") + QChar(0x85) << false;
    }
    void seriesNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const QByteArray utf8 = name.toUtf8();
        try {
            // The length is passed along so that a NUL stays inside the name. Built from the
            // pointer alone, "a", NUL, "b" would become "a", which is a good name, and the row
            // would test nothing.
            CheckSeriesName(std::string(utf8.constData(), size_t(utf8.size())));
            QVERIFY(accepted);
        } catch (const std::exception& e) {
            QVERIFY2(!accepted, e.what());
            const std::string message = e.what();
            QVERIFY(message.find("cannot be used") != std::string::npos);
            // The refused name may hold control characters, and none may reach the message as they
            // are. The cast matters where char is signed: the bytes of non-ASCII text would be
            // negative there and count as below 0x20.
            for (char c : message) QVERIFY2(static_cast<unsigned char>(c) >= 0x20, "a raw control character");
        }
    }

    void pageSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1 x 1") << 1 << 1 << true;
        // This is 268,431,360 pixels, just under the limit of 268,435,456, which 16384 x 16384
        // meets exactly. One row more, 65535 x 4097, makes 268,496,895 and is refused.
        QTest::newRow("65535 x 4096") << 65535 << 4096 << true;
        QTest::newRow("16384 x 16384") << 16384 << 16384 << true;
        QTest::newRow("0 x 320") << 0 << 320 << false;
        QTest::newRow("240 x -1") << 240 << -1 << false;
        // The area is tiny here, so only the limit on a side can refuse it. 20000 x 20000 is the
        // opposite case: both sides are in range, but the area is 400,000,000.
        QTest::newRow("65536 x 1") << 65536 << 1 << false;
        QTest::newRow("65535 x 4097") << 65535 << 4097 << false;
        QTest::newRow("20000 x 20000") << 20000 << 20000 << false;
    }
    void pageSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        try {
            CheckPageSize(width, height);
            QVERIFY(accepted);
        } catch (const std::exception& e) {
            QVERIFY2(!accepted, e.what());
            // The message states both limits whichever one was broken, so these checks hold for
            // each refused row.
            QVERIFY(std::string(e.what()).find("from 1 to 65535") != std::string::npos);
            QVERIFY(std::string(e.what()).find("268,435,456") != std::string::npos);
        }
    }

    void plantedLinkIsReplacedNotFollowed() {
        QTemporaryDir dir;
        const QString victim = dir.filePath("victim.txt"), page = dir.filePath("book1600.gif");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        // The first argument is the target and the second the link's name. Opening the page's path
        // and writing in place would go through the link and overwrite victim.txt.
        QVERIFY(QFile::link(victim, page));
        WritePageFile(page.toStdString(), {'G', 'I', 'F'});
        QVERIFY(!QFileInfo(page).isSymLink());
        QCOMPARE(ReadBytes(page), (std::vector<uint8_t>{'G', 'I', 'F'}));
        QCOMPARE(ReadBytes(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    }

    void failedWriteNamesTheFileAndLeavesNothing() {
        QTemporaryDir dir;
        // The folder "missing" is never made, so the write must fail. The error has to carry the
        // full path as well as the system's reason.
        const std::string page = dir.filePath("missing/book1600.gif").toStdString();
        try {
            WritePageFile(page, {1, 2, 3});
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(std::string(e.what()).find(page) != std::string::npos, e.what());
            QVERIFY2(std::string(e.what()).find("No such file or directory") != std::string::npos, e.what());
        }
    }

    void fullDiskKeepsEveryPageWhole() {
        if (::geteuid() != 0) QSKIP("mounting a small tmpfs needs root");
        QTemporaryDir dir;
        const QByteArray mountPoint = dir.path().toLocal8Bit();
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=48k") != 0)
            QSKIP(qPrintable(QString("cannot mount a tmpfs: ") + std::strerror(errno)));
        // Locals are destroyed in reverse order. The engine and the conversion, with its lock
        // file, go first, then this unmounts the file system when nothing on it is open, and last
        // the temporary folder removes its own directory.
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount(path.constData()); }
        } unmount{mountPoint};
        ConversionRequest request;
        request.SaveFolder = dir.path().toStdString();
        request.SeriesName = "full";
        PageLook look = PageLook::Editor();
        // These 100,000 characters make far more pages than 48 KB can hold, so the disk fills
        // partway through the series.
        PageEngine engine(DocumentOf(Repeat("word ", 20000).toUtf8(), look), look, QSize(240, 320));
        PageConversion conversion(engine, request);
        std::string error;
        try {
            while (!conversion.Done()) conversion.WriteNext();
        } catch (const std::exception& e) {
            error = e.what();
        }
        // If the conversion ended without an error the string would be empty and this check would
        // fail, so a disk that never filled cannot pass.
        QVERIFY2(error.find("No space left on device") != std::string::npos, error.c_str());
        // The page number does not advance past a page that failed, so it still names the file the
        // error must speak of.
        QVERIFY2(error.find(PageFilePath(request, conversion.PageNumber())) != std::string::npos, error.c_str());
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.filter(QRegularExpression("^\\.full.*gif\\.")).size(), 0);  // the temporary file is gone
        // With no temporary file left, the names holding ".gif" are finished pages only, and there
        // must be as many as the conversion counted as written. Decoding each then shows that none
        // was cut short.
        QCOMPARE(names.filter(".gif").size(), conversion.Written());
        for (const QString& name : names.filter(".gif"))
            QCOMPARE(testing_support::DecodeWithGiflib(ReadBytes(dir.filePath(name))).width, 240);
    }

    void seriesLockRefusesASecondConversion() {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        SeriesLock first(folder, "book");
        try {
            // Both locks are held in one process, so a lock the system ties to the process, as
            // fcntl record locks are, would let the second one through.
            SeriesLock second(folder, "book");
            QFAIL("a second lock of the same series");
        } catch (const std::exception& e) {
            QVERIFY2(std::string(e.what()).find("Another conversion") != std::string::npos, e.what());
        }
        SeriesLock other(folder, "other");  // another series in the same folder is free
    }

    void seriesLockLeavesNoFile() {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const QString file = dir.filePath(".book.lock");
        {
            SeriesLock lock(folder, "book");
            QVERIFY(QFileInfo::exists(file));
        }
        QVERIFY(!QFileInfo::exists(file));
        // One a killed holder left is taken over, and goes with its new holder.
        QFile left(file);
        // This file has no holder. Its presence alone must not refuse the lock, or a conversion
        // that was killed would block its series for good.
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        { SeriesLock lock(folder, "book"); }
        QVERIFY(!QFileInfo::exists(file));
        // Taken again at once after it was let go, in turn, many times.
        for (int i = 0; i < 100; ++i) SeriesLock lock(folder, "book");
        QVERIFY(!QFileInfo::exists(file));
    }

    // Holders coming and going as fast as they can, each removing the file
    // as it lets go: never two at once, and no file left at the end.
    void seriesLockExcludesUnderChurn() {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        // The threads only count, and the checks are made on the test's own thread once all have
        // ended.
        std::atomic<int> holders{0}, overlaps{0}, taken{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    try {
                        SeriesLock lock(folder, "book");
                        // fetch_add returns the value before the addition. The first holder gets
                        // 0; a second one inside at the same time would get 1 and be counted as an
                        // overlap.
                        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
                        // Yielding while the lock is held gives the other threads a chance to try
                        // for it just then, which makes a failure to exclude more likely to show.
                        std::this_thread::yield();
                        // The count goes down before the lock is let go at the end of the block.
                        // In the other order, the next holder could come in while the count was
                        // still 1 and be taken for an overlap.
                        holders.fetch_sub(1);
                        taken.fetch_add(1);
                    } catch (const std::exception&) {
                        // busy: another holder has it
                    }
                }
            });
        // The threads use this function's locals by reference, so they must all end before the
        // counters are read, the folder is checked or the function returns.
        for (std::thread& thread : threads) thread.join();
        QCOMPARE(overlaps.load(), 0);
        // If every attempt had been refused there would be no overlaps either, so at least one
        // must have succeeded for the first check to mean something.
        QVERIFY(taken.load() > 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(".book.lock")));
    }

    void temporaryNamesTellTheirSeries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("own");
        QTest::newRow("page") << ".m~1600.gif.a1B2c3"
                              << "m" << true;
        QTest::newRow("book") << ".m~cbz.a1B2c3"
                              << "m" << true;
        QTest::newRow("no name") << ".~1600.gif.a1B2c3"
                                 << "" << true;
        QTest::newRow("no name's book") << ".~cbz.a1B2c3"
                                        << "" << true;
        // The name itself may hold a tilde, so the first one cannot be taken as its end. The same
        // file must not count as one of series "a", since "b~1600" is not a number.
        QTest::newRow("tilde in the name") << ".a~b~1600.gif.a1B2c3"
                                           << "a~b" << true;
        QTest::newRow("a longer series' page") << ".m160~1629.gif.a1B2c3"
                                               << "m" << false;
        QTest::newRow("a longer series' book") << ".m1~cbz.a1B2c3"
                                               << "m" << false;
        // Without the tilde, series "m" with page 1601629 and series "m160" with page 1629 would
        // share one name. The tilde marks where the series ends.
        QTest::newRow("a shorter series' page") << ".m~1601629.gif.a1B2c3"
                                                << "m160" << false;
        QTest::newRow("tilde series' page") << ".a~b~1600.gif.a1B2c3"
                                            << "a" << false;
        QTest::newRow("the page file") << "m1600.gif"
                                       << "m" << false;
        QTest::newRow("the atomic file's own") << ".m1600.gif.a1B2c3"
                                               << "m" << false;
        QTest::newRow("the lock") << ".m.lock"
                                  << "m" << false;
        QTest::newRow("no number") << ".m~.gif.a1B2c3"
                                   << "m" << false;
        QTest::newRow("five random") << ".m~1600.gif.a1B2c"
                                     << "m" << false;
        QTest::newRow("seven random") << ".m~1600.gif.a1B2c3d"
                                      << "m" << false;
        QTest::newRow("not random") << ".m~1600.gif.a1B-c3"
                                    << "m" << false;
        QTest::newRow("another kind") << ".m~1600.png.a1B2c3"
                                      << "m" << false;
        // Reading the number with a common integer parser would accept the minus sign, but only
        // digits may stand there.
        QTest::newRow("sign") << ".m~-1600.gif.a1B2c3"
                              << "m" << false;
    }

    void temporaryNamesTellTheirSeries() {
        QFETCH(QString, name);
        QFETCH(QString, series);
        QFETCH(bool, own);
        QCOMPARE(IsTemporaryOf(name.toStdString(), series.toStdString()), own);
        // This ties the check to the functions that make the names: what is recognised must begin
        // as they write it. The number is fixed, so each page row that belongs to its series has
        // to use 1600.
        if (own && name.contains(".gif."))
            QVERIFY(name.startsWith(QString::fromStdString(PageTemporaryName(series.toStdString(), 1600))));
        else if (own)
            QVERIFY(name.startsWith(QString::fromStdString(BookTemporaryName(series.toStdString()))));
    }

    void leftTemporariesOfTheSeriesAloneGo() {
        QTemporaryDir dir;
        const QStringList gone{".m~1600.gif.a1B2c3", ".m~cbz.Zz9yY8"};
        // The last name does belong to series "m" and is kept only because it is locked below. The
        // others belong to longer series, lack the tilde, or are a page file.
        const QStringList kept{".m1~600.gif.a1B2c3", ".m160~1629.gif.a1B2c3", ".m16~cbz.a1B2c3", ".m1600.gif.a1B2c3",
                               "m1600.gif",          ".m~1601.gif.held00"};
        for (const QString& name : gone + kept) QVERIFY(MakeFile(dir, name));
        // A live writer's file: locked, as the atomic file holds its own.
        const platform::TFileDescriptor held =
            platform::OpenFile(dir.filePath(".m~1601.gif.held00").toStdString(), O_RDONLY);
        // An flock belongs to the open file, not to the process, so another opening of the same
        // file is refused the lock even within this test. It lasts until the descriptor closes at
        // the end of the function.
        QVERIFY(held && ::flock(held.Get(), LOCK_EX | LOCK_NB) == 0);
        RemoveLeftTemporaries(dir.path().toStdString(), "m");
        for (const QString& name : gone) QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        for (const QString& name : kept) QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    }

    void pageTemporaryIsNamedForItsSeries() {
        QTemporaryDir dir;
        const std::string page = dir.filePath("m1601629.gif").toStdString();
        // The page's own name could be read as series "m160" with page 1629 or as series "m" with
        // page 1601629, so the temporary name is given from outside, where the series is known.
        platform::TAtomicFile file(page, platform::TAtomicFile::Link::Replace, PageTemporaryName("m160", 1629));
        const QString temporary = QFileInfo(QString::fromStdString(file.TemporaryPath())).fileName();
        QVERIFY2(IsTemporaryOf(temporary.toStdString(), "m160"), qPrintable(temporary));
        QVERIFY(!IsTemporaryOf(temporary.toStdString(), "m"));
        // Held by its writer until it has its name: a cleaner leaves it.
        RemoveLeftTemporaries(dir.path().toStdString(), "m160");
        QVERIFY(QFileInfo::exists(QString::fromStdString(file.TemporaryPath())));
        file.Write("GIF", 3);
        // The commit comes after the cleaning, so it also shows that the temporary file was still
        // there to take the page's name.
        file.Commit();
        QCOMPARE(ReadBytes(QString::fromStdString(page)), (std::vector<uint8_t>{'G', 'I', 'F'}));
    }

    // The old pages after the closing page: found once the series is whole,
    // removed then only when asked, and only the series' own run of them.
    void laterPagesOfAnEarlierConversion_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }

    void laterPagesOfAnEarlierConversion() {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        for (int n = 1600; n < 1660; ++n) QVERIFY(MakeFile(dir, QString("b%1.gif").arg(n)));
        // Another series whose names begin with this one's, a gap and what
        // lies past it, and files that are not page files of the series.
        const QStringList kept{"b11600.gif", "b11601.gif", "b1661.gif", "b01650.gif", "b1650.gif.bak", "b1650.png"};
        for (const QString& name : kept) QVERIFY(MakeFile(dir, name));
        ConversionRequest request;
        request.SaveFolder = dir.path().toStdString();
        request.SeriesName = "b";
        request.replace = replace;
        PageLook look = PageLook::Editor();
        PageEngine engine(DocumentOf(NumberedLines(40).toUtf8(), look), look, QSize(240, 320));
        PageConversion conversion(engine, request);
        while (!conversion.Done()) {
            conversion.WriteNext();
            // Never before the series is whole.
            if (!conversion.Done()) QVERIFY(QFileInfo::exists(dir.filePath("b1659.gif")));
        }
        const int32_t closing = conversion.PageNumber() - 1;
        // The new series must end well before the old one, or there would be no later pages to
        // find. This leaves at least 20 of them.
        QVERIFY(closing < 1640);
        QCOMPARE(conversion.Later().First, closing + 1);
        QCOMPARE(conversion.Later().Last, 1659);
        // With a closing page of 1603, the later pages run from 1604 to 1659 and there are 56 of
        // them, both ends included.
        QCOMPARE(conversion.Later().Count(), 1659 - closing);
        // Pages up to the closing one are there in either case, as the conversion has just written
        // them. Those after it remain only when replacing was not asked for.
        for (int n = 1600; n < 1660; ++n)
            QCOMPARE(QFileInfo::exists(dir.filePath(QString("b%1.gif").arg(n))), n <= closing || !replace);
        for (const QString& name : kept) QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        // Being there is not enough: the file of the other series must still hold its old bytes.
        QCOMPARE(ReadBytes(dir.filePath("b11600.gif")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }

    void emptyFolderIsTheCurrentFolder() {
        ConversionRequest request;
        request.SeriesName = "b";
        // The path comes out absolute, with the current folder written in full, and not as a bare
        // file name or one at the root.
        QCOMPARE(QString::fromStdString(PageFilePath(request, 1600)), QDir::currentPath() + "/b1600.gif");
        QCOMPARE(QString::fromStdString(PageBookPath(request)), QDir::currentPath() + "/b.cbz");
    }
};

PAGE_TESTS(PageTests)
#include "test_pages.moc"
