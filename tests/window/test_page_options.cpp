// The settings window's second page: its choices reach the pages, the
// preferences and the book, and a stopped conversion writes no book. The
// page options themselves are tested without a window (tests/pages).
#include "PageChecks.h"
#include "WindowFixture.h"
#include "documents/FileIO.h"
#include "ui/Preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace test_pages;

// Works the settings window as a user would, runs real conversions and looks for each choice where
// it should end up: the page images, config.ini, the preferences, the conversion request and the
// book. The tests with windows make their own WindowFixture and reset the global
// ConversionSettings, so a row does not inherit the last one's state. The test of the size cap
// needs no window; it saves and loads preferences in a temporary configuration folder.
class PageOptionTests : public QObject {
    Q_OBJECT

private slots:
    // The second page of the settings window: its choices reach the pages
    // and the preferences, and config.ini keeps its five lines.
    void settingsSecondPage_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("palette");
        QTest::addColumn<bool>("book");
        QTest::addColumn<int>("fontSize");  // 0: the page's own
        // The two rows take opposite sides of the checks below: up to 16 colours, a book and the
        // default font size, then 2 colours, no book and a fixed size.
        QTest::newRow("wvga, gray16, book") << "wvga" << int(PagePalette::Gray16) << true << 0;
        QTest::newRow("hvga, bw, 14 points") << "hvga" << int(PagePalette::BlackWhite) << false << 14;
    }
    void settingsSecondPage() {
        QFETCH(QString, device);
        QFETCH(int, palette);
        QFETCH(bool, book);
        QFETCH(int, fontSize);
        WindowFixture f;
        f.Create();
        // QVERIFY and QCOMPARE return from the function when they fail, so a destructor takes the
        // windows down on each way out. Declared after f, it runs before f itself goes.
        struct Destroy {
            WindowFixture& f;
            ~Destroy() { f.Destroy(); }
        } destroy{f};
        ConversionSettings = TConversionSettings{};
        // Five lines in the places compared below: "a" stands for the width; height, series and
        // folder are empty. The values found there later must therefore have been written during
        // the test.
        f.WriteConfig("[config]\r\na\r\n\r\n\r\n\r\n");
        Form2->show();
        const QString folder = f.PrepareConversion("look");
        QVERIFY(!Form2->Panel1->isVisible());
        const QRect firstPagePlace = Form2->RadioButton1->geometry();
        QTest::mouseClick(Form2->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(Form2->Panel1->isVisible());
        QCOMPARE(Form2->RadioButton1->geometry(), firstPagePlace);  // the first page's controls stay put
        const std::optional<DeviceSize> size = DeviceSizeNamed(device.toStdString());
        QVERIFY(size.has_value());
        // Another choice is checked first, so RadioButton3 being checked below must come from
        // picking the device.
        Form2->RadioButton1->setChecked(true);
        const int index = Form2->ComboBox1->findData(device);
        // findData() gives -1 for an unknown device; entry 0 is not accepted as a device either.
        QVERIFY(index > 0);
        Form2->ComboBox1->setCurrentIndex(index);
        // Setting the index from code does not emit QComboBox's activated signal as a user's
        // choice does; the direct call runs the handler in any case.
        Form2->ComboBox1Change(index);
        QVERIFY(Form2->RadioButton3->isChecked());
        QCOMPARE(Form2->AdvSpinEdit1->value(), size->Width);
        QCOMPARE(Form2->AdvSpinEdit2->value(), size->Height);
        // The palette's enum value serves as the index in this box and in PaletteNames(), so all
        // three must keep the same order.
        Form2->ComboBox2->setCurrentIndex(palette);
        Form2->SpinBox1->setValue(6);
        Form2->CheckBox3->setChecked(book);
        Form2->CheckBox2->setChecked(true);                              // hyphenation, on the engine's copy alone
        QCOMPARE(Form2->SpinBox3->value(), Form2->SpinBox3->minimum());  // the page's own at first
        QCOMPARE(Form2->SpinBox3->text(), Form2->SpinBox3->specialValueText());
        if (fontSize != 0) Form2->SpinBox3->setValue(fontSize);
        // Neither row expects -1, so a request that never arrives fails the comparison, even in
        // the row that expects 0.
        int requestedSize = -1;
        connect(Form2, &TForm2::ConvertRequested, Form2,
                [&](const ConversionRequest& request) { requestedSize = request.Options.FontSize; });
        Form1->RichEdit1->setPlainText(Prose(30));
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        QCOMPARE(Form1->RichEdit1->toPlainText(), Prose(30));
        // The soft hyphens put in for hyphenation must not reach the editor's text or the file
        // saved from it.
        QVERIFY(!Form1->RichEdit1->document()->toRawText().contains(kSoftHyphen));
        Form1->SaveDocument(f.dir.filePath("saved.txt"), false);
        QVERIFY(!QString::fromUtf8(app::ReadFileBytes(f.dir.filePath("saved.txt"))).contains(kSoftHyphen));
        // Keeps the check above from passing on an empty or unreadable file, which would hold no
        // soft hyphen either.
        QVERIFY(QString::fromUtf8(app::ReadFileBytes(f.dir.filePath("saved.txt"))).contains("Абзац 30"));

        QCOMPARE(
            f.ReadConfig(),
            QString("[config]\r\n%1\r\n%2\r\nlook\r\n%3\r\n").arg(size->Width).arg(size->Height).arg(folder).toUtf8());
        const QSettings preferences(PreferencesPath(), QSettings::IniFormat);
        // Shows that the preferences just read belong to the fixture's folder, not to the user
        // running the test.
        QVERIFY(PreferencesPath().startsWith(f.dir.path()));
        QCOMPARE(preferences.value("page/size").toString(), device);
        QCOMPARE(preferences.value("page/palette").toString(), QString::fromStdString(PaletteNames()[size_t(palette)]));
        QCOMPARE(preferences.value("page/margin").toInt(), 6);
        // The default is stored and sent as 0, although the box itself then stands at its minimum.
        QCOMPARE(preferences.value("page/fontsize").toInt(), fontSize);
        QCOMPARE(requestedSize, fontSize);

        QStringList pages = QDir(folder).entryList({"*.gif"}, QDir::Files, QDir::Name);
        QVERIFY(pages.size() > 2);
        for (const QString& name : pages) {
            const QImage page = DecodedPage(folder + "/" + name);
            QCOMPARE(page.size(), QSize(size->Width, size->Height));
            QVERIFY(ColoursOf(page).size() <= (palette == int(PagePalette::Gray16) ? 16u : 2u));
            // With a margin of 6, the top six pixel rows must be background across the full width.
            QVERIFY(AllBackground(page, QRect(0, 0, size->Width, 6)));
        }
        // The last file is the closing repeat of the page before it, which the book leaves out: 5
        // files make 4 entries.
        pages.removeLast();
        const std::vector<ZipEntry> entries = ReadZip(folder + "/look.cbz");
        QCOMPARE(int(entries.size()), book ? pages.size() : 0);
        // The entries must also follow the order of the pages, not just match in number.
        for (size_t i = 0; i < entries.size(); ++i) QCOMPARE(entries[i].Name, pages[int(i)]);

        // A window made anew shows the choices again.
        f.Destroy();
        f.Create();
        Form2->show();
        QCOMPARE(Form2->ComboBox1->currentData().toString(), device);
        QCOMPARE(Form2->ComboBox2->currentIndex(), palette);
        QCOMPARE(Form2->SpinBox1->value(), 6);
        QCOMPARE(Form2->CheckBox3->isChecked(), book);
        QCOMPARE(Form2->SpinBox3->value(), fontSize == 0 ? Form2->SpinBox3->minimum() : fontSize);
        // A size typed by hand is no device size any more.
        Form2->AdvSpinEdit1->setValue(size->Width + 1);
        Form2->AdvGlowButton2Click();
        QCOMPARE(LoadPreferences().SizeName, QString());
    }

    // preferences.ini is read through config.ini's checks: one past its size
    // cap (a sparse file of 1 GB) is as none, never read.
    void preferencesHaveConfigsSizeCap() {
        QTemporaryDir dir;
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("xdg").toUtf8());
        // Puts the variable back even when a check fails, and before dir is removed.
        struct Restore {
            QByteArray value;
            ~Restore() { qputenv("XDG_CONFIG_HOME", value); }
        } restore{old};
        TPagePreferences chosen;
        chosen.Page.Margin = 7;
        chosen.Page.Palette = PagePalette::Gray16;
        chosen.WriteBook = true;
        chosen.SizeName = "wvga";
        SavePreferences(chosen);
        // This first load shows that the file is valid and found, so the defaults further down can
        // be put down to its size alone.
        const TPagePreferences read = LoadPreferences();
        QCOMPARE(read.Page.Margin, 7);
        QCOMPARE(read.Page.Palette, PagePalette::Gray16);
        QVERIFY(read.WriteBook);
        QCOMPARE(read.SizeName, QString("wvga"));
        QFile file(PreferencesPath());
        // Growing the file to 1,073,741,824 bytes leaves the saved settings intact at its start;
        // nothing but the size changes.
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append) && file.resize(qint64(1) << 30));
        file.close();
        const TPagePreferences capped = LoadPreferences();  // read, its margin would be 7
        QCOMPARE(capped.Page.Margin, 0);
        QVERIFY(!capped.WriteBook);
        QCOMPARE(capped.SizeName, QString());
    }

    void stoppedConversionWritesNoBook() {
        WindowFixture f;
        f.Create();
        struct Destroy {
            WindowFixture& f;
            ~Destroy() { f.Destroy(); }
        } destroy{f};
        ConversionSettings = TConversionSettings{};
        f.WriteConfig("[config]\r\na\r\n\r\n\r\n\r\n");
        Form2->show();
        const QString folder = f.PrepareConversion("stopped");
        // The book has to be switched on, or its absence at the end would prove nothing.
        Form2->CheckBox3->setChecked(true);
        Form1->RichEdit1->setPlainText(Prose(40));
        // The slot runs inside the signal, right after the second page is written, so the stop
        // takes effect before a third: exactly two files remain, with no closing repeat.
        connect(Form1, &TForm1::PageWritten, Form1, [](const QString&, int pages, int) {
            if (pages == 2) Form1->StopConversion();
        });
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        QCOMPARE(QDir(folder).entryList({"*.gif"}, QDir::Files).size(), 2);
        QVERIFY(!QFile::exists(folder + "/stopped.cbz"));
    }
};

QTEST_MAIN(PageOptionTests)
#include "test_page_options.moc"
