// Page options on the page engine and the page files, without a window:
// palettes, crisp text, margins, line spacing, hyphenation, page breaks, the
// book's errors. Every page is read back with giflib.
#include "PageChecks.h"
#include "PageTests.h"
#include "pages/Hyphenation.h"
#include "pages/PageBook.h"
#include "pages/PagePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace test_pages;

// Lays out known texts with chosen page options, writes the pages as files and checks the pixels
// read back, so layout, colour reduction and GIF writing are tested as one path. Where a result
// can be seen more directly, a test calls the piece itself: the grey table, the reduction of one
// small bitmap, the insertion of soft hyphens, or the zip book. Qt Test runs each slot once for
// every row of the slot named after it with _data, so a column's name and type must match the
// QFETCH that reads it. The tests share only the folders object, which hands out a folder for each
// series or book written.
class PageOptionTests : public QObject {
    Q_OBJECT
    Folders folders;

    QString NewFolder() { return folders.New(); }
    // Goes through the written file rather than the engine's own drawing, so the image has the
    // palette's colours already applied. The whole series is written even though only its first
    // page is returned.
    QImage FirstPage(const QString& text, const PageOptions& options, QSize size = QSize(240, 320)) {
        PageEngine engine(Document(text), LookWith(options), size);
        return DecodedPage(WritePages(engine, NewFolder(), "page").front());
    }

private slots:
    // Qt Test calls this slot by its name once, before the first test, so the environment is set
    // before an engine is made here.
    void initTestCase() {
        QVERIFY(!folders.Path().isEmpty());
        // Settings looked up through the XDG configuration folder are then sought under the tests'
        // own folder, not in the home of whoever runs them, where they could change the outcome.
        qputenv("XDG_CONFIG_HOME", folders.FilePath("xdg").toUtf8());
    }

    void palettes_data() {
        QTest::addColumn<int>("palette");
        QTest::addColumn<bool>("crisp");
        // An invalid colour, QColor(), is a signal rather than an ink: the test then uses black
        // text and gives part of it a font of its own.
        QTest::addColumn<QColor>("ink");
        // A minimum of 3 demands at least one shade between ink and paper, which shows that the
        // glyphs' edges are smoothed; crisp rows allow exactly the two.
        QTest::addColumn<int>("minColours");
        QTest::addColumn<int>("maxColours");
        QTest::addColumn<int>("greyStep");  // every grey level a multiple of this; 0: colours allowed
        auto row = [](const char* name, PagePalette p, bool crisp, QColor ink, int low, int high, int step) {
            QTest::newRow(name) << int(p) << crisp << ink << low << high << step;
        };
        // The cube has 6 levels a channel (6 x 6 x 6 = 216), spaced 255 / 5 = 51 apart, so black
        // text on white can meet at most 6 greys.
        row("cube216 antialiased", PagePalette::Cube216, false, Qt::black, 3, 6, 51);
        row("cube216 crisp", PagePalette::Cube216, true, Qt::black, 2, 2, 255);
        // Fragments asking for antialiased fonts of their own are drawn crisp too.
        row("cube216 crisp, own fonts", PagePalette::Cube216, true, QColor(), 2, 2, 255);
        // Red text blends to white through colours that are not grey, so the step is 0 and only
        // the number of colours is checked.
        row("cube216 red", PagePalette::Cube216, false, Qt::red, 3, 216, 0);
        row("gray256", PagePalette::Gray256, false, Qt::black, 3, 256, 1);
        row("gray256 red", PagePalette::Gray256, false, Qt::red, 3, 256, 1);
        // Sixteen even levels lie 255 / 15 = 17 apart, as the four of gray4 lie 255 / 3 = 85
        // apart. A step of 255 leaves only 0 and 255.
        row("gray16", PagePalette::Gray16, false, Qt::black, 3, 16, 17);
        row("gray16 red", PagePalette::Gray16, false, Qt::red, 2, 16, 17);
        row("gray16 crisp", PagePalette::Gray16, true, Qt::black, 2, 2, 255);
        row("gray4", PagePalette::Gray4, false, Qt::black, 3, 4, 85);
        row("gray4 blue", PagePalette::Gray4, false, Qt::blue, 2, 4, 85);
        row("bw", PagePalette::BlackWhite, false, Qt::black, 2, 2, 255);
        row("bw red", PagePalette::BlackWhite, false, Qt::red, 2, 2, 255);
    }
    void palettes() {
        QFETCH(int, palette);
        QFETCH(bool, crisp);
        QFETCH(QColor, ink);
        QFETCH(int, minColours);
        QFETCH(int, maxColours);
        QFETCH(int, greyStep);
        PageOptions options;
        options.Palette = PagePalette(palette);
        options.Crisp = crisp;
        auto document = Document(Prose(6), ink.isValid() ? ink : QColor(Qt::black));
        if (!ink.isValid()) {
            QTextCursor cursor(document.get());
            cursor.setPosition(5);
            // Keeping the anchor at 5 selects the characters from 5 to 120, so the first page
            // holds both the document's font and the fragment's.
            cursor.setPosition(120, QTextCursor::KeepAnchor);
            QTextCharFormat own;
            own.setFont(QFont("DejaVu Serif", 20));
            // Must follow setFont, which writes the font's whole set of properties, its style
            // strategy and slant included, and would undo this line and the next.
            own.setFontStyleStrategy(QFont::PreferAntialias);
            own.setFontItalic(true);
            cursor.mergeCharFormat(own);
        }
        // The document is moved in, so the engine owns it from here on and the local pointer is
        // empty.
        PageEngine engine(std::move(document), LookWith(options), QSize(240, 320));
        for (const QString& path : WritePages(engine, NewFolder(), "palette")) {
            const std::set<QRgb> colours = ColoursOf(DecodedPage(path));
            QVERIFY2(int(colours.size()) >= minColours && int(colours.size()) <= maxColours,
                     qPrintable(QString("%1 colours").arg(colours.size())));
            // The paper must stay pure white whatever the palette; a background reduced to a near
            // white would fail here even with the number of colours in range.
            QVERIFY(colours.count(qRgb(255, 255, 255)) == 1);
            if (greyStep == 0) continue;
            for (QRgb c : colours) {
                QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), qPrintable(QString::number(c, 16)));
                // Testing red alone is enough, since the line before has shown the three channels
                // equal.
                QVERIFY2(qRed(c) % greyStep == 0, qPrintable(QString::number(qRed(c))));
            }
        }
    }

    // The levels run from black to white inclusive, so the step is 255 / (count - 1): with 4
    // entries 0, 85, 170, 255.
    void evenGreys_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("levels");
        QTest::newRow("4") << 4 << QList<int>{0, 85, 170, 255};
        QTest::newRow("16") << 16
                            << QList<int>{0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};
    }
    void evenGreys() {
        QFETCH(int, count);
        QFETCH(QList<int>, levels);
        QList<int> got;
        for (const platform::TPaletteEntry& e : EvenGreys(count)) {
            QCOMPARE(e.peGreen, e.peRed);
            QCOMPARE(e.peBlue, e.peRed);
            got << e.peRed;
        }
        QCOMPARE(got, levels);
    }

    // One colour through each palette: greys by luminance, to the nearest level.
    void paletteLevels_data() {
        QTest::addColumn<int>("palette");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("tableSize");
        auto row = [](const char* name, PagePalette p, QColor in, QColor out, int table) {
            QTest::newRow(name) << int(p) << in << out << table;
        };
        const QColor red(255, 0, 0);
        auto grey = [](int level) { return QColor(level, level, level); };
        row("cube216 red", PagePalette::Cube216, red, red, 256);
        // Luminance weighs red at 0.299, and 0.299 x 255 is about 76. The next two rows round that
        // same 76: 76 / 17 = 4.47 goes to level 4, which is 68, and 76 / 85 = 0.89 goes to level
        // 1, which is 85.
        row("gray256 red", PagePalette::Gray256, red, grey(76), 256);
        row("gray16 red", PagePalette::Gray16, red, grey(68), 16);
        row("gray4 red", PagePalette::Gray4, red, grey(85), 4);
        // The middle between levels 0 and 17 is 8.5, so 8 and 9 fall on either side of it. The
        // gray4 rows do the same with 127 and 128 around 127.5, the middle between 85 and 170.
        row("gray16 grey 8 down", PagePalette::Gray16, grey(8), grey(0), 16);
        row("gray16 grey 9 up", PagePalette::Gray16, grey(9), grey(17), 16);
        row("gray16 white", PagePalette::Gray16, grey(255), grey(255), 16);
        row("gray4 grey 127 down", PagePalette::Gray4, grey(127), grey(85), 4);
        row("gray4 grey 128 up", PagePalette::Gray4, grey(128), grey(170), 4);
        row("gray4 black", PagePalette::Gray4, grey(0), grey(0), 4);
        // Black and white splits at the middle of the range: 127 is the last grey to become black
        // and 128 the first to become white.
        row("bw grey 127", PagePalette::BlackWhite, grey(127), grey(0), 256);  // the reduction's table, padded
        row("bw grey 128", PagePalette::BlackWhite, grey(128), grey(255), 256);
    }
    void paletteLevels() {
        QFETCH(int, palette);
        QFETCH(QColor, colour);
        QFETCH(QColor, expected);
        QFETCH(int, tableSize);
        // Odd width: rows with padding.
        auto page = testing_support::MakeBitmap(5, 3, platform::pf24bit, [&](int x, int) {
            // Only the middle column has the tested colour. The white around it shows whether a
            // pixel has been read from a neighbour's bytes or a row has slipped.
            return x == 2 ? testing_support::Rgb(colour.red(), colour.green(), colour.blue())
                          : testing_support::Rgb(255, 255, 255);
        });
        gif::TGIFImage image;
        platform::TBitmap reduced;
        AssignPage(image, *page, PagePalette(palette), reduced);
        const auto decoded = testing_support::DecodeWithGiflib(testing_support::SaveToBytes(image));
        const auto& frame = decoded.frames.at(0);
        // The table is a flat run of red, green and blue bytes, hence the division by 3.
        QCOMPARE(int(frame.colors.size()) / 3, tableSize);
        for (int y = 0; y < 3; ++y) {
            // Finds the pixel at column 2 of row y in rows of 5, takes its palette index and
            // multiplies by 3 to reach the entry's red byte. In row 1 that is pixel 7.
            const size_t i = 3 * size_t(frame.pixels.at(size_t(y) * 5 + 2));
            QCOMPARE(QColor(frame.colors[i], frame.colors[i + 1], frame.colors[i + 2]), expected);
            // Column 0 was white in the source and must still be white, so a reduction that tints
            // the paper fails too.
            const size_t w = 3 * size_t(frame.pixels.at(size_t(y) * 5));
            QCOMPARE(QColor(frame.colors[w], frame.colors[w + 1], frame.colors[w + 2]), QColor(255, 255, 255));
        }
    }

    void marginsMoveText_data() {
        QTest::addColumn<int>("margin");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1 on qvga") << 1 << QSize(240, 320);
        QTest::newRow("9 on qvga") << 9 << QSize(240, 320);
        QTest::newRow("30 on qvga") << 30 << QSize(240, 320);
        QTest::newRow("48 on eink6") << 48 << QSize(600, 800);
        QTest::newRow("7 on a landscape page") << 7 << QSize(320, 240);
    }
    void marginsMoveText() {
        QFETCH(int, margin);
        QFETCH(QSize, size);
        const QString text = Prose(30);
        // The same text without a margin is the reference: the test asks for a shift against it,
        // not for fixed rows that would depend on the font.
        const QImage plain = FirstPage(text, PageOptions{}, size);
        PageOptions options;
        options.Margin = margin;
        PageEngine engine(Document(text), LookWith(options), size);
        const QStringList pages = WritePages(engine, NewFolder(), "margin");
        // With several pages the strips are checked on pages that begin and end in the middle of
        // the text as well as on the first.
        QVERIFY(pages.size() > 2);
        const QImage first = DecodedPage(pages.front());
        const int top = FirstDarkRow(plain);
        // Without this, a blank reference page would leave no row to measure the shift from.
        QVERIFY(top >= 0);
        QCOMPARE(FirstDarkRow(first), top + margin);
        // The first line's first letter, whatever the lines below wrap to.
        QCOMPARE(FirstDarkColumn(first, top + margin, top + margin + 8), FirstDarkColumn(plain, top, top + 8) + margin);
        for (const QString& path : pages) {  // the closing repeat too
            const QImage page = DecodedPage(path);
            // The four strips, each as wide as the margin and running the full length of its side,
            // overlap in the corners, so the whole border is covered.
            QVERIFY(AllBackground(page, QRect(0, 0, size.width(), margin)));
            QVERIFY(AllBackground(page, QRect(0, size.height() - margin, size.width(), margin)));
            QVERIFY(AllBackground(page, QRect(0, 0, margin, size.height())));
            QVERIFY(AllBackground(page, QRect(size.width() - margin, 0, margin, size.height())));
        }
    }

    void marginTooLarge_data() {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        // Only the beginning of the message is compared, so a row can leave out what follows, as
        // the negative margin's row does.
        QTest::addColumn<QString>("error");
        // The smallest margin refused on a page 240 wide: 120 on each side leaves 240 - 2 x 120 =
        // 0 pixels for text.
        QTest::newRow("half the width") << 120 << 100 << "The margin must be at least 0 and below 120 pixels";
        QTest::newRow("negative") << -1 << 100 << "The margin must be at least 0";
        // 49 and 401 are the nearest values outside the accepted 50 to 400, so a limit moved by
        // one shows.
        QTest::newRow("spacing too small") << 0 << 49 << "The line spacing must be between 50 and 400 percent";
        QTest::newRow("spacing too large") << 0 << 401 << "The line spacing must be between 50 and 400 percent";
    }
    void marginTooLarge() {
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(QString, error);
        PageOptions options;
        options.Margin = margin;
        options.Spacing = spacing;
        try {
            // The options must be refused by the constructor itself, before any page can be asked
            // for.
            PageEngine engine(Document("text"), LookWith(options), QSize(240, 320));
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(QString(e.what()).startsWith(error), e.what());
        }
    }

    void spacingMovesLines_data() {
        QTest::addColumn<int>("spacing");
        QTest::newRow("75%") << 75;
        QTest::newRow("130%") << 130;
        QTest::newRow("150%") << 150;
        QTest::newRow("200%") << 200;
        QTest::newRow("300%") << 300;
    }
    void spacingMovesLines() {
        QFETCH(int, spacing);
        // Capital H has a flat top and no descender, so each line makes one unbroken run of dark
        // rows and the runs start at the same height within their lines.
        const QString text = "HHH\nHHH\nHHH";
        const std::vector<int> plain = DarkRunStarts(FirstPage(text, PageOptions{}));
        PageOptions options;
        options.Spacing = spacing;
        const std::vector<int> spaced = DarkRunStarts(FirstPage(text, options));
        QCOMPARE(plain.size(), size_t(3));
        QCOMPARE(spaced.size(), size_t(3));
        // The distance between the tops of two lines, not a line's position on the page, is what
        // the percentage scales; any shift of the whole text cancels out.
        const double step = plain[1] - plain[0];
        for (int line = 1; line < 3; ++line) {
            const double expected = step * spacing / 100.0;
            const int got = spaced[size_t(line)] - spaced[size_t(line) - 1];
            // One row of tolerance is for rounding to whole pixels: if plain lines stand 20 rows
            // apart, 130% asks for 26 and 25 to 27 pass.
            QVERIFY2(std::abs(got - expected) <= 1.0, qPrintable(QString("%1 rows, %2 asked").arg(got).arg(expected)));
        }
    }

    // The pages are narrower than usual, so long words do not fit at the ends of lines and have to
    // be broken. The last row keeps hyphenation off and expects no soft hyphen at all.
    void hyphenation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hyphenate");
        QTest::newRow("Russian, narrow")
            << QString::fromUtf8(
                   "Государственное образование предполагает обязательное посещение занятий. "
                   "Достопримечательности многочисленных исторических городов.")
            << 130 << true;
        QTest::newRow("English, narrow")
            << QString(
                   "Extraordinary international responsibilities characterise contemporary "
                   "administrations. Hyphenation demonstrates possibilities.")
            << 120 << true;
        QTest::newRow("mixed, formatted") << Prose(8) << 150 << true;
        QTest::newRow("off") << Prose(3) << 150 << false;
    }
    void hyphenation() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, hyphenate);
        auto source = Document(text);
        QTextCursor bold(source.get());  // a format of its own in the middle of the text
        // Positions 10 to 40 are made bold, so soft hyphens have to go into text whose format
        // changes partway through.
        bold.setPosition(10);
        bold.setPosition(40, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(format);
        // The raw text has one character for each document position, separators included, which is
        // what allows it to be cut by page positions below.
        const QString original = source->toRawText();
        PageOptions options;
        options.Hyphenate = hyphenate;
        PageEngine engine(*source, LookWith(options), QSize(width, 320));
        QCOMPARE(source->toRawText(), original);  // the editor's text keeps no soft hyphen

        // Every letter on some page, in order, and nothing else but soft hyphens.
        const QString paged = engine.Document().toRawText();
        QString joined;
        for (int i = 0; i < engine.PageCount(); ++i) {
            const PageSpan& page = engine.Page(i);
            // Each page starts exactly where the one before ended, so no character is lost between
            // two pages or shown on both.
            QCOMPARE(page.FirstPosition, i == 0 ? 0 : engine.Page(i - 1).EndPosition);
            joined += paged.mid(page.FirstPosition, page.EndPosition - page.FirstPosition);
        }
        // characterCount includes the document's final paragraph separator, which belongs to no
        // page: for "text" it is 5 and the last page ends at 4.
        QCOMPARE(engine.Page(engine.PageCount() - 1).EndPosition, engine.Document().characterCount() - 1);
        QCOMPARE(joined, paged);
        QCOMPARE(QString(joined).remove(kSoftHyphen), original);
        QCOMPARE(paged.contains(kSoftHyphen), hyphenate);

        // A line broken inside a word ends with a soft hyphen, and the hyphen is drawn.
        const QImage page = DecodedPage(WritePages(engine, NewFolder(), "hyphen").front());
        const QTextDocument& d = engine.Document();
        int hyphenLines = 0;
        for (QTextBlock block = d.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QRectF box = d.documentLayout()->blockBoundingRect(block);
            // A block's last line is left out: it ends because the paragraph does, not because a
            // line was broken.
            for (int i = 0; i + 1 < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // textStart counts from the start of the block, so this indexes the block's text.
                // Reading last + 1 stays inside it, as another line follows.
                const int last = line.textStart() + line.textLength() - 1;
                const QChar end = block.text().at(last);
                QVERIFY2(
                    !end.isLetter() || !block.text().at(last + 1).isLetter(),
                    qPrintable("broken without a hyphen: " + block.text().mid(line.textStart(), line.textLength())));
                // Lines ending in other characters, a comma for instance, pass the letter check
                // above but say nothing about a drawn hyphen.
                if (end != kSoftHyphen && end != ' ') continue;
                // Counted before the page check below, so broken lines on later pages count as
                // well.
                hyphenLines += end == kSoftHyphen;
                const int top = int(box.top() + line.y()), bottom = int(box.top() + line.y() + line.height());
                // Only the first page was decoded, so the pixels of lines further down are not at
                // hand.
                if (bottom > engine.Page(0).Height) continue;  // on a later page
                // Right of the last letter: the hyphen, or nothing after a space.
                const int x = int(box.left() + line.cursorToX(last)) + 1;
                bool drawn = false;
                for (int y = top; y < bottom && !drawn; ++y)
                    for (int px = x; px < page.width() && !drawn; ++px) drawn = Dark(page.pixel(px, y));
                // Holds both ways: a soft hyphen at the line's end must leave ink there, and a
                // space must leave none.
                QVERIFY2(drawn == (end == kSoftHyphen),
                         qPrintable("after " + block.text().mid(line.textStart(), line.textLength())));
            }
        }
        QCOMPARE(hyphenLines > 0, hyphenate);
    }

    // A missing dictionary must raise an error that names the file, not silently leave the text
    // without hyphens, and the document must come out unchanged.
    void hyphenationNeedsItsDictionaries() {
        QTextDocument document("text");
        try {
            InsertSoftHyphens(document, folders.FilePath("no-such-folder").toStdString());
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(QString(e.what()).contains("hyph_ru_RU.dic"), e.what());
        }
        QCOMPARE(document.toPlainText(), QString("text"));
    }

    void pageBreaks_data() {
        // The values are Qt's flags and add up: 17 is 1 + 16, a break on both sides of the same
        // block.
        QTest::addColumn<QList<int>>("policies");     // per block: PageBreak_AlwaysBefore 1, PageBreak_AlwaysAfter 16
        QTest::addColumn<QList<int>>("firstBlocks");  // the block each page starts with
        QTest::newRow("none") << QList<int>{0, 0, 0, 0} << QList<int>{0};
        QTest::newRow("before the second") << QList<int>{0, 1, 0, 0} << QList<int>{0, 1};
        QTest::newRow("after the second") << QList<int>{0, 16, 0, 0} << QList<int>{0, 2};
        QTest::newRow("after the first, before the fourth") << QList<int>{16, 0, 0, 1} << QList<int>{0, 1, 3};
        // Two requests that meet at one boundary make a single break, with no empty page between
        // them.
        QTest::newRow("after the second and before the third") << QList<int>{0, 16, 1, 0} << QList<int>{0, 2};
        QTest::newRow("both on the third") << QList<int>{0, 0, 17, 0} << QList<int>{0, 2, 3};
        // A break before the first block or after the last has nothing to separate, so neither may
        // add a blank page.
        QTest::newRow("before the first") << QList<int>{1, 0, 0, 0} << QList<int>{0};
        QTest::newRow("after the last") << QList<int>{0, 0, 0, 16} << QList<int>{0};
    }
    void pageBreaks() {
        QFETCH(QList<int>, policies);
        QFETCH(QList<int>, firstBlocks);
        auto document = Document("First block\nSecond block\nThird block\nFourth block");
        QList<int> positions;
        int i = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++i) {
            // Taken before the engine gets the document. Changing a block's format leaves the text
            // alone, so these positions still hold for the pages: "First block" is 11 characters
            // and a separator, which puts the second block at 12.
            positions << block.position();
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreakFlags(policies[i]));
            QTextCursor(block).mergeBlockFormat(format);
        }
        PageEngine engine(std::move(document), PageLook::Editor(), QSize(240, 320));
        QCOMPARE(engine.PageCount(), firstBlocks.size());
        const QStringList files = WritePages(engine, NewFolder(), "break");
        for (int p = 0; p < engine.PageCount(); ++p) {
            QCOMPARE(engine.Page(p).FirstPosition, positions[firstBlocks[p]]);
            // The page shows its first block at its top.
            const QImage page = DecodedPage(files[p]);
            const int row = FirstDarkRow(page);
            // The first ink must come within the top 12 rows; a page that still carried the block
            // before, or a gap in place of the break, would push it lower.
            QVERIFY2(row >= 0 && row < 12, qPrintable(QString::number(row)));
        }
    }

    // The parent folder does not exist. The constructor has to fail at once and name the full
    // path, before any page is handed to the book.
    void bookRefusedFolder() {
        const QString folder = NewFolder();
        const std::string path = (folder + "/missing/p.cbz").toStdString();
        try {
            PageBook book(path, BookTemporaryName("p"));
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(QString(e.what()).contains(QString::fromStdString(path)), e.what());
        }
    }

    // Written as it goes: libzip reads every entry back, past the 65,535
    // entries of a plain zip too (its Zip64 end record); a book never
    // finished leaves nothing, not even its new file.
    void bookStreams_data() {
        QTest::addColumn<int>("pages");
        QTest::newRow("3 pages") << 3;
        QTest::newRow("70,000 pages") << 70000;
    }
    void bookStreams() {
        QFETCH(int, pages);
        const QString folder = NewFolder();
        const QString path = folder + "/p.cbz";
        {
            PageBook book(path.toStdString(), BookTemporaryName("p"));
            for (int i = 0; i < pages; ++i) {
                // Pages are added under their full path, but the entries read back below must
                // carry the file name alone.
                const std::string name = QString("%1/p%2.gif").arg(folder).arg(1600 + i).toStdString();
                // Length and fill come from the index, so the contents can be worked out again
                // when reading: page 300 has 1 + 300 % 7 = 7 bytes, each 300 - 256 = 44.
                book.Add(name, std::vector<uint8_t>(size_t(1 + i % 7), uint8_t(i)));
            }
            // Without this call the book does not appear; the second half of the test relies on
            // that.
            book.Finish();
        }
        const std::vector<ZipEntry> entries = ReadZip(path);
        QCOMPARE(int(entries.size()), pages);
        // Looks at about a hundred entries at most: every one of 3 pages, every 700th of 70,000.
        // The last sample there is 69,300, so the final entry's name is checked separately after
        // the loop.
        for (int i = 0; i < pages; i += std::max(1, pages / 100)) {
            QCOMPARE(entries[size_t(i)].Name, QString("p%1.gif").arg(1600 + i));
            QVERIFY(entries[size_t(i)].Bytes == std::vector<uint8_t>(size_t(1 + i % 7), uint8_t(i)));
            // Pages go into the zip as they are, without compression.
            QCOMPARE(entries[size_t(i)].Method, int(ZIP_CM_STORE));
        }
        QCOMPARE(entries.back().Name, QString("p%1.gif").arg(1600 + pages - 1));

        const QString unfinished = NewFolder();
        {
            // The inner scope destroys the book without Finish, as happens when a conversion is
            // abandoned, and the folder is listed only after that.
            PageBook book((unfinished + "/p.cbz").toStdString(), BookTemporaryName("p"));
            book.Add((unfinished + "/p1600.gif").toStdString(), {1, 2, 3});
        }
        // Hidden files are listed too, so a new file left behind under a dotted name would be
        // noticed.
        QCOMPARE(QDir(unfinished).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

PAGE_TESTS(PageOptionTests)
#include "test_page_options.moc"
