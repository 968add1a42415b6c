// Batch mode's page options and book, without a window: the command line
// read into a conversion request, and a whole conversion with its CBZ read
// back with libzip.
#include "Application.h"
#include "BatchMode.h"
#include "PageChecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace test_pages;

// Checks batch mode at two depths: the option rows stop at the parsed request, while the book rows
// run a whole conversion into a new folder and compare the archive with the page files beside it.
class BatchTests : public QObject {
    Q_OBJECT
    Folders folders;

    QString NewFolder() { return folders.New(); }

private slots:
    // Each row gives the arguments, the start of the expected error and the expected request. An
    // empty error means the parse must succeed; in the other rows the columns after it are fillers
    // that batchOptions never compares.
    void batchOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("palette");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("flags");  // 1 crisp, 2 hyphenate, 4 cbz
        const QSize qvga(240, 320);
        QTest::newRow("defaults") << QStringList{"a.txt"} << "" << qvga << 0 << 0 << 100 << 0;
        QTest::newRow("eink6") << QStringList{"a.txt", "--size", "eink6"} << "" << QSize(600, 800) << 0 << 0 << 100
                               << 0;
        // The option comes before the file name here and after it in the other rows, so both
        // orders must parse.
        QTest::newRow("qvga-landscape") << QStringList{"--size", "qvga-landscape", "a.txt"} << "" << QSize(320, 240)
                                        << 0 << 0 << 100 << 0;
        QTest::newRow("eink6-hd") << QStringList{"a.txt", "--size", "eink6-hd"} << "" << QSize(758, 1024) << 0 << 0
                                  << 100 << 0;
        QTest::newRow("numbers still") << QStringList{"a.txt", "--size", "300x400"} << "" << QSize(300, 400) << 0 << 0
                                       << 100 << 0;
        QTest::newRow("all options") << QStringList{"a.txt", "--palette", "gray16", "--crisp",     "--margin",
                                                    "12",    "--spacing", "150",    "--hyphenate", "--cbz"}
                                     << "" << qvga << int(PagePalette::Gray16) << 12 << 150 << 7;
        QTest::newRow("bw") << QStringList{"a.txt", "--palette", "bw"} << "" << qvga << int(PagePalette::BlackWhite)
                            << 0 << 100 << 0;
        QTest::newRow("gray4") << QStringList{"a.txt", "--palette", "gray4"} << "" << qvga << int(PagePalette::Gray4)
                               << 0 << 100 << 0;
        // From here on the rows must fail, each message quoting the refused value or naming the
        // option left without one.
        QTest::newRow("unknown size") << QStringList{"a.txt", "--size", "kindle"} << "invalid page size 'kindle'"
                                      << qvga << 0 << 0 << 100 << 0;
        QTest::newRow("unknown palette") << QStringList{"a.txt", "--palette", "gray8"} << "invalid palette 'gray8'"
                                         << qvga << 0 << 0 << 100 << 0;
        QTest::newRow("palette without a value")
            << QStringList{"a.txt", "--palette"} << "--palette needs a value" << qvga << 0 << 0 << 100 << 0;
        // The -3 must be taken as the margin's value and refused as such, not read as another
        // option.
        QTest::newRow("negative margin") << QStringList{"a.txt", "--margin", "-3"} << "invalid margin '-3'" << qvga << 0
                                         << 0 << 100 << 0;
        QTest::newRow("margin not a number")
            << QStringList{"a.txt", "--margin", "5px"} << "invalid margin '5px'" << qvga << 0 << 0 << 100 << 0;
        QTest::newRow("spacing too small")
            << QStringList{"a.txt", "--spacing", "10"} << "invalid line spacing '10'" << qvga << 0 << 0 << 100 << 0;
    }
    void batchOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QSize, size);
        QFETCH(int, palette);
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(int, flags);
        app::BatchOptions options;
        const app::CommandLineError parsed = app::ParseBatchOptions(arguments, options);
        const QString got = parsed ? app::TextOf(parsed.message) : QString();
        // The expected error is only a prefix, so the message may go on after it. A parse that
        // succeeds in an error row leaves got empty, which fails the prefix check.
        QVERIFY2(error.isEmpty() ? got.isEmpty() : got.startsWith(error), qPrintable(got));
        if (!error.isEmpty()) return;
        const ConversionRequest& r = options.request;
        QCOMPARE(QSize(r.PageWidth, r.PageHeight), size);
        QCOMPARE(int(r.Options.Palette), palette);
        QCOMPARE(r.Options.Margin, margin);
        QCOMPARE(r.Options.Spacing, spacing);
        // Packs the three switches as the flags column does; the shifts bind tighter than |, so
        // crisp and cbz without hyphenate give 1 | 4 = 5.
        QCOMPARE(int(r.Options.Crisp) | int(r.Options.Hyphenate) << 1 | int(r.WriteBook) << 2, flags);
    }

    void book_data() {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("bookName");
        QTest::newRow("one page") << 1 << "one"
                                  << "one.cbz";
        QTest::newRow("several pages") << 25 << "several"
                                       << "several.cbz";
        QTest::newRow("Russian series name") << 12 << QString::fromUtf8("книга") << QString::fromUtf8("книга.cbz");
        // The empty name is still passed as the value of --series, and the book must then be
        // called pages.cbz.
        QTest::newRow("no series name") << 12 << ""
                                        << "pages.cbz";
    }
    void book() {
        QFETCH(int, paragraphs);
        QFETCH(QString, series);
        QFETCH(QString, bookName);
        // Each row needs a folder of its own, since the listings below take in every .gif and .cbz
        // there.
        const QString folder = NewFolder();
        QFile text(folder + "/book.txt");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(Prose(paragraphs).toUtf8());
        text.close();
        app::BatchOptions options;
        QVERIFY(!app::ParseBatchOptions({text.fileName(), "--cbz", "--series", series, "--folder", folder}, options));
        QCOMPARE(app::RunBatch(options), 0);
        QStringList pages = QDir(folder).entryList({"*.gif"}, QDir::Files, QDir::Name);
        // Even the one-page row must leave two files, the page and the closing repeat; with fewer,
        // removing the last would leave nothing to compare.
        QVERIFY(pages.size() >= 2);
        pages.removeLast();  // the closing repeat stays out of the book
        const std::vector<ZipEntry> entries = ReadZip(folder + "/" + bookName);
        QCOMPARE(int(entries.size()), pages.size());
        // Entries are matched by index, so the archive must hold the pages in file name order,
        // stored without compression and equal byte for byte.
        for (size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].Name, pages[int(i)]);
            QCOMPARE(entries[i].Method, int(ZIP_CM_STORE));
            QVERIFY(entries[i].Bytes == FileBytes(folder + "/" + pages[int(i)]));
        }
        // The pattern also catches names that go on after .cbz, and Hidden adds dot files, so the
        // one match is the book itself.
        QCOMPARE(QDir(folder).entryList({"*.cbz*"}, QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
    }
};

// The .moc include has to follow because the Q_OBJECT class is declared in a .cpp file, not in a
// header.
QTEST_MAIN(BatchTests)
#include "test_batch.moc"
