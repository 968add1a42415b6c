// On a desktop as users have one (Xvfb, openbox, a 32-pixel top panel; see
// tests/desktop/run_desktop.sh): the window's pages are the batch mode's
// pages, byte for byte, in the first, second and third conversion of a run,
// whatever lies over the page window; Esc and Stop end a conversion after
// the current page, or its layout before the first.
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

#include "TestSupport.h"
#include "WindowFixture.h"

namespace {

QStringList PageFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList({"*.gif"}, QDir::Files);
    // By number, not by name: 999 < 1000.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    return names;
}

QList<QByteArray> PageBytes(const QString& folder) {
    QList<QByteArray> pages;
    for (const QString& name : PageFiles(folder)) {
        QFile file(folder + '/' + name);
        pages.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return pages;
}

QString WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QByteArray NumberedLines(int count) {
    QByteArray text;
    for (int i = 1; i <= count; ++i) text += "Line " + QByteArray::number(i) + ": the quick brown fox\n";
    return text;
}

}  // namespace

class ScreenTests : public QObject {
    Q_OBJECT
    WindowFixture f;

    // The batch mode's pages of the file, made by the real binary without a
    // display at all.
    QList<QByteArray> BatchPages(const QString& file, int width, int height) {
        const QString folder = f.dir.filePath("batch-" + QString::number(++batches_));
        QDir().mkpath(folder);
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        batch.setProcessEnvironment(env);
        batch.start(PAGELUX_BINARY, {"--convert", file, "--size", QString("%1x%2").arg(width).arg(height), "--series",
                                     "b", "--folder", folder});
        if (!batch.waitForFinished(60000) || batch.exitCode() != 0) {
            qWarning() << batch.readAllStandardError();
            return {};
        }
        return PageBytes(folder);
    }
    int batches_ = 0;

private slots:
    void init() {
        ConversionSettings = TConversionSettings{};
        f.Create();
        Form2->show();  // a first start: no config.ini yet, Apply writes one
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        f.errors.clear();
    }
    void cleanup() { f.Destroy(); }

    void guiConversionsAreTheBatchPages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("120 lines, 240 x 320") << QString("lines.txt") << 240 << 320;
        QTest::newRow("formatted RTF, 226 x 218") << QString(PAGELUX_FIXTURES "/rtf/formatting.rtf") << 226 << 218;
        QTest::newRow("larger than the screen") << QString("lines.txt") << 2000 << 1500;
        // Read at Open for another size, read again at Convert for the page's.
        QTest::newRow("a book's @media rules, 240 x 320") << QString("media.html") << 240 << 320;
    }
    void guiConversionsAreTheBatchPages() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        if (file == "lines.txt") file = WriteText(f.dir.filePath(file), NumberedLines(120));
        if (file == "media.html") {
            QByteArray body;
            for (int i = 1; i <= 40; ++i) body += "<p>Paragraph " + QByteArray::number(i) + " of the book.</p>";
            file = WriteText(f.dir.filePath(file),
                             "<html><head><style>@media (max-width: 300px) { p { color: #c00000; margin: 0 } "
                             "body { padding: 40px } }</style></head><body>" +
                                 body + "</body></html>");
            Form2->RadioButton3->setChecked(true);  // Open reads it for a large page
            Form2->AdvSpinEdit1->setValue(800);
            Form2->AdvSpinEdit2->setValue(600);
        }
        const QList<QByteArray> batch = BatchPages(file, width, height);
        QVERIFY(batch.size() >= 2);
        QCOMPARE(batch.back(), batch[batch.size() - 2]);  // the closing repeat

        Form1->LoadDocument(file);
        Form1->RichEdit1->selectAll();  // a selection never shows in a page
        for (int run = 1; run <= 3; ++run) {
            const QString folder = f.PrepareConversion("gui", width, height);
            Form2->move(0, 0);  // over the page window
            Form2->raise();
            Form2->AdvGlowButton1->click();
            f.WaitForConversion();
            QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
            const QList<QByteArray> pages = PageBytes(folder);
            QCOMPARE(pages.size(), batch.size());
            for (qsizetype i = 0; i < pages.size(); ++i)
                QVERIFY2(pages[i] == batch[i], qPrintable(QString("conversion %1, page %2").arg(run).arg(i)));
            QVERIFY(!Form1->Frameless());
            QVERIFY(Form1->AdvDockPanel1->isVisible());
        }
        QCOMPARE(ConversionSettings.PageNumber, 1600 + 3 * int(batch.size()));
    }

    void progressAndOneDocument() {
        WriteText(f.dir.filePath("lines.txt"), NumberedLines(60));
        Form1->LoadDocument(f.dir.filePath("lines.txt"));
        f.PrepareConversion("progress");
        QStringList labels;
        int files = 0;
        bool locked = true;
        connect(Form1, &TForm1::PageWritten, this, [&](const QString&, int, int all) {
            files = all;
            labels << Form2->LabelPages->text();
            locked = locked && Form1->RichEdit1->isReadOnly() && !Form2->AdvGlowButton1->isEnabled() &&
                     !Form2->AdvGlowButton2->isEnabled() && Form2->AdvGlowButton3->isEnabled() &&
                     Form2->AdvProgressBar1->isVisible() && Form2->AdvProgressBar1->maximum() == all;
        });
        Form2->AdvGlowButton1->click();
        f.WaitForConversion();
        QVERIFY(locked);
        QCOMPARE(labels.size(), files);
        QStringList want;
        for (int i = 1; i <= files; ++i)
            want << QString::fromUtf8("Страница %1 из %2").arg(std::min(i, files - 1)).arg(files - 1);
        QCOMPARE(labels, want);
        QCOMPARE(Form2->LabelPages->text(), QString::fromUtf8("Записано страниц: %1").arg(files));
        QVERIFY(!Form1->RichEdit1->isReadOnly());
        QVERIFY(Form2->AdvGlowButton1->isEnabled());
        QVERIFY(!Form2->AdvGlowButton3->isEnabled());
    }

    // A key pressed right after Convert reaches the layout: no page is
    // written and the window keeps its look; one pressed during the layout
    // of a text of several pieces stops it between two of them.
    void stopRightAfterConvert_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("round");
        QTest::newRow("Esc in the settings window") << QString("settings") << 3000 << 1;
        QTest::newRow("Esc in the page window") << QString("page") << 3000 << 1;
        QTest::newRow("the Stop button") << QString("button") << 3000 << 1;
        QTest::newRow("Esc during the layout of a long text") << QString("settings") << 12000 << 3;
        QTest::newRow("the Stop button during the layout") << QString("button") << 12000 << 3;
    }
    void stopRightAfterConvert() {
        QFETCH(QString, how);
        QFETCH(int, lines);
        QFETCH(int, round);
        WriteText(f.dir.filePath("long.txt"), NumberedLines(lines));
        Form1->LoadDocument(f.dir.filePath("long.txt"));
        const QString folder = f.PrepareConversion("stop");
        // A key reaches the active window: the settings window after a click
        // on Convert, the page window when the user has clicked it.
        QWidget* active = how == "page" ? static_cast<QWidget*>(Form1) : Form2;
        active->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(active));
        const bool frameless = Form1->Frameless();
        // Runs at the given round of events after the click, as a key
        // pressed then would.
        int left = round;
        std::function<void()> press;
        press = [&] {
            if (--left > 0) return QTimer::singleShot(0, this, press);
            if (how == "settings") QTest::keyClick(Form2, Qt::Key_Escape);
            if (how == "page") QTest::keyClick(Form1->PageView1, Qt::Key_Escape);
            if (how == "button") QTest::mouseClick(Form2->AdvGlowButton3, Qt::LeftButton);
        };
        QTimer::singleShot(0, this, press);
        QTest::mouseClick(Form2->AdvGlowButton1, Qt::LeftButton);
        f.WaitForConversion();
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        const QList<QByteArray> pages = PageBytes(folder);
        // The key may come before the first page: the loop runs from the event loop.
        QVERIFY2(pages.size() <= 2, qPrintable(QString::number(pages.size())));
        if (pages.size() == 2) QVERIFY(pages[0] != pages[1]);  // no closing repeat
        QCOMPARE(Form2->LabelPages->text(), QString::fromUtf8("Остановлено, записано страниц: %1").arg(pages.size()));
        QVERIFY(!Form1->Converting());
        QVERIFY(!Form1->RichEdit1->isReadOnly());
        QVERIFY(Form2->AdvGlowButton1->isEnabled());
        QVERIFY(!Form2->AdvGlowButton3->isEnabled());
        // Stopped in the layout, the window never became a page.
        QCOMPARE(Form1->Frameless(), pages.isEmpty() ? frameless : false);
        QVERIFY(Form1->AdvDockPanel1->isVisible());
        QVERIFY(Form1->RichEdit1->isVisible());
        QVERIFY(Form2->isVisible());  // Esc stopped the conversion, it did not hide the window
        if (lines > 3000) QVERIFY(pages.isEmpty());
    }

    void escWithoutAConversionHidesSettings() {
        QVERIFY(Form2->isVisible());
        Form2->activateWindow();  // a key reaches the active window
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTest::keyClick(Form2, Qt::Key_Escape);
        QVERIFY(!Form2->isVisible());
    }

    void badSeriesNameRefusedAtConvert() {
        const QString folder = f.PrepareConversion("x");
        Form2->Edit1->setText("../escaped");
        Form2->AdvGlowButton1->click();
        f.WaitForConversion();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors.front().contains("cannot be used"), qPrintable(f.errors.front()));
        QCOMPARE(ConversionSettings.SeriesName, std::string("../escaped"));  // Apply stored it
        QVERIFY(PageFiles(folder).isEmpty());
        QVERIFY(QDir(f.dir.path()).entryList({"escaped*"}).isEmpty());
        QVERIFY(Form1->Frameless());
        QVERIFY(Form1->AdvDockPanel1->isVisible());
    }
};

QTEST_MAIN(ScreenTests)
#include "test_screen.moc"
