// A reading size per screen: a book on an e-ink page gets lines at least 26
// pixels apart by default, the body size asked for changes it for any text,
// every other size keeps its proportion, and a text without it keeps the
// editor's pages.
#include "PageTesting.h"
#include "PageTests.h"

#include "pages/PageOptions.h"

#include <QTextBlock>
#include <QtTest>

#include <map>

using namespace page_testing;

namespace {

// The number in each paragraph makes its text unique, and the sentence is long enough to wrap, so
// that line distances inside a paragraph can be measured. A count of 0 gives an empty string.
QString Prose(int paragraphs) {
    QString html;
    for (int i = 0; i < paragraphs; ++i)
        html += QString(
                    "<p>Paragraph %1: the reader turns a page of an old book slowly while the rain falls "
                    "outside the window and the lamp burns low over the long lines of the story.</p>")
                    .arg(i);
    return html;
}

// The distance between the tops of consecutive lines that occurs most
// often on the first page.
int LineDistance(const QImage& page) {
    // Counting distances instead of averaging them keeps paragraph gaps out of the result: starts
    // at 10, 29, 48 and 75 give 19 twice and 27 once, so 19 is returned. With fewer than two
    // starts nothing is counted and the result is 0, which is below every range tested here.
    const std::vector<int> starts = DarkRunStarts(page);
    std::map<int, int> counts;
    for (size_t i = 1; i < starts.size(); ++i) ++counts[starts[i] - starts[i - 1]];
    int best = 0, most = 0;
    // The map runs from the smallest distance up and only a higher count replaces the best, so a
    // tie goes to the smaller distance.
    for (const auto& [distance, count] : counts)
        if (count > most) best = distance, most = count;
    return best;
}

}  // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row.
// The names and types in QFETCH must match those given to addColumn.
class ReadingSizeTests : public QObject {
    Q_OBJECT

private slots:
    // A fontSize of 0 asks for no size, leaving the choice to the page size and the book flag. The
    // ranges follow from the size in pixels: 12 points are 16 pixels at 4/3 pixels a point, and
    // lines about 1.2 times that lie 18 to 20 apart; 24 points double it to 36 to 40.
    void lineDistance_data() {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<bool>("book");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        const QSize eink6(600, 800);
        QTest::newRow("eink6 book by default") << eink6 << true << 0 << 26 << 32;
        QTest::newRow("eink6 book at 12 pt") << eink6 << true << 12 << 18 << 20;
        QTest::newRow("eink6 book at 24 pt") << eink6 << true << 24 << 36 << 40;
        QTest::newRow("eink6 text keeps the editor's") << eink6 << false << 0 << 18 << 20;
        QTest::newRow("eink6 text at 18 pt") << eink6 << false << 18 << 26 << 30;
        QTest::newRow("qvga book keeps the editor's") << QSize(240, 320) << true << 0 << 18 << 20;
        QTest::newRow("viewer book keeps the editor's") << QSize(226, 218) << true << 0 << 18 << 20;
        QTest::newRow("eink7 book") << QSize(1072, 1448) << true << 0 << 48 << 52;
        QTest::newRow("600x800 given by numbers") << eink6 << true << 0 << 26 << 32;
    }
    void lineDistance() {
        QFETCH(QSize, page);
        QFETCH(bool, book);
        QFETCH(int, fontSize);
        QFETCH(int, least);
        QFETCH(int, most);
        PageOptions options;
        options.FontSize = fontSize;
        PageEngine engine(Html(Prose(40), book), LookWith(options), page);
        const std::vector<QImage> pages = WrittenPages(engine);
        const int distance = LineDistance(pages.front());
        QVERIFY2(distance >= least && distance <= most, qPrintable(QString::number(distance)));
        QCOMPARE(CheckEveryLineWhole(engine), QString());
        QCOMPARE(CheckSeries(pages), QString());
    }

    // The sizes a document sets itself, its headings' and its explicit
    // ones, grow with the body.
    void sizesKeepTheirProportion() {
        const QString html = "<h1>Title</h1><p>Body</p><p><span style=\"font-size: 24pt\">Large</span></p>";
        PageEngine editor(Html(html), LookWith(), QSize(240, 320));
        PageEngine eink(Html(html), LookWith(), QSize(600, 800));
        // Takes one size per block, from its first fragment. A font set in points reports no
        // positive pixel size, so its points are converted: 18 points become 24 pixels.
        auto sizes = [](const PageEngine& engine) {
            std::vector<int> pixels;
            for (QTextBlock block = engine.Document().begin(); block.isValid(); block = block.next()) {
                const QFont font = block.begin().fragment().charFormat().font();
                pixels.push_back(font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 4 / 3));
            }
            return pixels;
        };
        const std::vector<int> small = sizes(editor), large = sizes(eink);
        QCOMPARE(small.size(), size_t(3));
        QCOMPARE(small[1], 16);
        QCOMPARE(large[1], 24);  // 18 points
        // The body grows from 16 to 24 pixels, a ratio of 3 to 2, so twice the large size should
        // equal three times the small one. The allowance of 2 forgives one pixel of rounding: 32
        // may become 47, 48 or 49, but not 46.
        for (size_t i = 0; i < small.size(); ++i)
            QVERIFY2(std::abs(large[i] * 2 - small[i] * 3) <= 2,
                     qPrintable(QString("%1 to %2").arg(small[i]).arg(large[i])));
    }

    void deviceSizes() {
        QCOMPARE(DeviceFontSize(600, 800), 18);
        QCOMPARE(DeviceFontSize(758, 1024), 22);
        QCOMPARE(DeviceFontSize(240, 320), 0);
        QCOMPARE(DeviceFontSize(226, 218), 0);
        // Only exact dimensions match a device; one pixel more in width gives 0, no size of its
        // own.
        QCOMPARE(DeviceFontSize(601, 800), 0);
        PageOptions options;
        QCOMPARE(BodyFontSize(options, 600, 800, true), 18);
        QCOMPARE(BodyFontSize(options, 600, 800, false), 0);
        // A size asked for wins over both the book flag and the device, even where either alone
        // would give 0 or 18.
        options.FontSize = 10;
        QCOMPARE(BodyFontSize(options, 600, 800, false), 10);
        QCOMPARE(BodyFontSize(options, 240, 320, true), 10);
        // Looks each table entry up by its own dimensions, so two entries of equal dimensions but
        // different sizes would fail here.
        for (const DeviceSize& size : DeviceSizes()) QCOMPARE(DeviceFontSize(size.Width, size.Height), size.FontSize);
    }

    // Both limits, 4 and 144, are accepted. 0 is not among the rows because it means that no size
    // was asked for.
    void sizeOutOfRange_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<bool>("refused");
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << false;
        QTest::newRow("144") << 144 << false;
        QTest::newRow("145") << 145 << true;
        QTest::newRow("negative") << -12 << true;
    }
    void sizeOutOfRange() {
        QFETCH(int, fontSize);
        QFETCH(bool, refused);
        PageOptions options;
        options.FontSize = fontSize;
        try {
            // The constructor itself must refuse the size, since nothing is laid out or written
            // afterwards. Reaching the next line means that the size was accepted.
            PageEngine engine(Html("<p>Text</p>"), LookWith(options), QSize(600, 800));
            QVERIFY(!refused);
        } catch (const std::exception& error) {
            QVERIFY2(refused, error.what());
            // The text is compared exactly, so rewording the engine's message means changing it
            // here too.
            QCOMPARE(QString(error.what()), QString("The font size must be between 4 and 144 points"));
        }
    }
};

PAGE_TESTS(ReadingSizeTests)

#include "test_reading_size.moc"
