// The main window as a desktop program: actions with pictures, tooltips and
// shortcuts; the tool bar following the cursor; the questions before text is
// lost; recent files and the page folder; refused files; the settings
// window's room for its texts; where config.ini lives.
#include "WindowFixture.h"

#include "documents/Documents.h"
#include "documents/FileIO.h"
#include "documents/FileKind.h"
#include "ui/ConfigFile.h"
#include "ui/RecentFiles.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace {

// The pixels of an icon at the tool bar's size.
QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// Counts the pixels that are more than half opaque, as proof that an icon really shows something;
// faint edges do not count.
int OpaquePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

// Plays a whole drag with one file in the order Qt delivers it: enter, move, drop. sendEvent
// returns only after the event has been handled, so the data may live on the stack. The drop is
// sent whether or not the earlier events were accepted. For a text edit the target has to be its
// viewport, which is where a scroll area receives drops.
void Drop(QWidget* target, const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

}  // namespace

// Qt Test makes one object for the whole run, so the fixture's temporary folder is shared by all
// tests and data rows, while both windows are made anew for each of them. Files written by one
// test, recent-files.ini among them, are still there in the next; tests that check whether a file
// exists therefore need names of their own.
class DesktopTests : public QObject {
    Q_OBJECT
    WindowFixture f;

    // The file is closed when the function returns, so its bytes are on disk before a caller uses
    // the path. An empty string means that it could not be opened.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = f.dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return QString();
        file.write(bytes);
        return path;
    }
    // Sends real key events, because typing marks the document as modified. setPlainText would
    // leave it unmodified, and no question would follow.
    void TypeChangedText() {
        Form1->RichEdit1->setFocus();
        QTest::keyClicks(Form1->RichEdit1, "typed");
    }

private slots:
    // Runs before every test and every data row. The settings are a global and are reset before
    // the windows are built. The errors are emptied here because Destroy leaves them as they are.
    void init() {
        ConversionSettings = TConversionSettings{};
        f.errors.clear();
        f.Create();
    }
    // Qt Test calls this after a failed test too, so Form1 and Form2 do not keep pointing at the
    // windows of the test before.
    void cleanup() { f.Destroy(); }

    // ---- actions ----------------------------------------------------------------------

    void everyCommandIsAnActionWithPictureTooltipAndShortcut_data() {
        // Each row names a button by its object name, so a single test body can look up and check
        // all of them.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("open") << "AdvGlowButton8"
                              << "Ctrl+O" << false;
        QTest::newRow("save") << "AdvGlowButton9"
                              << "Ctrl+S" << false;
        QTest::newRow("settings, first bar") << "AdvGlowButton12"
                                             << "Ctrl+," << false;
        QTest::newRow("bold") << "AdvGlowButton2"
                              << "Ctrl+B" << true;
        QTest::newRow("italic") << "AdvGlowButton3"
                                << "Ctrl+I" << true;
        QTest::newRow("underline") << "AdvGlowButton1"
                                   << "Ctrl+U" << true;
        QTest::newRow("left") << "AdvGlowButton5"
                              << "Ctrl+L" << true;
        QTest::newRow("centre") << "AdvGlowButton6"
                                << "Ctrl+E" << true;
        QTest::newRow("right") << "AdvGlowButton4"
                               << "Ctrl+R" << true;
        QTest::newRow("settings, third bar") << "AdvGlowButton11"
                                             << "Ctrl+," << false;
    }

    void everyCommandIsAnActionWithPictureTooltipAndShortcut() {
        QFETCH(QString, button);
        QFETCH(QString, keys);
        QFETCH(bool, checkable);
        // The lookup is by object name and gives null when no button of that type has the name,
        // hence the check before the first use.
        auto* b = Form1->findChild<TAdvGlowButton*>(button);
        QVERIFY(b != nullptr);
        QAction* action = b->defaultAction();
        QVERIFY2(action != nullptr, "the button shows no action");
        QCOMPARE(action->shortcut(), QKeySequence(keys));
        // The shortcut must stand in brackets at the end of the tooltip, in the platform's own
        // spelling, such as "(Ctrl+O)".
        QVERIFY2(action->toolTip().endsWith("(" + QKeySequence(keys).toString(QKeySequence::NativeText) + ")"),
                 qPrintable(action->toolTip()));
        QCOMPARE(b->toolTip(), action->toolTip());
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(b->size(), QSize(23, 22));
        // The picture is the theme's or our own drawing of that name, never a
        // letter drawn in a font.
        const QString name = action->objectName();
        QVERIFY2(QFile::exists(":/icons/" + name + ".png"), qPrintable(name));
        // The icon is taken from the button, not from the action, so this judges what the user
        // really sees.
        const QImage shown = Picture(b->icon());
        QVERIFY(OpaquePixels(shown) > 12);
        // Where the desktop theme has an icon of this name its look is unknown here, so the
        // comparison with the program's own picture is made only without one.
        if (!QIcon::hasThemeIcon(name)) QCOMPARE(shown, Picture(QIcon(":/icons/" + name + ".png")));
        QVERIFY(Form1->actions().contains(action));  // its shortcut works anywhere in the window
    }

    void bothSettingsButtonsAreOneCommand() {
        // Both buttons must share a single QAction. Two actions with the same shortcut in one
        // window would be ambiguous to Qt, and Ctrl+, would trigger neither.
        QCOMPARE(Form1->AdvGlowButton11->defaultAction(), Form1->AdvGlowButton12->defaultAction());
        // The expected point takes its x from the button itself, so only the height is compared:
        // both buttons sit on the same line.
        QCOMPARE(Form1->AdvGlowButton11->pos(), QPoint(Form1->AdvGlowButton11->x(), Form1->AdvGlowButton12->y()));
        Form1->AdvGlowButton12->click();
        QVERIFY(Form2->isVisible());
    }

    void quitIsInTheFileMenuWithItsShortcut() {
        QVERIFY(Form1->FileMenu->actions().contains(Form1->QuitAction));
        QCOMPARE(Form1->QuitAction->shortcut(), QKeySequence("Ctrl+Q"));
        QVERIFY(!Form1->QuitAction->icon().isNull());
        QCOMPARE(Form1->AdvGlowButton13->menu(), Form1->FileMenu);
        QVERIFY(Form1->AdvGlowButton13->toolTip().contains("Ctrl+Q"));
        QVERIFY(OpaquePixels(Picture(Form1->AdvGlowButton13->icon())) > 12);
        for (QAction* a : {Form1->OpenAction, Form1->SaveAction, Form1->OpenPageFolderAction, Form1->SettingsAction})
            QVERIFY2(Form1->FileMenu->actions().contains(a), qPrintable(a->text()));
        // A submenu appears among its parent's actions as its menuAction, not as the menu itself.
        QVERIFY(Form1->FileMenu->actions().contains(Form1->RecentMenu->menuAction()));
        // With this attribute Qt shows tooltips even while the window is inactive, as one of the
        // two is whenever the other has the focus.
        QVERIFY(Form1->testAttribute(Qt::WA_AlwaysShowToolTips));
        QVERIFY(Form2->testAttribute(Qt::WA_AlwaysShowToolTips));
    }

    void colourPickersShowPicturesNotLetters() {
        for (TAdvOfficeColorSelector* selector : {Form1->AdvOfficeColorSelector1, Form1->AdvOfficeColorSelector2}) {
            const QImage shown = Picture(selector->icon());
            QVERIFY(OpaquePixels(shown) > 40);
            // The bar along the bottom shows the chosen colour.
            selector->Select(QColor(255, 0, 0));
            // The icon is fetched again because the image taken above still shows the state before
            // the choice.
            const QImage after = Picture(selector->icon());
            QCOMPARE(QColor(after.pixel(8, 14)), QColor(255, 0, 0));
            // The same spot at twice the size: (8, 14) of 16 becomes (16, 28) of 32. The bar must
            // therefore be right in the larger drawing as well.
            QCOMPARE(QColor(selector->icon().pixmap(32, 32).toImage().pixel(16, 28)), QColor(255, 0, 0));
        }
    }

    // ---- the tool bar follows the cursor ----------------------------------------------

    void controlsFollowTheCursor_data() {
        QTest::addColumn<QString>("word");  // the caret goes into its middle
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("family");
        // An empty family means that the font is not compared, since the default font depends on
        // the machine.
        QTest::newRow("plain default") << "plainword" << false << false << false << "left"
                                       << "12"
                                       << "";
        QTest::newRow("bold") << "boldword" << true << false << false << "left"
                              << "12"
                              << "";
        QTest::newRow("italic underline") << "slantword" << false << true << true << "left"
                                          << "12"
                                          << "";
        QTest::newRow("centred serif 20") << "serifword" << false << false << false << "centre"
                                          << "20"
                                          << "DejaVu Serif";
        QTest::newRow("right") << "rightword" << false << false << false << "right"
                               << "12"
                               << "";
    }

    void controlsFollowTheCursor() {
        QFETCH(QString, word);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(QString, alignment);
        QFETCH(QString, size);
        QFETCH(QString, family);
        QTextEdit* edit = Form1->RichEdit1;
        edit->clear();
        // This cursor is separate from the editor's own, so building the text does not depend on
        // where the caret stands. Every insertion names its format, so no word takes over the look
        // of the one before it.
        QTextCursor c(edit->document());
        QTextCharFormat plain, heavy, slant, serif;
        heavy.setFontWeight(QFont::Bold);
        slant.setFontItalic(true);
        slant.setFontUnderline(true);
        serif.setFontFamilies({"DejaVu Serif"});
        serif.setFontPointSize(20);
        c.insertText("plainword ", plain);
        c.insertText("boldword ", heavy);
        c.insertText("slantword", slant);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        c.insertText("serifword", serif);
        QTextBlockFormat right;
        // AlignAbsolute makes this the right-hand side whatever the direction of the text; without
        // it Qt swaps left and right in right-to-left paragraphs.
        right.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        // The plain format is passed along so that the new paragraph does not continue in the
        // serif font at 20 points.
        c.insertBlock(right, plain);
        c.insertText("rightword", plain);
        // Start from the opposite state everywhere, so nothing passes by staying put.
        QTextCursor start(edit->document());
        // The caret waits at the end, inside "rightword". In the row for that word it therefore
        // only moves within the word, and the flipped checks are what has to be put right.
        start.movePosition(QTextCursor::End);
        edit->setTextCursor(start);
        for (QAction* a : {Form1->BoldAction, Form1->ItalicAction, Form1->UnderlineAction})
            a->setChecked(!a->isChecked());

        // find returns the word as a selection. Three characters further in, the caret has letters
        // of the same word on both sides, so it is clear which format counts; at an edge it could
        // be that of the neighbour. setPosition also drops the selection.
        QTextCursor at = edit->document()->find(word);
        at.setPosition(at.selectionStart() + 3);
        edit->setTextCursor(at);
        QCOMPARE(Form1->AdvGlowButton2->isChecked(), bold);
        QCOMPARE(Form1->AdvGlowButton3->isChecked(), italic);
        QCOMPARE(Form1->AdvGlowButton1->isChecked(), underline);
        QCOMPARE(Form1->AdvGlowButton5->isChecked(), alignment == "left");
        QCOMPARE(Form1->AdvGlowButton6->isChecked(), alignment == "centre");
        QCOMPARE(Form1->AdvGlowButton4->isChecked(), alignment == "right");
        QCOMPARE(Form1->AdvOfficeFontSizeSelector1->currentText(), size);
        if (!family.isEmpty()) QCOMPARE(Form1->AdvFontSelector1->currentFont().family(), family);
    }

    void selectionShowsItsFirstCharacter() {
        QTextEdit* edit = Form1->RichEdit1;
        edit->clear();
        QTextCursor c(edit->document());
        QTextCharFormat heavy;
        heavy.setFontWeight(QFont::Bold);
        c.insertText("AB", heavy);
        c.insertText("CD", QTextCharFormat());
        // The selection is made from front to back, so the caret ends up after the D, which is not
        // bold. Only a tool bar that looks at the first selected character shows bold here.
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        QVERIFY(Form1->AdvGlowButton2->isChecked());
        Form1->AdvGlowButton2->click();  // up: the whole selection loses bold
        QVERIFY(!Form1->AdvGlowButton2->isChecked());
        // charFormat describes the character before the position, so positions 1 to 4 cover A to
        // D.
        for (int i = 1; i <= 4; ++i) {
            QTextCursor at(edit->document());
            at.setPosition(i);
            QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
        }
    }

    // ---- questions before text is lost ------------------------------------------------

    void questionBeforeTextIsLost_data() {
        // Five commands times three answers make 15 rows. Any answer but Cancel lets the command
        // go on, and only Save may leave a file behind.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");  // the window closes or the new text comes
        QTest::addColumn<bool>("saved");
        const std::pair<const char*, int> answers[] = {
            {"save", QMessageBox::Save}, {"discard", QMessageBox::Discard}, {"cancel", QMessageBox::Cancel}};
        for (const char* command : {"quit", "close", "open", "drop", "recent"})
            for (const auto& [name, answer] : answers)
                QTest::addRow("%s, %s", command, name)
                    << command << answer << (answer != QMessageBox::Cancel) << (answer == QMessageBox::Save);
    }

    void questionBeforeTextIsLost() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        const QString other = WriteFile("other.txt", "the other text");
        // The row's name is part of the file name because the folder is shared: a file saved by an
        // earlier row would otherwise make the exists check below pass or fail wrongly.
        const QString target = f.dir.filePath(QString("kept %1.rtf").arg(QTest::currentDataTag()));
        // Entered directly into the list on disk, so the "recent" rows have something to choose
        // without opening the file first, which would change the text.
        app::AddRecentFile(Form1->RecentFilesPath, other);
        // Both dialogs are replaced by functions that return a path at once. They hold references
        // to local variables and must not be called after this test has returned.
        Form1->RunOpenDialog = [&] { return other; };
        Form1->RunSaveDialog = [&] { return target; };
        TypeChangedText();
        f.answer = QMessageBox::StandardButton(answer);
        if (command == "quit") QTest::keyClick(Form1, Qt::Key_Q, Qt::ControlModifier);
        if (command == "close") Form1->close();
        if (command == "open") Form1->AdvGlowButton8->click();
        if (command == "drop") Drop(Form1->RichEdit1->viewport(), QUrl::fromLocalFile(other));
        if (command == "recent") {
            Form1->RecentMenu->popup(QPoint(0, 0));  // fills it
            // The entry just added is the newest and so comes first. popup does not block, unlike
            // exec, so the test can trigger it while the menu is open.
            Form1->RecentMenu->actions().value(0)->trigger();
            Form1->RecentMenu->hide();
        }
        // Exactly one question: a command that passes through several checks must not ask twice.
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(f.errors.isEmpty());
        // Commands that open a file are judged by the text in the editor, quit and close by
        // whether the window is still visible.
        const bool opening = command == "open" || command == "drop" || command == "recent";
        if (opening)
            QCOMPARE(Form1->RichEdit1->toPlainText(), goesOn ? QString("the other text") : QString("typed"));
        else
            QCOMPARE(Form1->isVisible(), !goesOn);
        QCOMPARE(QFile::exists(target), saved);
        // Only a part is compared, since the RTF file surrounds the typed word with its own
        // markup.
        if (saved) QVERIFY(app::ReadFileBytes(target).contains("typed"));
    }

    void noQuestionForUnchangedText() {
        const QString other = WriteFile("other.txt", "other");
        // A freshly loaded document counts as unchanged, so both the second opening and the
        // quitting must go through without a question.
        Form1->LoadDocument(other);
        Form1->RunOpenDialog = [&] { return other; };
        Form1->AdvGlowButton8->click();
        QTest::keyClick(Form1, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(f.questions.isEmpty());
        QVERIFY(!Form1->isVisible());
    }

    void failedSaveKeepsTheWindowOpen() {
        TypeChangedText();
        f.answer = QMessageBox::Save;
        // The folder is missing, so the file cannot be created although the user chose to save.
        Form1->RunSaveDialog = [&] { return f.dir.filePath("missing-folder/x.rtf"); };
        Form1->close();
        // Answering Save is not enough to close: when the writing fails, the window has to stay or
        // the text would be gone.
        QVERIFY(Form1->isVisible());
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().startsWith("Cannot create file"));
        // Still marked as modified, so the next attempt to close asks again.
        QVERIFY(Form1->RichEdit1->document()->isModified());
    }

    void formattedTextAsPlainTextAsksFirst_data() {
        QTest::addColumn<QString>("format");  // given to the first word
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        // The rows that expect no question are set to Cancel on purpose: if one came up after all,
        // nothing would be written and the row would fail on that as well.
        QTest::newRow("plain text, no question") << "" << int(QMessageBox::Cancel) << false << true;
        // What counts is the formatting the text has at the end, not that it was changed on the
        // way.
        QTest::newRow("bold then not, no question") << "unbolded" << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("bold, cancelled") << "bold" << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("bold, saved all the same") << "bold" << int(QMessageBox::Save) << true << true;
        QTest::newRow("centred") << "centred" << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("another size") << "size" << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("red") << "red" << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("editor background") << "background" << int(QMessageBox::Cancel) << true << false;
    }

    void formattedTextAsPlainTextAsksFirst() {
        QFETCH(QString, format);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        Form1->RichEdit1->setPlainText("some words");
        QTextCursor c(Form1->RichEdit1->document());
        // NextWord goes to the start of the second word, so the selection is "some " with its
        // space.
        c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        QTextCharFormat look;
        if (format == "bold" || format == "unbolded") look.setFontWeight(QFont::Bold);
        if (format == "size") look.setFontPointSize(20);
        if (format == "red") look.setForeground(QColor(255, 0, 0));
        // A merge changes only the properties that are set, so for the rows that set none of them
        // the text stays plain.
        c.mergeCharFormat(look);
        // Now the weight is set explicitly to normal, which must be treated like text that never
        // had a weight.
        if (format == "unbolded") {
            look.setFontWeight(QFont::Normal);
            c.mergeCharFormat(look);
        }
        if (format == "centred") {
            QTextBlockFormat centred;
            centred.setAlignment(Qt::AlignHCenter);
            c.mergeBlockFormat(centred);
        }
        // Chosen through the selector, as a user would, because this colour belongs to the editor
        // and not to the selected characters.
        if (format == "background") Form1->AdvOfficeColorSelector1->Select(QColor(255, 255, 204));
        // setPlainText has cleared this mark. Setting it again lets the last check tell a
        // completed save, which clears it, from a cancelled one.
        Form1->RichEdit1->document()->setModified(true);
        const QString txt = f.dir.filePath(QString("out %1.txt").arg(QTest::currentDataTag()));
        Form1->RunSaveDialog = [&] { return txt; };
        f.answer = QMessageBox::StandardButton(answer);
        Form1->AdvGlowButton9->click();
        QCOMPARE(f.questions.size(), asked ? 1 : 0);
        QCOMPARE(QFile::exists(txt), written);
        // The comparison is exact, so neither a byte order mark nor a final line break may be
        // added.
        if (written) QCOMPARE(app::ReadFileBytes(txt), QByteArray("some words"));
        QCOMPARE(Form1->RichEdit1->document()->isModified(), !written);
    }

    void nameWithoutExtensionGetsTheChosenForms_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");
        // -1 leaves the dialog on the filter it comes with; other numbers are positions in its
        // list of filters.
        QTest::newRow("preselected rtf") << -1 << "noext.rtf";
        QTest::newRow("txt chosen") << 1 << "noext.txt";
    }

    void nameWithoutExtensionGetsTheChosenForms() {
        QFETCH(int, filter);
        QFETCH(QString, expected);
        // This dialog is never shown. It only supplies the filter texts, so the test does not have
        // to repeat their wording.
        const std::unique_ptr<QFileDialog> probe = Form1->SaveDialog1();
        const QStringList filters = probe->nameFilters();
        QString chosen;
        // RunSaveDialog blocks until its dialog is closed, so the steps have to be queued
        // beforehand; the timer fires inside the dialog's own event loop. The references stay
        // valid because this function is still waiting there.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialog->setDirectory(f.dir.path());
            if (filter >= 0) dialog->selectNameFilter(filters.at(filter));
            dialog->selectFile("noext");
            // accept is protected in QFileDialog, so it is called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chosen = Form1->RunSaveDialog();
        QCOMPARE(QFileInfo(chosen).fileName(), expected);
    }

    // ---- recent files and the page folder ---------------------------------------------

    void recentFilesKeepTheLastEight() {
        // Newest first, like the list under test: after the loop book10 is at index 0 and book1 at
        // index 9.
        QStringList opened;
        for (int i = 1; i <= 10; ++i) {
            opened.prepend(WriteFile(QString("book%1.txt").arg(i), QByteArray("text ") + QByteArray::number(i)));
            Form1->RunOpenDialog = [&] { return opened.front(); };
            Form1->AdvGlowButton8->click();
        }
        Form1->RunOpenDialog = [&] { return opened.at(3); };  // again: moves to the top, once
        Form1->AdvGlowButton8->click();
        QStringList expected = opened.mid(0, 8);
        // Opened last, book7 moves from index 3 to the front, giving 7, 10, 9, 8, 6, 5, 4, 3. The
        // ten files also push out whatever earlier tests left in the list.
        expected.move(3, 0);
        QCOMPARE(Form1->RecentFiles(), expected);
        // Kept on disk for the next start, shown in the menu, opened from it.
        QCOMPARE(app::ReadRecentFiles(Form1->RecentFilesPath), expected);
        Form1->RecentMenu->popup(QPoint(0, 0));
        // The actions are fetched while the menu is open, as showing it is what fills it.
        const QList<QAction*> entries = Form1->RecentMenu->actions();
        Form1->RecentMenu->hide();
        QCOMPARE(entries.size(), 8);
        QCOMPARE(entries.at(1)->toolTip(), expected.at(1));
        // Index 1 is book10, so its text must appear. The text in the editor is unchanged, and no
        // question gets in the way.
        entries.at(1)->trigger();
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("text 10"));
        // A saved file joins the list too.
        const QString saved = f.dir.filePath("saved.rtf");
        Form1->RunSaveDialog = [&] { return saved; };
        Form1->SaveAsAction->trigger();
        QCOMPARE(Form1->RecentFiles().front(), saved);
    }

    void pageFolderOpensAfterAConversion() {
        // Before the first conversion there is no page folder to open.
        QVERIFY(!Form1->OpenPageFolderAction->isEnabled());
        const QString folder = f.PrepareConversion("folder");
        Form1->RichEdit1->setPlainText("One page.");
        // This only starts the conversion. The pages are made from the event loop, so the results
        // may be looked at only after the wait.
        Form2->AdvGlowButton1Click();
        f.WaitForConversion();
        QVERIFY(f.errors.isEmpty());
        QVERIFY(Form1->OpenPageFolderAction->isEnabled());
        Form1->OpenPageFolderAction->trigger();
        // The fixture records the address instead of opening a file manager. The comparison is
        // with the absolute path, in the same form as a local file URL.
        QCOMPARE(f.openedUrls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath())});
    }

    // ---- files that are not documents ---------------------------------------------------

    void refusedFilesLeaveTheEditorAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("open") << "open";
        QTest::newRow("drop") << "drop";
    }

    void refusedFilesLeaveTheEditorAlone() {
        QFETCH(QString, how);
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first of them. The 13 bytes are a signature and a screen descriptor.
        const QString gif = WriteFile("picture.gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13));
        // Text set this way counts as unmodified, so the refusal is tested without a question
        // about unsaved text before it.
        Form1->RichEdit1->setPlainText("kept");
        if (how == "open") {
            Form1->RunOpenDialog = [&] { return gif; };
            Form1->AdvGlowButton8->click();
        } else {
            Drop(Form1->RichEdit1->viewport(), QUrl::fromLocalFile(gif));
        }
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("kept"));
        // One message and no other: the list is compared as a whole, so a second error box would
        // fail the test too.
        QCOMPARE(f.errors,
                 QStringList{"Cannot open file \"" + gif + "\". It is a GIF image, not a text Pagelux reads"});
        QVERIFY(!Form1->RecentFiles().contains(gif));
    }

    // ---- the settings window's room ---------------------------------------------------

    void settingsTextsAndNumbersFit() {
        // Sizes and positions are final only once the window has been laid out and shown, so it is
        // exposed before anything is measured.
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        for (QRadioButton* radio : {Form2->RadioButton1, Form2->RadioButton2, Form2->RadioButton3}) {
            // A button narrower than its size hint would cut off its text.
            QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->text()));
            QVERIFY2(radio->geometry().right() < Form2->width(), qPrintable(radio->text()));
        }
        // From left to right: the third radio button, the first number field, Label3 and the
        // second field. Each must begin after the one before it ends, so none overlap.
        QVERIFY(Form2->AdvSpinEdit1->x() > Form2->RadioButton3->geometry().right());
        QVERIFY(Form2->Label3->x() > Form2->AdvSpinEdit1->geometry().right());
        QVERIFY(Form2->AdvSpinEdit2->x() > Form2->Label3->geometry().right());
        QVERIFY(Form2->Label7->x() > Form2->AdvSpinEdit3->geometry().right());
        for (TAdvSpinEdit* field : {Form2->AdvSpinEdit1, Form2->AdvSpinEdit2, Form2->AdvSpinEdit3}) {
            field->setValue(70000);
            auto* edit = field->findChild<QLineEdit*>();
            QVERIFY(edit != nullptr);
            // The space for digits is the line edit without its text margins and 4 more pixels.
            // The text "70000" itself is measured, so the result does not depend on whether the
            // field accepts that value.
            const int room = edit->width() - edit->textMargins().left() - edit->textMargins().right() - 4;
            QVERIFY2(edit->fontMetrics().horizontalAdvance("70000") <= room, qPrintable(field->objectName()));
            QVERIFY(field->geometry().right() < Form2->width());
        }
    }

    void applyNamesWhereTheSettingsGo() {
        Form2->show();
        // The path is the one the fixture gave to TForm2, so the tooltip has to name the file
        // really in use and not a fixed default.
        QVERIFY(Form2->AdvGlowButton2->toolTip().endsWith(f.dir.filePath("config.ini")));
    }

    // ---- where config.ini lives ---------------------------------------------------------

    void configPath() {
        const QString program = f.dir.filePath("bin"), user = f.dir.filePath("config/pagelux");
        QDir().mkpath(program);
        QCOMPARE(app::ChooseConfigPath(program, user), program + "/config.ini");  // writable folder
        // This has to come before the next call, which creates the user's folder: with a writable
        // program folder nothing may be created elsewhere.
        QVERIFY(!QFileInfo::exists(user));
        const QString missing = f.dir.filePath("no-such-bin");
        QCOMPARE(app::ChooseConfigPath(missing, user), user + "/config.ini");  // not writable
        QVERIFY(QFileInfo(user).isDir());
        // An installed program, also run as root: never beside the system's executables.
        QCOMPARE(app::ChooseConfigPath("/usr/bin", user), user + "/config.ini");
        QCOMPARE(app::ChooseConfigPath("/opt/pagelux/bin", user), user + "/config.ini");
        QVERIFY(!app::IsSystemFolder(program));
        QVERIFY(app::IsSystemFolder("/usr/local/bin"));
        // The name merely begins with the same letters as /usr, so whole folder names have to be
        // compared and not just the start of the text.
        QVERIFY(!app::IsSystemFolder("/usrx/bin"));
        if (geteuid() != 0) {  // root writes into any folder
            WriteFile("bin/config.ini", "[config]\r\n");
            // The program folder can now be read but not written. A config.ini that already lies
            // there must still be found.
            QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
            QCOMPARE(app::ChooseConfigPath(program, user), program + "/config.ini");  // read where it is
            QFile::remove(program + "/config.ini");
            QCOMPARE(app::ChooseConfigPath(program, user), user + "/config.ini");
            // Write permission comes back so that the temporary folder can be deleted with its
            // contents at the end.
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
};

// Supplies a main function with a QApplication that runs the private slots. The class is declared
// in a .cpp file, so the moc output must be included below it.
QTEST_MAIN(DesktopTests)
#include "test_desktop.moc"
