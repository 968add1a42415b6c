// The main window on a desktop with a window manager and a panel (Xvfb,
// openbox, tint2): tooltips while another window has the focus, Ctrl+Q and
// the window manager's close asking before changed text is lost, the File
// menu. Keys and pointer moves go through the X server, as a user's do.
#include "WindowFixture.h"

#include <QProcess>
#include <QTimer>
#include <QToolTip>

class SessionTests : public QObject {
    Q_OBJECT
    WindowFixture f;

    void TypeChangedText() {
        FocusWindow(Form1);
        Form1->RichEdit1->setFocus();
        QTest::keyClicks(Form1->RichEdit1, "typed");
        QVERIFY(Form1->RichEdit1->document()->isModified());
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QVERIFY2(QProcess::execute("xdotool", {"version"}) == 0, "xdotool is needed");
    }
    void init() {
        ConversionSettings = TConversionSettings{};
        f.Create();
    }
    void cleanup() { f.Destroy(); }

    void toolTipShowsWhileAnotherWindowHasTheFocus() {
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        Form2->move(Form1->frameGeometry().right() + 20, 0);
        // The window manager moves it in its own time: not over the button.
        QTRY_VERIFY_WITH_TIMEOUT(!Form2->frameGeometry().intersects(Form1->frameGeometry()), 5000);
        FocusWindow(Form2);
        QVERIFY(!Form1->isActiveWindow());
        QWidget* button = Form1->AdvGlowButton2;
        // Two moves apart in time: the second is a motion over the button,
        // whatever window the pointer was in before.
        QCursor::setPos(button->mapToGlobal(QPoint(5, 5)));
        QTest::qWait(100);
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        QCOMPARE(QToolTip::text(), Form1->BoldAction->toolTip());
        QVERIFY(QToolTip::text().contains("Ctrl+B"));
    }

    void ctrlQAsksBeforeChangedTextIsLost() {
        TypeChangedText();
        f.answer = QMessageBox::Cancel;
        QVERIFY(PressKeys("ctrl+q"));
        QTRY_COMPARE_WITH_TIMEOUT(f.questions.size(), 1, 5000);
        QTest::qWait(100);
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("typed"));
        f.answer = QMessageBox::Discard;
        FocusWindow(Form1);
        QVERIFY(PressKeys("ctrl+q"));
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isVisible(), 5000);
        QCOMPARE(f.questions.size(), 2);
    }

    void windowManagersCloseAsksToo() {
        TypeChangedText();
        f.answer = QMessageBox::Cancel;
        QVERIFY(PressKeys("alt+F4"));  // openbox's close
        QTRY_COMPARE_WITH_TIMEOUT(f.questions.size(), 1, 5000);
        QTest::qWait(100);
        QVERIFY(Form1->isVisible());
    }

    void fileMenuShowsQuitWithItsShortcut() {
        FocusWindow(Form1);
        // The button's menu runs its own loop: look at it from inside, then close it.
        bool shown = false;
        QRect quit;
        QTimer::singleShot(300, [&] {
            shown = Form1->FileMenu->isVisible();
            quit = Form1->FileMenu->actionGeometry(Form1->QuitAction);
            Form1->FileMenu->hide();
        });
        QTimer::singleShot(3000, Form1->FileMenu, &QMenu::hide);  // never left open
        QTest::mouseClick(Form1->AdvGlowButton13, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(quit.isValid());
    }
};

QTEST_MAIN(SessionTests)
#include "test_session.moc"
