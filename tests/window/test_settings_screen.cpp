// On a real X display (Xvfb): the settings window's second page.
#include "WindowFixture.h"

// Flips the settings window to its second page and back, and compares widget positions and screen
// grabs from before, during and after. The global ConversionSettings is reset before the fixture
// creates the windows, so the test starts from default settings.
class SettingsScreenTests : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    void init() {
        ConversionSettings = TConversionSettings{};
        f.Create();
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    }
    void cleanup() { f.Destroy(); }

    // The second page lies over the upper part of the first and goes away
    // again; the first page's controls never move.
    void secondPageSwitchesOnTheScreen() {
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QList<QRect> places;
        // Both loops must list the same widgets in the same order, because the second one finds
        // each saved rectangle by index.
        for (QWidget* w : {static_cast<QWidget*>(Form2->RadioButton1), static_cast<QWidget*>(Form2->AdvSpinEdit1),
                           static_cast<QWidget*>(Form2->Edit1), static_cast<QWidget*>(Form2->AdvGlowButton1)})
            places << w->geometry();
        const QImage first = Form2->grab().toImage();
        QTest::mouseClick(Form2->AdvGlowButton4, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(Form2->Panel1->isVisible());
        QVERIFY(Form2->ComboBox1->isVisible());
        // A widget covered by a sibling still reports isVisible(), so an empty visibleRegion()
        // also counts as hidden.
        QVERIFY(!Form2->Edit1->isVisible() || Form2->Edit1->visibleRegion().isEmpty());
        QVERIFY(Form2->AdvGlowButton1->isVisible() && !Form2->AdvGlowButton1->visibleRegion().isEmpty());
        const QImage second = Form2->grab().toImage();
        // The strip from y 40 to 239 must change, while the one from 300 to 329 must stay
        // identical.
        QVERIFY(first.copy(0, 40, 272, 200) != second.copy(0, 40, 272, 200));
        QCOMPARE(first.copy(0, 300, 272, 30), second.copy(0, 300, 272, 30));  // Apply and Convert stay in view
        QTest::mouseClick(Form2->AdvGlowButton4, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!Form2->Panel1->isVisible());
        // Comparing the whole image catches remains of the second page that the Panel1 check would
        // miss.
        QCOMPARE(Form2->grab().toImage(), first);
        int i = 0;
        for (QWidget* w : {static_cast<QWidget*>(Form2->RadioButton1), static_cast<QWidget*>(Form2->AdvSpinEdit1),
                           static_cast<QWidget*>(Form2->Edit1), static_cast<QWidget*>(Form2->AdvGlowButton1)})
            QCOMPARE(w->geometry(), places[i++]);
    }
};

QTEST_MAIN(SettingsScreenTests)
#include "test_settings_screen.moc"
