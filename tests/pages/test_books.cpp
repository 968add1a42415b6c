// Whole books made in the test (make_books.py: pandoc, Pillow and zip) read
// by the readers and converted by the engine, their pages read back with
// giflib and judged as a reader would: covers and spine pictures whole on
// pages of their own, chapters at a page's top, nothing at the edges, no
// blank or repeated page, justified and indented paragraphs, the book's own
// font (obfuscated too), the generic families, @media against the page,
// reflowed plain text, notes after their chapter, the title once.
#include "PageTesting.h"
#include "PageTests.h"

#include "documents/DocumentWarnings.h"
#include "documents/Documents.h"
#include "shared/DocumentMarks.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

#include <map>

using namespace page_testing;

namespace {

constexpr QSize kPhone(240, 320);

struct Book {
    std::unique_ptr<PageEngine> engine;
    std::vector<QImage> pages;  // the closing repeat last
};

// Near a colour the pictures were drawn in (a JPEG's colours wander a little).
bool Near(QRgb c, QRgb goal, int tolerance = 48) {
    return std::abs(qRed(c) - qRed(goal)) <= tolerance && std::abs(qGreen(c) - qGreen(goal)) <= tolerance &&
           std::abs(qBlue(c) - qBlue(goal)) <= tolerance;
}

constexpr QRgb kFrameGreen = qRgb(0, 160, 0);

// No ink in the last two columns or the top two rows of any page.
QString CheckEdges(const std::vector<QImage>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
        const QImage& page = pages[i];
        for (int y = 0; y < page.height(); ++y)
            for (int x = page.width() - 2; x < page.width(); ++x)
                if (Inked(page.pixel(x, y) | 0xFF000000)) return QString("ink in column %1 of page %2").arg(x).arg(i);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (Inked(page.pixel(x, y) | 0xFF000000)) return QString("ink in row %1 of page %2").arg(y).arg(i);
    }
    return QString();
}

// Every picture framed in green is whole on its page: its frame shows on
// all four sides, inside the page.
QString CheckPicturesWhole(const std::vector<QImage>& pages, int* pictures = nullptr) {
    int count = 0;
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        const QImage& page = pages[i];
        const QRect frame = BoundsOf(page, [](QRgb c) { return Near(c, kFrameGreen, 40) && qRed(c) < 60; });
        if (frame.width() < 8 || frame.height() < 8) continue;
        ++count;
        auto greenShare = [&](int y) {
            int green = 0;
            for (int x = frame.left(); x <= frame.right(); ++x) green += Near(page.pixel(x, y), kFrameGreen, 40);
            return green * 100 / frame.width();
        };
        if (frame.top() < 2 || frame.bottom() > page.height() - 3 || frame.right() > page.width() - 3)
            return QString("the picture on page %1 reaches the page's edge (%2,%3 %4x%5)")
                .arg(i)
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height());
        if (greenShare(frame.top() + 1) < 80 || greenShare(frame.bottom() - 1) < 80)
            return QString("the picture on page %1 is cut: its frame is not whole").arg(i);
    }
    if (pictures) *pictures = count;
    return QString();
}

// The page of the engine that starts at the block holding the text.
int PageStartingWith(const PageEngine& engine, const QString& text) {
    const QTextBlock block = engine.Document().find(text).block();
    if (!block.isValid()) return -2;
    for (int i = 0; i < engine.PageCount(); ++i)
        if (engine.Page(i).FirstPosition == block.position()) return i;
    return -1;
}

// Each line of ink on the page: its first and last inked columns.
struct InkLine {
    int left, right;
};
std::vector<InkLine> InkLines(const QImage& page) {
    std::vector<InkLine> lines;
    bool inLine = false;
    InkLine line{page.width(), -1};
    for (int y = 0; y < page.height(); ++y) {
        int left = page.width(), right = -1;
        for (int x = 0; x < page.width(); ++x)
            if (Dark(page.pixel(x, y) | 0xFF000000)) {
                left = std::min(left, x);
                right = x;
            }
        if (right >= 0) {
            line.left = std::min(line.left, left);
            line.right = std::max(line.right, right);
            inLine = true;
        } else if (inLine) {
            lines.push_back(line);
            line = {page.width(), -1};
            inLine = false;
        }
    }
    if (inLine) lines.push_back(line);
    return lines;
}

// The lines of the laid-out document that start inside a word (not at a
// line break opportunity) whose whole is no wider than the text width: a
// word broken that would have fitted a line of its own. Returns the first
// few, or an empty list.
QStringList BrokenWords(const PageEngine& engine, int textWidth) {
    QStringList broken;
    const QTextDocument& d = engine.Document();
    for (QTextBlock block = d.begin(); block.isValid() && broken.size() < 5; block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() < 2) continue;
        std::vector<int> starts;
        for (int i = 1; i < layout->lineCount(); ++i) starts.push_back(layout->lineAt(i).textStart());
        // Each word (a run between spaces) with a line starting inside it.
        const QString text = block.text();
        static const QRegularExpression word(QStringLiteral("[^\\s\\x{2028}]+"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const bool inside = std::any_of(starts.begin(), starts.end(), [&](int start) {
                return start > match.capturedStart() && start < match.capturedEnd();
            });
            if (!inside || match.captured().contains('-')) continue;  // a hyphen is a place to break
            QTextCursor at(const_cast<QTextDocument*>(&d));
            at.setPosition(block.position() + int(match.capturedStart()) + 1);
            if (QFontMetricsF(at.charFormat().font()).horizontalAdvance(match.captured()) <= textWidth)
                broken << match.captured();
        }
    }
    return broken;
}

// The smallest pixel size of the document's text.
int SmallestText(const QTextDocument& d) {
    int smallest = 1000;
    for (QTextBlock block = d.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QFont font = it.fragment().charFormat().font();
            if (it.fragment().text().trimmed().isEmpty()) continue;
            smallest = std::min(smallest, font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 4 / 3));
        }
    return smallest;
}

}  // namespace

class BookPageTests : public QObject {
    Q_OBJECT
    QTemporaryDir folder_;
    QStringList warnings_;

    QString Path(const QString& name) const { return folder_.filePath(name); }

    Book Convert(const QString& name, QSize size = kPhone, app::Reflow reflow = app::Reflow::Auto) {
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(PageLook::Editor().DefaultFont);
        app::LoadOptions options;
        options.page = size;
        options.reflow = reflow;
        app::LoadDocument(*document, Path(name), options);
        Book book;
        book.engine = std::make_unique<PageEngine>(*document, LookWith(), size);
        book.pages = WrittenPages(*book.engine);
        return book;
    }

private slots:
    void initTestCase() {
        const QString font = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
        if (!QFile::exists(font)) QSKIP("fonts-urw-base35 is not installed (scripts/setup.sh installs it)");
        if (QStandardPaths::findExecutable("pandoc").isEmpty()) QSKIP("pandoc is not installed");
        QProcess make;
        make.start("/usr/bin/python3", {QStringLiteral(PAGELUX_PAGE_TESTS "/make_books.py"), folder_.path(), font});
        QVERIFY(make.waitForFinished(120000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        app::SetWarningSink(
            [this](app::Warning warning, const QString& subject) { warnings_ << app::WarningText(warning, subject); });
    }
    void cleanupTestCase() { app::SetWarningSink({}); }

    // Every book: no blank page, none equal to the one before but the
    // closing repeat, nothing in the last columns or top rows, every
    // picture whole on one page.
    void wholePages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pictures");  // at least this many framed pictures
        QTest::newRow("pandoc: cover, table, pre, chapters") << "chapters.epub" << 1;
        QTest::newRow("JPEG and SVG in the spine") << "spine.epub" << 1;
        QTest::newRow("fallback chains") << "fallback.epub" << 1;
        QTest::newRow("fixed layout") << "fixed.epub" << 3;
        QTest::newRow("FB2: table, wide picture, notes") << "notes.fb2" << 1;
        QTest::newRow("styled") << "style.epub" << 0;
        QTest::newRow("hard-wrapped text") << "wrapped.txt" << 0;
        QTest::newRow("poem") << "poem.txt" << 0;
    }
    void wholePages() {
        QFETCH(QString, name);
        QFETCH(int, pictures);
        const Book book = Convert(name);
        QVERIFY(book.pages.size() >= 2);
        const QString series = CheckSeries(book.pages);
        QVERIFY2(series.isEmpty(), qPrintable(series));
        const QString edges = CheckEdges(book.pages);
        QVERIFY2(edges.isEmpty(), qPrintable(edges));
        int framed = 0;
        const QString whole = CheckPicturesWhole(book.pages, &framed);
        QVERIFY2(whole.isEmpty(), qPrintable(whole));
        QVERIFY2(framed >= pictures, qPrintable(QString("%1 framed pictures").arg(framed)));
        const QString lines = CheckEveryLineWhole(*book.engine);
        QVERIFY2(lines.isEmpty(), qPrintable(lines));
    }

    // A picture that is a page of its own (an EPUB cover, an FB2 coverpage,
    // a spine picture), of every aspect at every page size: its ink is on
    // one page only, whole and inside the page, and the page after it
    // starts with text.
    void fullPagePictures() {
        const QSize sizes[] = {kPhone, QSize(600, 800), QSize(226, 218), QSize(320, 240)};
        const QString aspects[] = {"600x900", "1200x1600", "2000x300", "300x2000", "800x800", "240x320"};
        const QString kinds[] = {"fit-cover-%1.epub", "fit-coverpage-%1.fb2", "fit-spine-%1.epub"};
        auto art = [](QRgb c) { return Near(c, qRgb(204, 0, 204), 8) || (Near(c, kFrameGreen, 8) && qRed(c) < 40); };
        auto check = [&](const QString& name, QSize size) -> QString {
            const Book book = Convert(name, size);
            std::vector<size_t> shown;
            for (size_t i = 0; i + 1 < book.pages.size(); ++i)
                if (!BoundsOf(book.pages[i], art).isEmpty()) shown.push_back(i);
            if (shown.size() != 1) return QString("the picture is on %1 pages").arg(shown.size());
            const QString whole = CheckPicturesWhole({book.pages[shown[0]], book.pages[shown[0]]});
            if (!whole.isEmpty()) return whole;
            const QString edges = CheckEdges(book.pages);
            if (!edges.isEmpty()) return edges;
            if (shown[0] + 2 >= book.pages.size()) return "no page after the picture";
            const std::vector<int> runs = DarkRunStarts(book.pages[shown[0] + 1]);
            if (runs.empty() || runs.front() >= 12) return "the page after it starts with no text";
            return QString();
        };
        QStringList failures;
        for (const QSize size : sizes)
            for (const QString& kind : kinds)
                for (const QString& aspect : aspects) {
                    const QString failure = check(kind.arg(aspect), size);
                    if (!failure.isEmpty())
                        failures << QString("%1 at %2 x %3: %4")
                                        .arg(kind.arg(aspect))
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(failure);
                }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    // A heading's word wider than the page is drawn smaller until it fits,
    // never below the body size, and is broken only where it does not fit
    // even then; on a large page the heading keeps its size.
    void headingWords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("broken");  // the word cannot fit at the body size
        QTest::addColumn<bool>("smaller");
        const QByteArray fb2 =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
            "<description><title-info><author><first-name>Анна</first-name><last-name>Автор</last-name></author>"
            "<book-title>Книга с примечаниями</book-title><lang>ru</lang></title-info></description>"
            "<body><section><title><p>Глава первая</p></title><p>Текст главы идёт здесь.</p></section></body>"
            "</FictionBook>";
        auto html = [](const char* heading) {
            return QByteArray("<!DOCTYPE html><html><body><h1>") + heading +
                   "</h1><p>The text of the chapter.</p></body></html>";
        };
        QTest::newRow("FB2 title") << "title.fb2" << fb2 << kPhone << false << true;
        QTest::newRow("FB2 title, large page") << "title.fb2" << fb2 << QSize(600, 800) << false << false;
        QTest::newRow("HTML heading") << "heading.html" << html("Достопримечательности города") << kPhone << false
                                      << true;
        QTest::newRow("too long even at the body size")
            << "long.html" << html("Pneumonoultramicroscopicsilicovolcanoconiosis here") << kPhone << true << true;
    }
    void headingWords() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, broken);
        QFETCH(bool, smaller);
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        // A heading's size to the body's, and whether a word of it is broken.
        auto heading = [](const QTextDocument& d, qreal* share) {
            const QFont standard = d.defaultFont();
            const qreal body = standard.pixelSize() > 0 ? standard.pixelSize() : standard.pointSizeF() * 96 / 72;
            QTextBlock block = d.begin();
            while (block.isValid() && block.blockFormat().headingLevel() != 1) block = block.next();
            if (!block.isValid()) return false;
            const QFont font = block.begin().fragment().charFormat().font();
            *share = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72) / body;
            const QString text = block.text();
            for (int i = 1; i < block.layout()->lineCount(); ++i) {
                const QChar before = text[block.layout()->lineAt(i).textStart() - 1];
                if (!before.isSpace() && before != QChar::LineSeparator) return true;  // a line starts inside a word
            }
            return false;
        };
        const Book book = Convert(name, size);
        const QString edges = CheckEdges(book.pages);
        QVERIFY2(edges.isEmpty(), qPrintable(edges));
        qreal share = 0, wide = 0;
        QCOMPARE(heading(book.engine->Document(), &share), broken);
        heading(Convert(name, QSize(1920, 1080)).engine->Document(), &wide);
        QVERIFY2(share >= 1, qPrintable(QString("the heading at %1 times the body").arg(share)));
        QCOMPARE(share < wide, smaller);
        if (broken) QCOMPARE(share, 1.0);
        qInfo("%s: the heading at %.2f times the body (%.2f on a large page)", qPrintable(name), share, wide);
    }

    // A table too wide for the page: no word of a cell broken unless it
    // alone is wider than the text, no text below the readable floor; one
    // that cannot keep its words whole even so is read row by row, each
    // cell under its column's header.
    void tableWords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reflowed");
        QTest::newRow("8 columns, EPUB") << "table8.epub" << true;
        QTest::newRow("8 columns, HTML") << "table8.html" << true;
        QTest::newRow("3 columns, EPUB") << "table3.epub" << false;
        QTest::newRow("3 columns, HTML") << "table3.html" << false;
    }
    void tableWords() {
        QFETCH(QString, name);
        QFETCH(bool, reflowed);
        const Book book = Convert(name);
        const QString series = CheckSeries(book.pages);
        QVERIFY2(series.isEmpty(), qPrintable(series));
        const QString edges = CheckEdges(book.pages);
        QVERIFY2(edges.isEmpty(), qPrintable(edges));
        const QStringList broken = BrokenWords(*book.engine, kPhone.width());
        QVERIFY2(broken.isEmpty(), qPrintable("broken words: " + broken.join(", ")));
        const QTextDocument& d = book.engine->Document();
        QVERIFY2(SmallestText(d) >= 11, qPrintable(QString("text of %1 px").arg(SmallestText(d))));
        const QString text = d.toPlainText();
        QTextTable* table = d.find("cell12 value").currentTable();
        QCOMPARE(table == nullptr, reflowed);
        if (reflowed) {
            for (const QString& cell :
                 {QStringLiteral("Column number 0: cell00 value"), QStringLiteral("Column number 3: cell23 value"),
                  QStringLiteral("Column number 7: cell27 value")})
                QVERIFY2(text.contains(cell), qPrintable(cell));
            QVERIFY(!text.contains(QRegularExpression("Column number 0\\s*\\n\\s*Column number 1")));
        }
        qInfo("%s: %d pages, text of %d px at least", qPrintable(name), int(book.pages.size()) - 1, SmallestText(d));
    }

    // The notes of an EPUB or HTML chapter follow its text, in a smaller
    // size, each under its number; not where the body holds them, no page
    // per note, no link back.
    void bookNotes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("notes");   // the notes' text, each after its chapter's
        QTest::addColumn<QStringList>("after");   // the text each note follows
        QTest::addColumn<QStringList>("before");  // the text each precedes, or nothing
        QTest::newRow("pandoc EPUB") << "footnotes.epub"
                                     << QStringList{"The first note says", "The second note says",
                                                    "The third note belongs"}
                                     << QStringList{"Another with a second", "Another with a second",
                                                    "Text of the second chapter"}
                                     << QStringList{"Chapter Two", "Chapter Two", ""};
        QTest::newRow("pandoc HTML") << "footnotes.html"
                                     << QStringList{"The first note says", "The second note says",
                                                    "The third note belongs"}
                                     << QStringList{"Text of the second chapter", "Text of the second chapter",
                                                    "Text of the second chapter"}
                                     << QStringList{"", "", ""};
        QTest::newRow("EPUB 3 asides") << "aside.epub" << QStringList{"The aside note 1", "The aside note 2"}
                                       << QStringList{"after the aside 1", "after the aside 2"}
                                       << QStringList{"Chapter Two", ""};
    }
    void bookNotes() {
        QFETCH(QString, name);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, after);
        QFETCH(QStringList, before);
        const Book book = Convert(name);
        const QString series = CheckSeries(book.pages);
        QVERIFY2(series.isEmpty(), qPrintable(series));
        const QTextDocument& d = book.engine->Document();
        const QString text = d.toPlainText();
        const QFont standard = d.defaultFont();
        const int body = standard.pixelSize() > 0 ? standard.pixelSize() : qRound(standard.pointSizeF() * 96 / 72);
        QVERIFY2(!text.contains(QChar(0x21A9)), "a link back from a note is shown");
        for (int n = 0; n < notes.size(); ++n) {
            QCOMPARE(text.count(notes[n]), 1);
            const int at = int(text.indexOf(notes[n]));
            QVERIFY2(at > text.indexOf(after[n]), qPrintable(notes[n] + " before " + after[n]));
            if (!before[n].isEmpty())
                QVERIFY2(at < text.indexOf(before[n]), qPrintable(notes[n] + " after " + before[n]));
            const QTextCursor note = d.find(notes[n]);
            // No page per note: neither it nor its number asks for one.
            for (const QTextBlock& block : {note.block(), note.block().previous()})
                QCOMPARE(block.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
            QVERIFY(note.charFormat().font().pixelSize() > 0 && note.charFormat().font().pixelSize() < body);
            // Its number in the block above it.
            const QString number = note.block().previous().text().trimmed();
            QVERIFY2(!number.isEmpty() && number.size() <= 3 && number[0].isDigit(), qPrintable(number));
        }
    }

    // An FB2 table long enough to go on over pages keeps its grid, and no
    // page has its border, or anything, in its top two rows.
    void fb2TableGrid() {
        QByteArray rows;
        for (int r = 0; r < 40; ++r)
            rows += QString("<tr><td>Row %1</td><td>second cell</td><td>third</td></tr>").arg(r).toUtf8();
        const QByteArray fb2 =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
            "<description><title-info><book-title>Grid</book-title><lang>en</lang></title-info>"
            "</description><body><section><title><p>Tables</p></title><p>Before.</p><table>" +
            rows + "</table><p>After.</p></section></body></FictionBook>";
        QFile file(Path("grid.fb2"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fb2) == fb2.size());
        file.close();
        for (const QSize size : {kPhone, QSize(226, 218), QSize(600, 800)}) {
            const Book book = Convert("grid.fb2", size);
            QTextTable* table = book.engine->Document().find("second cell").currentTable();
            QVERIFY(table != nullptr && table->format().border() > 0);
            const QString edges = CheckEdges(book.pages);
            QVERIFY2(edges.isEmpty(), qPrintable(QString("%1 x %2: ").arg(size.width()).arg(size.height()) + edges));
            const QString series = CheckSeries(book.pages);
            QVERIFY2(series.isEmpty(), qPrintable(series));
            // The grid: rows of ink across most of the table on every page it is on.
            const QTextDocument& d = book.engine->Document();
            int ruled = 0, holding = 0;
            for (size_t i = 0; i + 1 < book.pages.size(); ++i) {
                const PageSpan& span = book.engine->Page(int(i));
                const QTextCursor cell = d.find("second cell", span.FirstPosition);
                if (cell.isNull() || cell.position() > span.EndPosition) continue;
                ++holding;
                const QImage& page = book.pages[i];
                for (int y = 0; y < page.height(); ++y) {
                    int run = 0, longest = 0;  // a rule across the table: text leaves gaps
                    for (int x = 0; x < page.width(); ++x) {
                        run = Inked(page.pixel(x, y) | 0xFF000000) ? run + 1 : 0;
                        longest = std::max(longest, run);
                    }
                    if (longest >= 100) {
                        ++ruled;
                        break;
                    }
                }
            }
            QVERIFY2(holding >= 2 && ruled == holding, qPrintable(QString("%1 x %2: %3 of %4 pages ruled")
                                                                      .arg(size.width())
                                                                      .arg(size.height())
                                                                      .arg(ruled)
                                                                      .arg(holding)));
        }
    }

    // Inline SVG drawings are drawn as pictures at the size their width and
    // height (or viewBox) give, the book's own picture inside one of them.
    void inlineSvg() {
        const Book book = Convert("inline-svg.epub");
        const QString series = CheckSeries(book.pages);
        QVERIFY2(series.isEmpty(), qPrintable(series));
        QRect magenta, yellow, blue;
        for (size_t i = 0; i + 1 < book.pages.size(); ++i) {
            magenta |= BoundsOf(book.pages[i], [](QRgb c) { return Near(c, qRgb(204, 0, 204), 8); });
            yellow |= BoundsOf(book.pages[i], [](QRgb c) { return Near(c, qRgb(255, 204, 0), 8); });
            blue |= BoundsOf(book.pages[i], [](QRgb c) { return Near(c, qRgb(0, 102, 255), 8); });
        }
        QVERIFY2(std::abs(magenta.width() - 200) <= 2 && std::abs(magenta.height() - 100) <= 2,
                 qPrintable(QString("the drawing is %1 x %2").arg(magenta.width()).arg(magenta.height())));
        QVERIFY2(std::abs(yellow.width() - 120) <= 2 && std::abs(yellow.height() - 60) <= 2,
                 qPrintable(QString("the drawing is %1 x %2").arg(yellow.width()).arg(yellow.height())));
        QVERIFY2(!blue.isEmpty() && yellow.contains(blue), "the book's picture inside the drawing");
        const QString text = book.engine->Document().toPlainText();
        QVERIFY(text.indexOf("Before the drawing") < text.indexOf("After the drawings"));
    }

    // The cover is the first page, alone and filling it; pandoc's title page
    // shows it no second time; each chapter starts a page, the title once.
    void coverAndChapters() {
        const Book book = Convert("chapters.epub");
        const QImage& first = book.pages.front();
        const QRect fill = BoundsOf(first, [](QRgb c) { return Near(c, qRgb(204, 0, 204)); });
        QVERIFY2(fill.height() > kPhone.height() * 3 / 4 || fill.width() > kPhone.width() * 3 / 4,
                 qPrintable(QString("the cover is %1 x %2").arg(fill.width()).arg(fill.height())));
        for (size_t i = 1; i < book.pages.size(); ++i)
            QVERIFY(BoundsOf(book.pages[i], [](QRgb c) { return Near(c, qRgb(204, 0, 204), 20); }).isEmpty());
        for (const QString& chapter : {"Chapter 1", "Chapter 2", "Chapter 3"}) {
            const int page = PageStartingWith(*book.engine, chapter);
            QVERIFY2(page > 0, qPrintable(chapter + " starts no page"));
            const std::vector<int> runs = DarkRunStarts(book.pages[size_t(page)]);
            QVERIFY(!runs.empty() && runs.front() < 12);  // its first line at the page's top
        }
        QCOMPARE(book.engine->Document().toPlainText().count("Three Chapters"), 1);
        QCOMPARE(book.engine->Document().begin().next().blockFormat().stringProperty(marks::kLanguage), "en");
    }

    // Pictures of the spine are pages of their own; a foreign item shows
    // through its fallback, one without any is left out with a warning.
    void spineItems() {
        const Book spine = Convert("spine.epub");
        int blue = 0, svg = 0;
        for (const QImage& page : spine.pages) {
            blue += !BoundsOf(page, [](QRgb c) { return Near(c, qRgb(0, 102, 255)); }).isEmpty();
            svg += BoundsOf(page, [](QRgb c) { return Near(c, qRgb(204, 0, 204), 8); }).width() > 100;
        }
        QCOMPARE(blue, 1);
        QCOMPARE(svg, 1);
        QVERIFY(PageStartingWith(*spine.engine, "After") > 0);

        warnings_.clear();
        const Book fallback = Convert("fallback.epub");
        const QString text = fallback.engine->Document().toPlainText();
        QVERIFY(text.contains("Fallback text"));
        QVERIFY(!text.contains("foreign") && !text.contains("never shown"));
        QVERIFY2(warnings_.filter("lost.xyz").size() == 1, qPrintable(warnings_.join('\n')));
        int pictures = 0;
        for (size_t i = 0; i + 1 < fallback.pages.size(); ++i)
            pictures += !BoundsOf(fallback.pages[i], [](QRgb c) { return Near(c, qRgb(0, 102, 255), 8); }).isEmpty();
        QCOMPARE(pictures, 1);
    }

    // Three fixed-layout pages are three pages, each the whole drawn page.
    void fixedLayout() {
        const Book book = Convert("fixed.epub");
        QCOMPARE(book.pages.size(), size_t(4));
        const QRgb fills[] = {qRgb(204, 0, 204), qRgb(0, 102, 255), qRgb(0, 204, 0)};
        for (int i = 0; i < 3; ++i) {
            const QRect art = BoundsOf(book.pages[size_t(i)], [&](QRgb c) { return Near(c, fills[i], 8); });
            QVERIFY(art.width() > kPhone.width() * 2 / 3);
            // The page's text is drawn under its picture, within the page.
            const QImage below =
                book.pages[size_t(i)].copy(0, art.bottom() + 1, kPhone.width(), kPhone.height() - art.bottom() - 1);
            QVERIFY(!BoundsOf(below, Dark).isEmpty());
        }
    }

    // An FB2's table keeps its grid, its notes follow the chapter that links
    // to them, in a smaller size, and its title shows once.
    void fb2TableNotesTitle() {
        const Book book = Convert("notes.fb2");
        const QTextDocument& d = book.engine->Document();
        const QString text = d.toPlainText();
        QCOMPARE(text.count("Notes And Tables"), 1);
        for (int n = 1; n <= 3; ++n) {
            const int note = int(text.indexOf(QString("Note number %1").arg(n)));
            QVERIFY(note > text.indexOf(QString("Chapter %1").arg(n)));
            if (n < 3) QVERIFY(note < text.indexOf(QString("Chapter %1").arg(n + 1)));
            QCOMPARE(PageStartingWith(*book.engine, QString("Note number %1").arg(n)), -1);  // no page per note
            const QTextCursor at = d.find(QString("Note number %1").arg(n));
            const QFont standard = d.defaultFont();
            const int body = standard.pixelSize() > 0 ? standard.pixelSize() : qRound(standard.pointSizeF() * 96 / 72);
            QVERIFY(at.charFormat().font().pixelSize() > 0 && at.charFormat().font().pixelSize() < body);
        }
        QTextCursor cell = d.find("tall");
        QTextTable* table = cell.currentTable();
        QVERIFY(table);
        QCOMPARE(table->columns(), 3);
        QCOMPARE(table->rows(), 4);
        QCOMPARE(table->cellAt(cell).rowSpan(), 2);
        QCOMPARE(table->cellAt(d.find("Both")).columnSpan(), 2);
        QCOMPARE(d.find("Chapter 2").block().blockFormat().stringProperty(marks::kLanguage), "en");
    }

    // Justified paragraphs end at the right margin, indented ones start
    // right of the left margin; small caps draw; the @media rule applies on
    // a small page and not on a large one; the body's padding does not
    // narrow the text.
    void paragraphStyles() {
        const Book book = Convert("style.epub");
        int full = 0, atRight = 0, indented = 0;
        for (size_t i = 0; i + 1 < book.pages.size(); ++i) {
            const std::vector<InkLine> lines = InkLines(book.pages[i]);
            int right = 0, left = kPhone.width();
            for (const InkLine& line : lines) right = std::max(right, line.right), left = std::min(left, line.left);
            for (const InkLine& line : lines) {
                if (line.right - line.left < kPhone.width() / 2) continue;  // a paragraph's last line
                ++full;
                atRight += line.right >= right - 2;
                indented += line.left > left + 10;
            }
        }
        QVERIFY2(atRight * 100 >= full * 80,
                 qPrintable(QString("%1 of %2 full lines at the right").arg(atRight).arg(full)));
        QVERIFY2(indented >= 8, qPrintable(QString("%1 indented lines").arg(indented)));
        qInfo("justified: %d of %d full lines end within 2 px of the right margin; %d indented", atRight, full,
              indented);
        // The body's 50 px padding is capped: the text starts near the left edge.
        QVERIFY(BoundsOf(book.pages[1], Dark).left() < 20);
        const QTextCursor caps = book.engine->Document().find("Small capitals");
        QCOMPARE(caps.charFormat().fontCapitalization(), QFont::SmallCaps);
        auto red = [](const Book& b) {
            int pages = 0;
            for (const QImage& page : b.pages)
                pages +=
                    !BoundsOf(page, [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }).isEmpty();
            return pages;
        };
        QVERIFY(red(book) > 0);
        QCOMPARE(red(Convert("style.epub", QSize(1080, 1440))), 0);
    }

    // The book's own font draws other glyphs than the book without it; an
    // obfuscated copy (IDPF's or Adobe's) the same as the plain one;
    // serif other pages than sans-serif.
    void fonts() {
        const Book plain = Convert("style.epub");
        const Book without = Convert("style-nofont.epub");
        QVERIFY(plain.pages[1] != without.pages[1]);
        for (const QString& copy : {"style-obfuscated.epub", "style-adobe.epub"}) {
            const Book obfuscated = Convert(copy);
            QCOMPARE(obfuscated.pages.size(), plain.pages.size());
            for (size_t i = 0; i < plain.pages.size(); ++i) QVERIFY(obfuscated.pages[i] == plain.pages[i]);
        }
        const Book serif = Convert("style-serif.epub");
        const Book sans = Convert("style-sans.epub");
        QVERIFY(serif.pages[1] != sans.pages[1]);
        QVERIFY(sans.pages[1] == without.pages[1]);  // the missing font falls back to sans-serif
    }

    // A hard-wrapped text reflows into fewer pages than with its line
    // breaks kept; a poem keeps its lines either way.
    void reflow() {
        const Book wrapped = Convert("wrapped.txt");
        const Book kept = Convert("wrapped.txt", kPhone, app::Reflow::Off);
        QVERIFY2(wrapped.pages.size() < kept.pages.size(),
                 qPrintable(QString("%1 pages reflowed, %2 kept").arg(wrapped.pages.size()).arg(kept.pages.size())));
        qInfo("hard-wrapped text: %d pages reflowed, %d with its breaks kept", int(wrapped.pages.size()),
              int(kept.pages.size()));
        const Book poem = Convert("poem.txt");
        const Book poemKept = Convert("poem.txt", kPhone, app::Reflow::Off);
        QCOMPARE(poem.pages.size(), poemKept.pages.size());
        for (size_t i = 0; i < poem.pages.size(); ++i) QVERIFY(poem.pages[i] == poemKept.pages[i]);
        const Book poemOn = Convert("poem.txt", kPhone, app::Reflow::On);
        QCOMPARE(poemOn.engine->Document().blockCount(), poem.engine->Document().blockCount());
    }
};

PAGE_TESTS(BookPageTests)

#include "test_books.moc"
