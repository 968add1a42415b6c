// On a real X display (Xvfb): pages are rendered from the document, so a
// window lying over the page rectangle never shows in them.
#include "TestSupport.h"
#include "WindowFixture.h"

class ScreenTests : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    void init() {
        ConversionSettings = TConversionSettings{};
        f.Create();
    }
    void cleanup() { f.Destroy(); }

    void settingsWindowOverThePageNeverShowsInIt() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        Form2->show();  // reports the missing config.ini; Apply writes one
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        f.errors.clear();
        const QString folder = f.PrepareConversion("screen");
        Form1->RichEdit1->setPlainText("Text under the settings window.");
        Form2->move(0, 0);
        Form2->raise();
        QTest::qWait(200);
        Form2->AdvGlowButton1Click();
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
        QFile page(folder + "/screen1600.gif");
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray bytes = page.readAll();
        const auto decoded = testing_support::DecodeWithGiflib(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // RGB(197, 210, 223) lies on cube levels 3, 4, 4: index 136.
        const auto& pixels = decoded.frames.at(0).pixels;
        const auto settingsPixels = std::count(pixels.begin(), pixels.end(), uint8_t(136));
        QCOMPARE(settingsPixels, 0);
    }

    // The second page lies over the upper part of the first and goes away
    // again; the first page's controls never move.
    void secondPageSwitchesOnTheScreen() {
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QList<QRect> places;
        for (QWidget* w : {static_cast<QWidget*>(Form2->RadioButton1), static_cast<QWidget*>(Form2->AdvSpinEdit1),
                           static_cast<QWidget*>(Form2->Edit1), static_cast<QWidget*>(Form2->AdvGlowButton1)})
            places << w->geometry();
        const QImage first = Form2->grab().toImage();
        QTest::mouseClick(Form2->AdvGlowButton4, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(Form2->Panel1->isVisible());
        QVERIFY(Form2->ComboBox1->isVisible());
        QVERIFY(!Form2->Edit1->isVisible() || Form2->Edit1->visibleRegion().isEmpty());
        QVERIFY(Form2->AdvGlowButton1->isVisible() && !Form2->AdvGlowButton1->visibleRegion().isEmpty());
        const QImage second = Form2->grab().toImage();
        QVERIFY(first.copy(0, 40, 272, 200) != second.copy(0, 40, 272, 200));
        QCOMPARE(first.copy(0, 300, 272, 30), second.copy(0, 300, 272, 30));  // Apply and Convert stay in view
        QTest::mouseClick(Form2->AdvGlowButton4, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!Form2->Panel1->isVisible());
        QCOMPARE(Form2->grab().toImage(), first);
        int i = 0;
        for (QWidget* w : {static_cast<QWidget*>(Form2->RadioButton1), static_cast<QWidget*>(Form2->AdvSpinEdit1),
                           static_cast<QWidget*>(Form2->Edit1), static_cast<QWidget*>(Form2->AdvGlowButton1)})
            QCOMPARE(w->geometry(), places[i++]);
    }
};

QTEST_MAIN(ScreenTests)
#include "test_screen.moc"
