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
};

QTEST_MAIN(ScreenTests)
#include "test_screen.moc"
