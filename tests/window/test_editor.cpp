// The window as a desktop editor, on a desktop as users have one (Xvfb,
// openbox, a 32-pixel top panel; tests/desktop/run_desktop.sh): a quiet first
// start, the caption and Save that know the file, Esc in an open drop-down,
// the page window inside the work area, Quit during a conversion, and the
// count above the restored window. Keys go through the X server, and the
// window manager's own view (_NET_WORKAREA, the stacking order) is read from
// the root window, as a user's desktop has them.
#include "TestSupport.h"
#include "WindowFixture.h"
#include "documents/FileIO.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {

QString RootProperty(const QString& name) {
    QProcess xprop;
    xprop.start("xprop", {"-root", name});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// The first desktop's work area: the screen less the panel's strip.
QRect WorkArea() {
    const QString line = RootProperty("_NET_WORKAREA");
    const QRegularExpressionMatch m = QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))").match(line);
    return m.hasMatch()
               ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt())
               : QRect();
}

// The window manager's stacking order, bottom first: the client windows'
// ids as they are mapped; a window's frame is the manager's own.
QList<WId> Stacking() {
    QList<WId> ids;
    const QString line = RootProperty("_NET_CLIENT_LIST_STACKING");
    for (const QRegularExpressionMatch& m : QRegularExpression("0x[0-9a-f]+").globalMatch(line))
        ids.append(WId(m.captured(0).toULongLong(nullptr, 16)));
    return ids;
}

QString XTitle(QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    const qsizetype quote = out.indexOf('"');
    return quote < 0 ? QString() : out.mid(quote + 1, out.lastIndexOf('"') - quote - 1);
}

QByteArray Lines(int count) {
    QByteArray text;
    for (int i = 1; i <= count; ++i) text += "Line " + QByteArray::number(i) + ": the quick brown fox\n";
    return text;
}

}  // namespace

class EditorTests : public QObject {
    Q_OBJECT
    WindowFixture f;

    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(f.dir.filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return file.fileName();
    }
    int Pages(const QString& folder) { return int(QDir(folder).entryList({"*.gif"}, QDir::Files).size()); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QVERIFY2(QProcess::execute("xdotool", {"version"}) == 0, "xdotool is needed");
        QVERIFY2(WorkArea().top() >= 32, qPrintable(RootProperty("_NET_WORKAREA")));
    }
    void init() {
        ConversionSettings = TConversionSettings{};
        f.Create();
    }
    void cleanup() {
        f.errors.clear();
        f.Destroy();
    }

    void firstStartWithoutConfigIsQuiet() {
        QVERIFY(!QFile::exists(Form2->ConfigPath()));
        for (int showing = 1; showing <= 2; ++showing) {
            Form1->ShowSettingsWindow();
            QVERIFY(QTest::qWaitForWindowExposed(Form2));
            QTest::qWait(100);
            QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
            QVERIFY(Form2->RadioButton1->isChecked());
            Form2->hide();
        }
        QVERIFY(!QFile::exists(Form2->ConfigPath()));  // nothing written before Apply
    }

    void captionFollowsOpenTypingAndSave() {
        QCOMPARE(XTitle(Form1), QString::fromUtf8("Pagelux - Безымянный.rtf"));
        const QString file = Write("story.txt", "Once upon a time.\n");
        Form1->RunOpenDialog = [&] { return file; };
        FocusWindow(Form1);
        QVERIFY(PressKeys("ctrl+o"));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - story.txt"), 5000);
        Form1->RichEdit1->setFocus();
        QVERIFY(PressKeys("x"));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - story.txt*"), 5000);
        int dialogs = 0;
        Form1->RunSaveDialog = [&] {
            ++dialogs;
            return QString();
        };
        QVERIFY(PressKeys("ctrl+s"));  // the file's own: no dialog
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - story.txt"), 5000);
        QCOMPARE(dialogs, 0);
        QVERIFY(app::ReadFileBytes(file).startsWith("x"));
        QVERIFY(f.questions.isEmpty());
    }

    void ctrlSAfterAFirstSaveWritesWithoutADialog() {
        FocusWindow(Form1);
        Form1->RichEdit1->setFocus();
        QVERIFY(PressKeys("a"));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->RichEdit1->document()->isModified(), 5000);
        const QString target = f.dir.filePath("first.rtf");
        int dialogs = 0;
        Form1->RunSaveDialog = [&] {
            ++dialogs;
            return target;
        };
        QVERIFY(PressKeys("ctrl+s"));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs, 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - first.rtf"), 5000);
        QVERIFY(PressKeys("b"));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - first.rtf*"), 5000);
        QVERIFY(PressKeys("ctrl+s"));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(Form1), QString("Pagelux - first.rtf"), 5000);
        QCOMPARE(dialogs, 1);
        QVERIFY(app::ReadFileBytes(target).contains("ab"));
        // Save As asks again, proposing the current name and folder.
        const std::unique_ptr<QFileDialog> dialog = Form1->SaveDialog1();
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QString("first.rtf"));
        QCOMPARE(dialog->directory().absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(PressKeys("ctrl+shift+s"));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs, 2, 5000);
    }

    void escInAnOpenDropDownLeavesTheSettingsWindowUp() {
        Form1->ShowSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        FocusWindow(Form2);
        Form2->AdvGlowButton4->click();  // the second page, with the palette box
        Form2->ComboBox2->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
        QTest::qWait(200);
        QVERIFY(PressKeys("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, 5000);
        QTest::qWait(300);
        QVERIFY(Form2->isVisible());
        // With nothing open, Esc closes the window, as a dialog's does.
        FocusWindow(Form2);
        QVERIFY(PressKeys("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!Form2->isVisible(), 5000);
    }

    void pageWindowInsideTheWorkAreaInEveryConversion() {
        const QRect area = WorkArea();
        Form1->RichEdit1->setPlainText(QString::fromLatin1(Lines(40)));
        Form1->ShowSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        for (int run = 1; run <= 2; ++run) {
            f.PrepareConversion("area", 240, 320);
            Form2->AdvSpinEdit3->setValue(150);  // time for the window manager to place it
            QRect placed, shown;
            connect(Form1, &TForm1::PageWritten, Form1, [&](const QString&, int pages, int) {
                if (pages == 2) {
                    placed = Form1->frameGeometry();
                    shown = Form1->PageView1->geometry().translated(Form1->PageView1->mapToGlobal(QPoint(0, 0)) -
                                                                    Form1->PageView1->pos());
                }
            });
            Form2->AdvGlowButton1Click();
            f.WaitForConversion();
            disconnect(Form1, &TForm1::PageWritten, Form1, nullptr);
            QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
            QVERIFY2(area.contains(placed), qPrintable(QString("conversion %1: %2,%3 %4x%5 outside the work area")
                                                           .arg(run)
                                                           .arg(placed.x())
                                                           .arg(placed.y())
                                                           .arg(placed.width())
                                                           .arg(placed.height())));
            QVERIFY2(area.contains(shown), qPrintable(QString("conversion %1").arg(run)));
            QCOMPARE(shown.size(), QSize(240, 320));
            QVERIFY(!Form1->Frameless());  // restored with a frame; the next conversion starts from it
        }
    }

    void quitDuringAConversionStopsWithinOnePage() {
        Form1->RichEdit1->setPlainText(QString::fromLatin1(Lines(4000)));
        Form1->RichEdit1->document()->setModified(false);
        Form1->ShowSettingsWindow();  // reads config.ini: the fields after it
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        const QString folder = f.PrepareConversion("quit");
        int atQuit = -1, ended = -1;
        connect(Form1, &TForm1::PageWritten, Form1, [&](const QString&, int pages, int) {
            if (pages == 3 && atQuit < 0) {
                atQuit = pages;
                FocusWindow(Form1);
                PressKeys("ctrl+q");
            }
        });
        connect(Form1, &TForm1::ConversionEnded, Form1, [&](int pages, bool) { ended = pages; });
        Form2->AdvGlowButton1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isVisible(), 20000);
        QVERIFY(!Form1->Converting());
        QTest::qWait(500);  // nothing goes on writing
        QVERIFY2(ended >= atQuit && ended <= atQuit + 2, qPrintable(QString("%1 after %2").arg(ended).arg(atQuit)));
        QVERIFY2(Pages(folder) == ended, qPrintable(QDir(folder).entryList().join(',') + " in " + folder));
        // The last page written is whole: giflib reads it.
        const QByteArray last = app::ReadFileBytes(folder + QString("/quit%1.gif").arg(1600 + ended - 1));
        const auto decoded = testing_support::DecodeWithGiflib(std::vector<uint8_t>(last.begin(), last.end()));
        QCOMPARE(decoded.frames.size(), size_t(1));
    }

    void theCountIsAboveTheRestoredWindow() {
        Form1->RichEdit1->setPlainText(QString::fromLatin1(Lines(30)));
        Form1->ShowSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        f.PrepareConversion("count");
        Form2->move(Form1->frameGeometry().center() - QPoint(Form2->width() / 2, Form2->height() / 2));
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QVERIFY(Form2->LabelPages->text().startsWith(QString::fromUtf8("Записано страниц: ")));
        QVERIFY(Form2->LabelPages->isVisible());
        QVERIFY(Form1->frameGeometry().intersects(Form2->frameGeometry()));  // one could hide the other
        QTRY_VERIFY_WITH_TIMEOUT(Stacking().indexOf(Form2->winId()) > Stacking().indexOf(Form1->winId()), 5000);
        QVERIFY(Stacking().indexOf(Form1->winId()) >= 0);
        QTest::qWait(300);  // and stays there
        QVERIFY(Stacking().indexOf(Form2->winId()) > Stacking().indexOf(Form1->winId()));
    }
};

QTEST_MAIN(EditorTests)
#include "test_editor.moc"
