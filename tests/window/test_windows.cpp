// The two windows, config.ini and the page conversion, offscreen.
#include "WindowFixture.h"

#include "TestSupport.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>

// Drives the windows through their controls and checks what comes out: files on disk, the global
// ConversionSettings, and the errors and questions the fixture collects. Windows are created and
// destroyed around each test function and each data row, so a test can leave them in any look. A
// conversion test prepares a folder and series, sets the text, starts the conversion, and waits
// for it before reading files or settings.
class WindowTests : public QObject {
    Q_OBJECT
    WindowFixture f;

    // Sorted by name, so front() is the lowest number and back() the highest as long as the
    // numbers have equally many digits: 1599 comes before 1600, but 10000 would come before 9999.
    QStringList PageFiles(const QString& folder) { return QDir(folder).entryList({"*.gif"}, QDir::Files, QDir::Name); }
    // Every line carries its own number, so pages showing different lines differ in their bytes.
    // The tests that compare neighbouring pages depend on that.
    void SetText(int lines) {
        QStringList text;
        for (int i = 1; i <= lines; ++i) text << QString("Line %1 of a text that converts to pages.").arg(i);
        Form1->RichEdit1->setPlainText(text.join('\n'));
    }

private slots:
    void init() {
        // The fixture object outlives a single test, so errors collected earlier are dropped here;
        // otherwise the isEmpty() and size() checks would count them.
        f.errors.clear();
        ConversionSettings = TConversionSettings{};
        f.Create();
    }
    void cleanup() { f.Destroy(); }

    void mainWindowControls() {
        // Qt keeps the [*] placeholder in windowTitle() and resolves it only for the native
        // window. The text is unchanged here, so the title on the window handle shows nothing in
        // its place.
        QCOMPARE(Form1->windowTitle(), QString::fromUtf8("Pagelux - Безымянный.rtf[*]"));
        QCOMPARE(Form1->windowHandle()->title(), QString::fromUtf8("Pagelux - Безымянный.rtf"));
        QVERIFY(Form1->Frameless());
        QCOMPARE(Form1->size(), QSize(606, 435));
        QCOMPARE(Form1->AdvDockPanel1->height(), 41);
        // Looks the controls up by object name, not by member, so a control whose objectName is
        // missing fails here even if its pointer works. The name is also the failure message.
        for (const char* name : {"AdvDockPanel1",
                                 "AdvToolBar1",
                                 "AdvToolBar2",
                                 "AdvToolBar3",
                                 "AdvGlowButton8",
                                 "AdvGlowButton9",
                                 "AdvGlowButton12",
                                 "AdvGlowButton7",
                                 "AdvFontSelector1",
                                 "AdvOfficeFontSizeSelector1",
                                 "AdvGlowButton2",
                                 "AdvGlowButton3",
                                 "AdvGlowButton1",
                                 "AdvGlowButton5",
                                 "AdvGlowButton6",
                                 "AdvGlowButton4",
                                 "AdvOfficeColorSelector1",
                                 "AdvOfficeColorSelector2",
                                 "AdvGlowButton11",
                                 "RichEdit1",
                                 "AdvToolBarSeparator1",
                                 "AdvToolBarSeparator2",
                                 "AdvToolBarSeparator3"})
            QVERIFY2(Form1->findChild<QObject*>(name) != nullptr, name);
        QCOMPARE(Form1->AdvToolBar2->windowTitle(), QString("Untitled"));
        QVERIFY(!Form1->AdvGlowButton7->isVisible());
        QCOMPARE(Form1->AdvGlowButton8->size(), QSize(23, 22));
        QVERIFY(Form1->AdvGlowButton2->isCheckable());
        QVERIFY(Form1->AdvGlowButton5->isCheckable());  // shows the paragraph's alignment
        QVERIFY(Form1->AdvGlowButton5->isChecked());
        QCOMPARE(Form1->AdvFontSelector1->width(), 121);
        QCOMPARE(Form1->AdvOfficeFontSizeSelector1->width(), 42);
        QCOMPARE(Form1->RichEdit1->frameStyle(), int(QFrame::NoFrame));
        QCOMPARE(Form1->RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(Form1->RichEdit1->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(Form1->RichEdit1->document()->defaultFont().pixelSize(), 16);
        // Offscreen the window may not become active, and then no widget in the application has
        // the focus. That case passes; focus on some other widget does not.
        QVERIFY(Form1->RichEdit1->hasFocus() || QApplication::focusWidget() == nullptr);
        QVERIFY(Form1->RichEdit1->toPlainText().isEmpty());
        QCOMPARE(Form1->RichEdit1->width(), 606);
        // The text fills what the dock panel leaves: 435 - 41 = 394 pixels.
        QCOMPARE(Form1->RichEdit1->height(), 435 - 41);
        // Everything the readers take first and preselected, then the text
        // documents, the books, and all files.
        const auto open = Form1->OpenDialog1();
        const QString books = "*.txt *.rtf *.fb2 *.fb2.zip *.epub *.html *.htm *.xhtml *.md *.markdown";
        QCOMPARE(open->nameFilters(),
                 QStringList({"All supported (texts and books) (*.txt *.rtf " + books + ")",
                              QString::fromUtf8("Текстовые документы (.txt, .rtf) (*.txt *.rtf)"),
                              "Books (.fb2, .epub, .html, .md) (" + books + ")", "All files (*)"}));
        // A prefix is enough, so this also holds when the dialog gives the selected filter without
        // its list of patterns.
        QVERIFY(open->nameFilters().front().startsWith(open->selectedNameFilter()));
        const auto save = Form1->SaveDialog1();
        QCOMPARE(save->windowTitle(), QString::fromUtf8("Сохранить текст"));
        QCOMPARE(save->nameFilters().size(), 2);
        // Formatted text is preselected, so saving keeps the formatting.
        QCOMPARE(save->selectedNameFilter(), QString::fromUtf8("Текст с форматированием (.rtf)"));
        QVERIFY(!Form2->isVisible());
        // Without this attribute turned off, an open settings window would keep the application
        // running after the main window is closed.
        QVERIFY(!Form2->testAttribute(Qt::WA_QuitOnClose));
    }

    void draggingTheDockMovesTheFramelessWindow() {
        const QPoint before = Form1->pos();
        QWidget* dock = Form1->AdvDockPanel1;
        const QPoint grip(595, 20);  // right of the third tool bar
        // The press has to land on the dock itself. With a child at this point, the drag would
        // start on a place where a user would hit a tool bar.
        QVERIFY(dock->childAt(grip) == nullptr);
        QTest::mousePress(dock, Qt::LeftButton, Qt::NoModifier, grip);
        // Built by hand so that buttons() holds the left button, as in a real drag, while button()
        // is NoButton, which is what Qt reports for a move. The global position is taken before
        // the window moves, because the dock moves along with it.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 40)),
                         QPointF(dock->mapToGlobal(grip + QPoint(30, 40))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dock, &move);
        QTest::mouseRelease(dock, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 40));
        // The window follows the pointer one to one: a move by (30, 40) shifts it by exactly that
        // much.
        QCOMPARE(Form1->pos(), before + QPoint(30, 40));
        // Ctrl+Q closes it.
        QTest::keyClick(Form1, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!Form1->isVisible());
    }

    void settingsWindowControls() {
        struct Row {
            QWidget* widget;
            QString caption;
            QPoint place;
        };
        const Row rows[] = {
            {Form2->Label1, QString::fromUtf8("Размер изображений: "), {16, 16}},
            {Form2->RadioButton1, QString::fromUtf8("240 x 320 (полный экран телефона)"), {16, 48}},
            {Form2->RadioButton2, QString::fromUtf8("226 x 218 (окно просмотра Image Viewer)"), {16, 72}},
            {Form2->RadioButton3, QString::fromUtf8("Другой"), {16, 96}},
            {Form2->Label4, QString::fromUtf8("Имя серии снимков:"), {16, 136}},
            {Form2->Label2, QString::fromUtf8("Папка сохранения:"), {16, 192}},
            {Form2->Label5, QString::fromUtf8("Скорость:"), {16, 248}},
            {Form2->Label6, QString::fromUtf8("1 стр. за "), {16, 272}},
            {Form2->AdvGlowButton2, QString::fromUtf8("Применить"), {39, 304}},
            {Form2->AdvGlowButton1, QString::fromUtf8("Преобразовать"), {144, 304}},
        };
        for (const Row& row : rows) {
            // The rows mix labels and buttons, radio buttons among them. A widget that is neither
            // would leave the text empty and fail the caption check.
            QString text;
            if (auto* label = qobject_cast<QLabel*>(row.widget)) text = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(row.widget)) text = button->text();
            QCOMPARE(text, row.caption);
            QCOMPARE(row.widget->pos(), row.place);
        }
        QCOMPARE(Form2->windowTitle(), QString::fromUtf8("Настройки"));
        QCOMPARE(Form2->height(), 378);  // and a row for the next page number
        QVERIFY(Form2->width() >= 272);
        QCOMPARE(Form2->palette().color(QPalette::Window), QColor(197, 210, 223));
        QCOMPARE(Form2->AdvSpinEdit1->y(), 95);
        QVERIFY(Form2->AdvSpinEdit1->x() >= 80);
        QCOMPARE(Form2->AdvSpinEdit3->singleStep(), 100);
        // The spin boxes accept the full int range, so a size that is no possible page can be
        // typed and applied, as -7 is in apply(). The conversion checks the range itself and
        // refuses a width of 0.
        QCOMPARE(Form2->AdvSpinEdit1->minimum(), INT_MIN);
        QCOMPARE(Form2->AdvSpinEdit1->maximum(), INT_MAX);
        QVERIFY(Form2->RadioButton1->isChecked());
        QVERIFY(Form2->AdvGlowButton1->isCheckable());
        QVERIFY(!Form2->Memo1->isVisible());
        QCOMPARE(Form2->Memo1->toPlainText(), QString("[config]"));
        // Keyboard order.
        QWidget* order[] = {
            Form2->RadioButton1,   Form2->RadioButton2, Form2->RadioButton3, Form2->AdvDirectoryEdit1->Edit(),
            Form2->AdvSpinEdit1,   Form2->AdvSpinEdit2, Form2->Edit1,        Form2->AdvGlowButton2,
            Form2->AdvGlowButton1, Form2->AdvSpinEdit3};
        // Follows Qt's focus chain from each control to the next, nine steps for ten controls.
        // Widgets that take no focus are skipped, and so are the inner parts of the current
        // control, such as a spin box's own line edit.
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            while (next != nullptr && (next->focusPolicy() == Qt::NoFocus || order[i]->isAncestorOf(next)))
                next = next->nextInFocusChain();
            // The chain may reach the next control through one of its children, so landing inside
            // it counts as well.
            QVERIFY2(next == order[i + 1] || order[i + 1]->isAncestorOf(next),
                     qPrintable(QString("after %1").arg(order[i]->objectName())));
        }
    }

    // Each row gives the file's bytes and the state expected after showing. The text "kept" in
    // series or folder means that loading never reached that field, because the test puts "kept"
    // there first. A null QByteArray means no file, and the word "folder" makes a directory at the
    // file's path.
    void formShow_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("radio");  // 1, 2, 3
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error");
        // A first start: the defaults, silently; nothing written.
        QTest::newRow("missing file") << QByteArray() << 1 << 0 << 0 << "kept"
                                      << "kept"
                                      << "";
        // The %1 is replaced with the full path of config.ini inside the test, since the path is
        // known only there.
        QTest::newRow("a folder, not a file") << QByteArray("folder") << 1 << 0 << 0 << "kept"
                                              << "kept"
                                              << "Cannot open file \"%1\". Is a directory";
        // A file that exists but ends early is no error. Its missing lines count as empty, so
        // series and folder are cleared, unlike with a missing file, where they stay as they were.
        QTest::newRow("header only") << QByteArray("[config]\r\n") << 1 << 0 << 0 << ""
                                     << ""
                                     << "";
        // After the header come the size letter or width, the height, the series and the folder.
        // Here "b" with a blank height line selects the second radio button, and the spin boxes
        // stay at 0.
        QTest::newRow("b") << QByteArray("[config]\r\nb\r\n\r\nbook\r\n/tmp/p\r\n") << 2 << 0 << 0 << "book"
                           << "/tmp/p"
                           << "";
        QTest::newRow("custom") << QByteArray("[config]\r\n300\r\n400\r\nx\r\n/f\r\n") << 3 << 300 << 400 << "x"
                                << "/f"
                                << "";
        // A filled second line makes the size a custom one even after a letter. The third radio
        // button is already chosen when "a" fails to parse as a width, and loading stops there, so
        // both spin boxes and both texts keep their values.
        QTest::newRow("a with line 2") << QByteArray("[config]\r\na\r\n5\r\nname\r\n/f\r\n") << 3 << 0 << 0 << "kept"
                                       << "kept"
                                       << "'a' is not a valid integer value";
        // Values are taken over one by one: 12 has reached the width before "abc" fails as the
        // height. Nothing is rolled back, and the series and folder are not reached.
        QTest::newRow("not a number") << QByteArray("[config]\r\n12\r\nabc\r\nname\r\n/f\r\n") << 3 << 12 << 0 << "kept"
                                      << "kept"
                                      << "'abc' is not a valid integer value";
        // These bytes are not valid UTF-8; read as Windows-1251 they spell the expected word.
        QTest::newRow("windows-1251 line") << QByteArray("[config]\r\na\r\n\r\n\xEA\xED\xE8\xE3\xE0\r\n/f\r\n") << 1
                                           << 0 << 0 << QString::fromUtf8("книга") << "/f"
                                           << "";
        // Bare line feeds split lines too, and the missing height line counts as blank, so "b" is
        // still a preset and not a custom size.
        QTest::newRow("LF only, short") << QByteArray("[config]\nb\n") << 2 << 0 << 0 << ""
                                        << ""
                                        << "";
    }

    void formShow() {
        QFETCH(QByteArray, file);
        QFETCH(int, radio);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, series);
        QFETCH(QString, folder);
        QFETCH(QString, error);
        // The missing-file row is told apart by isNull(), since no file and an empty file are
        // different cases.
        if (file == "folder")
            QDir().mkpath(f.dir.filePath("config.ini"));
        else if (!file.isNull())
            f.WriteConfig(file);
        // Marks both fields before showing, as loading happens on show. A field that still holds
        // "kept" afterwards was not written.
        Form2->Edit1->setText("kept");
        Form2->AdvDirectoryEdit1->SetText("kept");
        Form2->show();
        QCOMPARE(Form2->RadioButton1->isChecked(), radio == 1);
        QCOMPARE(Form2->RadioButton2->isChecked(), radio == 2);
        QCOMPARE(Form2->RadioButton3->isChecked(), radio == 3);
        QCOMPARE(Form2->AdvSpinEdit1->value(), width);
        QCOMPARE(Form2->AdvSpinEdit2->value(), height);
        QCOMPARE(Form2->Edit1->text(), series);
        QCOMPARE(Form2->AdvDirectoryEdit1->Text(), folder);
        if (error.contains("%1")) error = error.arg(f.dir.filePath("config.ini"));
        // A load error is reported exactly once, and the window is shown all the same.
        QCOMPARE(f.errors, error.isEmpty() ? QStringList() : QStringList{error});
        QVERIFY(Form2->isVisible());
        // Showing a visible window again does not reload it.
        Form2->Edit1->setText("typed");
        Form2->show();
        QCOMPARE(Form2->Edit1->text(), QString("typed"));
        QCOMPARE(f.ReadConfig(), file.isNull() || file == "folder" ? QByteArray() : file);  // nothing written
        if (file == "folder") QDir(f.dir.filePath("config.ini")).removeRecursively();
    }

    // A preset is saved as its letter and a blank line, a custom size as two numbers. The rest of
    // the file is the same in every row.
    void apply_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("240 x 320") << 1 << QByteArray("[config]\r\na\r\n\r\nbook\r\n/home/u/pages\r\n") << 240 << 320;
        QTest::newRow("226 x 218") << 2 << QByteArray("[config]\r\nb\r\n\r\nbook\r\n/home/u/pages\r\n") << 226 << 218;
        QTest::newRow("custom") << 3 << QByteArray("[config]\r\n-7\r\n1000\r\nbook\r\n/home/u/pages\r\n") << -7 << 1000;
    }

    void apply() {
        QFETCH(int, radio);
        QFETCH(QByteArray, expected);
        QFETCH(int, width);
        QFETCH(int, height);
        (radio == 1 ? Form2->RadioButton1 : radio == 2 ? Form2->RadioButton2 : Form2->RadioButton3)->setChecked(true);
        // Set in every row, so the preset rows also prove that 240 x 320 and 226 x 218 come from
        // the radio button and not from these values.
        Form2->AdvSpinEdit1->setValue(-7);
        Form2->AdvSpinEdit2->setValue(1000);
        Form2->Edit1->setText("book");
        Form2->AdvDirectoryEdit1->SetText("/home/u/pages");
        // The delay goes to ConversionSettings only: the expected files have no line for it.
        Form2->AdvSpinEdit3->setValue(300);
        Form2->AdvGlowButton2->click();
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.ReadConfig(), expected);
        QCOMPARE(ConversionSettings.PageWidth, width);
        QCOMPARE(ConversionSettings.PageHeight, height);
        QCOMPARE(ConversionSettings.SeriesName, std::string("book"));
        QCOMPARE(ConversionSettings.SaveFolder, std::string("/home/u/pages"));
        QCOMPARE(ConversionSettings.PageDelayMs, 300);
        // Read back as the next showing does.
        Form2->RadioButton1->setChecked(true);
        // The first radio button was checked just before, so for the second and third choice the
        // right state can only come from loading the saved file.
        Form2->show();
        QCOMPARE(Form2->RadioButton2->isChecked(), radio == 2);
        QCOMPARE(Form2->RadioButton3->isChecked(), radio == 3);
    }

    void applyCannotWrite() {
        // The parent folder does not exist, so the file cannot be created.
        f.UseConfigPath(f.dir.filePath("no-such-folder/config.ini"));
        Form2->RadioButton2->setChecked(true);
        Form2->Edit1->setText("new");
        ConversionSettings.SeriesName = "old";
        Form2->AdvGlowButton2->click();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().startsWith("Cannot create file \"" + f.dir.filePath("no-such-folder/config.ini")));
        // The page size is taken over before the file is written and the series name only after
        // it. A failed write therefore leaves the new width of 226 beside the old name.
        QCOMPARE(ConversionSettings.PageWidth, 226);
        QCOMPARE(ConversionSettings.SeriesName, std::string("old"));
        // Convert stops too, before touching the window.
        Form2->AdvGlowButton1->click();
        f.WaitForConversion();
        // A conversion that runs takes the window out of its frameless look, as
        // shortTextGivesTwoEqualPages shows, so a frameless window means it never began.
        QVERIFY(Form1->Frameless());
        QVERIFY(Form1->AdvDockPanel1->isVisible());
    }

    // The conversion recognises the end of the text by a page equal to the one before it, and that
    // repeated page stays on disk. A text of one page thus gives 1600 and 1601, both are counted
    // as written, and the next number is 1602.
    void shortTextGivesTwoEqualPages() {
        const QString folder = f.PrepareConversion("book");
        Form1->RichEdit1->setPlainText("One short page.");
        QSignalSpy pages(Form1, &TForm1::PageWritten);
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(PageFiles(folder), (QStringList{"book1600.gif", "book1601.gif"}));
        QCOMPARE(pages.count(), 2);
        QCOMPARE(Form2->LabelPages->text(), QString::fromUtf8("Записано страниц: 2"));
        QVERIFY(testing_support::FilesIdentical((folder + "/book1600.gif").toStdString(),
                                                (folder + "/book1601.gif").toStdString()));
        QCOMPARE(ConversionSettings.PageNumber, 1602);
        // The restored window.
        QVERIFY(!Form1->Frameless());
        QVERIFY(Form1->AdvDockPanel1->isVisible());
        QCOMPARE(Form1->RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The window frame adds 8 to the width and 27 to the height of the 606 x 435 client area.
        QCOMPARE(Form1->frameGeometry().size(), QSize(614, 462));
    }

    void longTextAndContinuedNumbering() {
        const QString folder = f.PrepareConversion("long");
        SetText(60);
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        const QStringList first = PageFiles(folder);
        // Five files mean at least four different pages, since the last file repeats the one
        // before it.
        QVERIFY2(first.size() >= 5, qPrintable(first.join(',')));
        QCOMPARE(first.front(), QString("long1600.gif"));
        // Compares all neighbours except the last pair: with five files that is 0-1, 1-2 and 2-3.
        // The pair 3-4 must be equal and is checked after the loop.
        for (int i = 0; i + 2 < first.size(); ++i)
            QVERIFY(!testing_support::FilesIdentical((folder + '/' + first[i]).toStdString(),
                                                     (folder + '/' + first[i + 1]).toStdString()));
        QVERIFY(testing_support::FilesIdentical((folder + '/' + first[first.size() - 2]).toStdString(),
                                                (folder + '/' + first.back()).toStdString()));
        // A second conversion goes on numbering, from the start-up look again.
        Form2->Edit1->setText("again");
        SetText(3);
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        const QStringList second = PageFiles(folder).filter("again");
        // The number goes on from the first run's file count, the repeated page included: after
        // five files, 1600 to 1604, the new series starts at 1605.
        QCOMPARE(second.front(), QString("again%1.gif").arg(1600 + first.size()));
        QCOMPARE(second.size(), 2);
        QVERIFY(f.errors.isEmpty());
    }

    // The next page number is shown and can start again at 1600; the same
    // series into the same folder again asks whether to replace it or go on.
    void nextNumberAndTheSameSeriesAgain() {
        const QString folder = f.PrepareConversion("twice");
        QCOMPARE(Form2->LabelNext->text(), QString::fromUtf8("Следующий номер: 1600"));
        QVERIFY(!Form2->AdvGlowButton5->isEnabled());
        QList<ConversionRequest> requests;
        // Records every request the settings window sends out. A cancelled question must leave the
        // list as long as it was, and the last entry shows the first number and the replace flag
        // chosen.
        connect(Form2, &TForm2::ConvertRequested, Form2,
                [&](const ConversionRequest& request) { requests.append(request); });
        Form1->RichEdit1->setPlainText("One short page.");
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(Form2->LabelNext->text(), QString::fromUtf8("Следующий номер: 1602"));
        QVERIFY(Form2->AdvGlowButton5->isEnabled());
        QVERIFY(f.questions.isEmpty());
        QVERIFY(!requests.back().replace);

        // Cancel: nothing happens.
        f.answer = QMessageBox::Cancel;
        Form2->AdvGlowButton1Click();
        // There is no wait here, because Cancel starts no conversion.
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(f.questions.back().contains("twice"));
        QCOMPARE(f.buttonNames.back().at(QMessageBox::Yes), QString::fromUtf8("Заменить"));
        QCOMPARE(f.buttonNames.back().at(QMessageBox::No), QString::fromUtf8("Продолжить нумерацию"));
        QCOMPARE(requests.size(), 1);
        // Go on numbering.
        f.answer = QMessageBox::No;
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.back().FirstPageNumber, 1602);
        QVERIFY(!requests.back().replace);
        // The first run's files stay, and the two new ones follow them.
        QCOMPARE(PageFiles(folder), (QStringList{"twice1600.gif", "twice1601.gif", "twice1602.gif", "twice1603.gif"}));
        // Replace: from 1600 again.
        f.answer = QMessageBox::Yes;
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(requests.back().FirstPageNumber, 1600);
        QVERIFY(requests.back().replace);
        // Replacing sets the count back: two pages from 1600 end at 1602, not at 1606 as they
        // would had the numbering gone on from 1604.
        QCOMPARE(ConversionSettings.PageNumber, 1602);
        // «Начать с 1600»: no question, the earlier series is replaced.
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        // Cancel, No and Yes made three questions. This run asks the fourth, as the series is in
        // the folder again, and the answer is still Yes.
        QCOMPARE(f.questions.size(), 4);
        Form2->AdvGlowButton5->click();
        QCOMPARE(Form2->LabelNext->text(), QString::fromUtf8("Следующий номер: 1600"));
        QVERIFY(!Form2->AdvGlowButton5->isEnabled());
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(f.questions.size(), 4);
        QCOMPARE(requests.back().FirstPageNumber, 1600);
        QVERIFY(requests.back().replace);
        // Another series in the folder is no question.
        Form2->Edit1->setText("other");
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(f.questions.size(), 4);
        // The replaced series ended at 1601, so a different name in the same folder takes 1602 and
        // replaces nothing.
        QCOMPARE(requests.back().FirstPageNumber, 1602);
        QVERIFY(f.errors.isEmpty());
    }

    void equalSizedDifferentPagesDoNotEndTheConversion() {
        // A page numbered one below the first, of the same size as the first
        // page but different bytes: the conversion must not stop there.
        const QString folder = f.PrepareConversion("same");
        SetText(40);
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QFile first(folder + "/same1600.gif");
        QVERIFY(first.open(QIODevice::ReadOnly));
        QByteArray bytes = first.readAll();
        // Counted before the decoy is written, so it holds only the first run's pages.
        const int pagesBefore = int(PageFiles(folder).size());
        // Flipping one bit keeps the file size and changes the content, so a comparison by size
        // alone would take the two pages for equal.
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x01);
        QFile decoy(folder + "/same1599.gif");
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.write(bytes);
        decoy.close();
        // Only the decoy may remain, so that the final count is the second run's pages plus one.
        for (const QString& name : PageFiles(folder))
            if (name != "same1599.gif") QFile::remove(folder + '/' + name);
        // The first run moved the number on. Starting at 1600 again puts the decoy, 1599, directly
        // before the first page.
        ConversionSettings.PageNumber = 1600;
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QCOMPARE(int(PageFiles(folder).size()), pagesBefore + 1);
    }

    void emptySeriesNameAndBadSizes() {
        const QString folder = f.PrepareConversion("");
        Form1->RichEdit1->setPlainText("x");
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        // With an empty series name the file name is just the number.
        QCOMPARE(PageFiles(folder), (QStringList{"1600.gif", "1601.gif"}));

        // The conversion above changed the window. Going back to the start-up look lets the checks
        // below show that a refused size leaves it alone.
        Form1->StartupLook();
        // A width of 0 lies just below the allowed range of 1 to 65535, while the height is valid,
        // so one bad side is enough to refuse.
        f.PrepareConversion("bad", 0, 320);
        Form2->AdvGlowButton1->click();
        f.WaitForConversion();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().contains("from 1 to 65535"));
        QVERIFY(Form1->Frameless());
        QCOMPARE(Form1->size(), QSize(606, 435));
    }

    void missingFolderChangesNothing() {
        // The series lock is taken in the folder before the window changes.
        f.PrepareConversion("gone");
        // Replaces the usable folder that PrepareConversion set up, so the missing folder is the
        // only thing wrong.
        Form2->AdvDirectoryEdit1->SetText(f.dir.filePath("missing"));
        Form2->AdvGlowButton1->click();
        f.WaitForConversion();
        QCOMPARE(f.errors.size(), 1);
        // The folder is named, not the lock's own file inside it.
        QCOMPARE(f.errors.front(),
                 "Cannot write pages into the folder \"" + f.dir.filePath("missing") + "\". No such file or directory");
        QVERIFY(Form1->Frameless());
        QVERIFY(Form1->AdvDockPanel1->isVisible());
        // A start that fails must also end cleanly: the converting state is off, the button can be
        // pressed again, and no page number is used up.
        QVERIFY(!Form1->Converting());
        QVERIFY(Form2->AdvGlowButton1->isEnabled());
        QCOMPARE(ConversionSettings.PageNumber, 1600);
    }

    // The results fit a comparison of the last character's code with that of the full stop, 46.
    // The "r" (114) and "?" (63) lie above it and get a stop added; ")" (41) and the stop itself
    // do not.
    void errorBoxFullStopRule() {
        QCOMPARE(app::ErrorBoxText("Stream write error"), QString("Stream write error."));
        QCOMPARE(app::ErrorBoxText("Done."), QString("Done."));
        QCOMPARE(app::ErrorBoxText("Why?"), QString("Why?."));
        QCOMPARE(app::ErrorBoxText("(x)"), QString("(x)"));
    }

    // An empty file gives 0, while -1 means the size could not be had: the file is missing, is a
    // folder or is held open. Callers must keep the two apart.
    void fileSizeOf() {
        const std::string missing = f.dir.filePath("none").toStdString();
        QCOMPARE(FileSizeOf(missing), -1);
        QFile empty(f.dir.filePath("empty"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(FileSizeOf(f.dir.filePath("empty").toStdString()), 0);
        QCOMPARE(FileSizeOf(f.dir.path().toStdString()), -1);  // a folder
        {
            // Even a stream opened only for reading makes the size unavailable. The block closes
            // it again when held goes out of scope.
            platform::TFileStream held(f.dir.filePath("empty").toStdString(), platform::TFileStream::fmOpenRead);
            QCOMPARE(FileSizeOf(f.dir.filePath("empty").toStdString()), -1);  // open elsewhere
        }
        ConversionSettings.SaveFolder = "/p";
        ConversionSettings.SeriesName = "";
        // Folder, slash, series, number and extension are joined without padding, so a number of
        // five digits simply makes the name longer.
        QCOMPARE(PageFilePath(10000), std::string("/p/10000.gif"));
    }
};

QTEST_MAIN(WindowTests)
#include "test_windows.moc"
