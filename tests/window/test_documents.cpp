// The main window's file and formatting commands: open, save, drops, the
// style and alignment buttons, the colours, and a converted page that shows
// them. The readers themselves are tested without a window (tests/documents).
#include "CodePages.h"
#include "DocumentChecks.h"
#include "WindowFixture.h"
#include "documents/Documents.h"
#include "documents/FileIO.h"
#include "shared/DocumentMarks.h"

#include "TestSupport.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

using namespace test_documents;

// PAGELUX_FIXTURES has to be a string literal set by the build, because QStringLiteral joins it to
// the next literal at compile time; a run-time path would not compile here.
QString Fixture(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/rtf/") + name; }
QString Books(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/books/") + name; }

}  // namespace

// One fixture object serves the whole run, while QtTest calls init and cleanup around each test
// slot, so each test gets its own Create and Destroy. The Run...Dialog members take the place of
// the file dialogs: a test assigns a function that returns the path, so no dialog has to be
// answered.
class DocumentTests : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    // Errors are emptied before the window is made, so a test can compare the list, or its size,
    // with exactly what it caused.
    void init() {
        f.errors.clear();
        f.Create();
    }
    // QtTest runs this even when a check in the test has failed and returned early, so the next
    // Create does not meet a window left over.
    void cleanup() { f.Destroy(); }

    // Three opens in a row: an empty path, which stands for a cancelled dialog, then a path that
    // cannot be read, then a good one. The first two must leave "kept" in the editor, which is why
    // it is checked after each.
    void openAndCancel() {
        Form1->RichEdit1->setPlainText("kept");
        Form1->RunOpenDialog = [] { return QString(); };
        Form1->AdvGlowButton8->click();
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("kept"));

        Form1->RunOpenDialog = [] { return QString("/nonexistent/book.txt"); };
        Form1->AdvGlowButton8->click();
        // The whole message is compared, including the system's own wording for a missing file, so
        // this check depends on the language of the system messages.
        QCOMPARE(f.errors, QStringList{"Cannot open file \"/nonexistent/book.txt\". No such file or directory"});
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("kept"));

        // The colour is set before the open to show that loading this file replaces the text but
        // leaves the editor's background alone.
        Form1->RichEdit1->SetColor(QColor(200, 230, 255));
        Form1->RunOpenDialog = [] { return Fixture("formatting.rtf"); };
        Form1->AdvGlowButton8->click();
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("ten twentyfour"));
        QCOMPARE(Form1->RichEdit1->Color(), QColor(200, 230, 255));
    }

    // The dialog function returns nothing but a path, so the file name is all the test gives to
    // choose between RTF and plain text.
    void saveInTheChosenForm() {
        Form1->RichEdit1->setPlainText(QString::fromUtf8("Сохранено"));
        const QString rtf = f.dir.filePath("saved.rtf"), txt = f.dir.filePath("saved.txt");
        Form1->RunSaveDialog = [&] { return rtf; };
        Form1->AdvGlowButton9->click();
        Form1->RunSaveDialog = [&] { return txt; };
        Form1->SaveAsAction->trigger();  // Save would write into saved.rtf again
        QVERIFY(app::ReadFileBytes(rtf).startsWith("{\\rtf1"));
        // Nine Cyrillic letters make 18 bytes of UTF-8. The comparison is exact, so a byte order
        // mark or an added final newline would fail it.
        QCOMPARE(app::ReadFileBytes(txt), QString::fromUtf8("Сохранено").toUtf8());
        // A failed save leaves the old file whole.
        Form1->RunSaveDialog = [&] { return f.dir.filePath("missing-folder/x.txt"); };
        Form1->SaveAsAction->trigger();
        // A count of one also shows that the two saves before this one reported no error.
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().startsWith("Cannot create file"));
    }

    // With nothing selected there is no text to change, so the click has to alter the format that
    // typing will use. The two words end up side by side as "boldthin", and FormatAt tells them
    // apart by their text.
    void styleButtonWithEmptySelectionSetsTheNextText() {
        Form1->RichEdit1->clear();
        Form1->AdvGlowButton2->click();  // down: bold
        QTest::keyClicks(Form1->RichEdit1, "bold");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "bold").fontWeight(), int(QFont::Bold));
        Form1->AdvGlowButton2->click();  // up
        QTest::keyClicks(Form1->RichEdit1, "thin");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "thin").fontWeight(), int(QFont::Normal));
    }

    // The selection is half bold, and the italic click is expected to leave all of it both italic
    // and bold: A and B keep their weight, while C and D, inserted plain, gain it. The click
    // therefore settles more than the one attribute on its button.
    void italicOverAPartlyBoldSelection() {
        Form1->RichEdit1->clear();
        QTextCursor c = Form1->RichEdit1->textCursor();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText("AB", bold);
        c.insertText("CD", QTextCharFormat());
        // The first call drops the anchor at 0 and the second moves only the position, which
        // selects the four letters. textCursor() returns a copy, so the editor sees the selection
        // only after setTextCursor.
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);
        Form1->RichEdit1->setTextCursor(c);
        Form1->AdvGlowButton3->click();
        for (const char* s : {"A", "B", "C", "D"}) {
            QVERIFY(FormatAt(*Form1->RichEdit1->document(), s).fontItalic());
            QCOMPARE(FormatAt(*Form1->RichEdit1->document(), s).fontWeight(), int(QFont::Bold));
        }
    }

    void buttonClickOverBoldTextRemovesBold() {
        // The button shows the text's state, so a click always flips what the
        // user sees: over bold text it removes bold, then adds it again.
        Form1->RichEdit1->clear();
        QTextCursor c = Form1->RichEdit1->textCursor();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText("heavy", bold);
        // Handing the cursor back puts the caret right behind the bold word, and the button has to
        // follow that. The next check makes sure it did, since the click below means "remove bold"
        // only from the checked state.
        Form1->RichEdit1->setTextCursor(c);
        QVERIFY(Form1->AdvGlowButton2->isChecked());
        Form1->AdvGlowButton2->click();
        QVERIFY(!Form1->AdvGlowButton2->isChecked());
        // The new word is typed directly behind bold text and would normally inherit its weight,
        // so a normal weight here comes from the click.
        QTest::keyClicks(Form1->RichEdit1, "thin");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "thin").fontWeight(), int(QFont::Normal));
        Form1->AdvGlowButton2->click();
        QTest::keyClicks(Form1->RichEdit1, "BOLD");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "BOLD").fontWeight(), int(QFont::Bold));
    }

    // One selection over both paragraphs serves all the steps, so nothing in between may move the
    // cursor. It ends in "two"; the checks on "one" show that a command reaches the whole
    // selection and not just the caret's paragraph.
    void alignmentFontSizeAndColours() {
        Form1->RichEdit1->setPlainText("one\ntwo");
        QTextCursor c = Form1->RichEdit1->textCursor();
        c.select(QTextCursor::Document);
        Form1->RichEdit1->setTextCursor(c);
        QTest::keyClick(Form1, Qt::Key_E, Qt::ControlModifier);  // centre
        QCOMPARE(AlignmentAt(*Form1->RichEdit1->document(), "two"), Qt::AlignHCenter);
        Form1->AdvGlowButton4->click();
        QCOMPARE(AlignmentAt(*Form1->RichEdit1->document(), "one"), Qt::AlignRight);
        Form1->AdvGlowButton5->click();
        QCOMPARE(AlignmentAt(*Form1->RichEdit1->document(), "one"), Qt::AlignLeft);
        Form1->AdvOfficeFontSizeSelector1->setCurrentText("36");
        // The handler takes no argument, so the box must hold the new value before the call. The
        // font box below works the same way.
        Form1->AdvOfficeFontSizeSelector1Select();
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "two").fontPointSize(), 36.0);
        Form1->AdvFontSelector1->setCurrentFont(QFont("DejaVu Sans Mono"));
        Form1->AdvFontSelector1Select();
        // The comparison is with what the box shows rather than with the name asked for, so it
        // also holds where the box settles on another family.
        QCOMPARE(FamilyOf(FormatAt(*Form1->RichEdit1->document(), "one")), Form1->AdvFontSelector1->currentText());
        Form1->AdvOfficeColorSelector2->Select(QColor(255, 0, 0));
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "one").foreground().color(), QColor(255, 0, 0));
        Form1->AdvOfficeColorSelector1->Select(QColor(0, 0, 128));
        QCOMPARE(Form1->RichEdit1->Color(), QColor(0, 0, 128));
        // Automatic means something different in each selector: white for the editor's background
        // here, black for the text in the next check.
        Form1->AdvOfficeColorSelector1->Select(Form1->AdvOfficeColorSelector1->AutomaticColor());
        QCOMPARE(Form1->RichEdit1->Color(), QColor(Qt::white));
        QCOMPARE(Form1->AdvOfficeColorSelector2->AutomaticColor(), QColor(Qt::black));
        // The key goes to the window and not to the editor, so this also checks that the shortcut
        // works at window level.
        QTest::keyClick(Form1, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(Form1->AdvGlowButton2->isChecked());
    }

    // click() returns only when its handler has finished, so a settings window run as a blocking
    // dialog would stop the test at the click. Hiding it in between makes the second check depend
    // on the second button.
    void settingsButtonsShowTheWindowWithoutBlocking() {
        Form1->AdvGlowButton11->click();
        QVERIFY(Form2->isVisible());
        Form2->hide();
        Form1->AdvGlowButton12->click();
        QVERIFY(Form2->isVisible());
    }

    void droppedFileOpens() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Fixture("pandoc_style.rtf"))});
        // Drag events go to the viewport, the child widget that receives them in a scrolling
        // editor. They are sent in the order of a real drag, and each holds only a pointer to
        // data, which must outlive them.
        QWidget* target = Form1->RichEdit1->viewport();
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("Pandoc paragraph"));
        // A text editor's usual answer to a dropped URL is to insert it as text; this rules that
        // out.
        QVERIFY(!Form1->RichEdit1->toPlainText().contains("file:"));
    }

    void convertedRtfPageShowsItsFormatting() {
        // Light green background (204, 255, 204): cube index 36*4 + 6*5 + 4.
        const QString path = f.dir.filePath("green.rtf");
        QTextDocument document;
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        red.setFontPointSize(28);
        red.setFontWeight(QFont::Bold);
        QTextCursor(&document).insertText("Red words on green", red);
        app::SaveDocument(document, path, true, QColor(204, 255, 204));
        Form1->LoadDocument(path);
        const QString folder = f.PrepareConversion("green");
        Form2->AdvGlowButton1Click();
        // The conversion goes on after the click handler returns, so the page may be read only
        // after this wait.
        f.WaitForConversion();
        const QByteArray bytes = app::ReadFileBytes(folder + "/green1600.gif");
        const auto page = testing_support::DecodeWithGiflib(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const auto& pixels = page.frames.at(0).pixels;
        // A page has 240 * 320 = 76800 pixels, so more than 57600 of them must be the background's
        // index, 178 by the sum above. Pure red gives 36*5 + 6*0 + 0 = 180 in the same cube.
        QVERIFY(std::count(pixels.begin(), pixels.end(), uint8_t(178)) > 240 * 320 * 3 / 4);
        QVERIFY(std::count(pixels.begin(), pixels.end(), uint8_t(180)) > 100);  // red text
    }

    // A book opened, dropped, and a text read again in the encoding chosen.
    void openDropAndReopen() {
        Form1->RunOpenDialog = [] { return Books("book.fb2"); };
        Form1->AdvGlowButton8->click();
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString::fromUtf8(kFb2Text));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Books("book.epub"))});
        QWidget* target = Form1->RichEdit1->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // sendEvent delivers the drop whatever became of the enter event, while a real drag would
        // go no further if it were refused, so acceptance is checked by itself.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("Chapter One\nFirst emphasis"));
        // The wide picture is narrowed to the editor.
        QVERIFY(ImagesOf(*Form1->RichEdit1->document()).at(1).shown.width() < Form1->RichEdit1->viewport()->width());

        // Capitals in KOI8-R share their byte values with small letters in Windows-1251: the first
        // letter here is 0xE7, which is also a valid small letter there. The bytes alone do not
        // settle the encoding.
        const QString caps = QString::fromUtf8("ГЛАВА ПЕРВАЯ");
        Form1->RunOpenDialog = [&] { return Write(f.dir, "caps.txt", EncodeCodePage(caps, "KOI8-R")); };
        Form1->AdvGlowButton8->click();
        QVERIFY(Form1->RichEdit1->toPlainText() != caps);  // capitals alone fool the statistics
        QVERIFY(Form1->EncodingMenu->isEnabled());
        // The action is found by its object name, "ReopenAs-" and the encoding in small letters.
        // If either part changes, findChild returns null and this line crashes instead of failing
        // a check.
        Form1->EncodingMenu->findChild<QAction*>("ReopenAs-koi8-r")->trigger();
        QCOMPARE(Form1->RichEdit1->toPlainText(), caps);
        QVERIFY(f.errors.isEmpty());

        Form1->RunOpenDialog = [&] { return Write(f.dir, "bad.fb2", "<FictionBook><body>"); };
        Form1->AdvGlowButton8->click();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().contains("bad.fb2\": not an FB2 book"));
        QCOMPARE(Form1->RichEdit1->toPlainText(), caps);
    }

    // New asks over changed text, then leaves an empty untitled text of the
    // editor's own (no longer a book); the caption follows.
    void newDocument() {
        Form1->OpenFile(Books("book.fb2"));
        QVERIFY(marks::IsBook(*Form1->RichEdit1->document()));
        // The title is read from the QWindow, which holds the text as displayed; the widget's
        // windowTitle() would return any [*] placeholder unresolved.
        QCOMPARE(Form1->windowHandle()->title(), QString("Pagelux - book.fb2"));
        QCOMPARE(Form1->NewAction->shortcut(), QKeySequence(QKeySequence::New));
        // A new cursor on a document stands at its start, so the word lands in front of the book's
        // text, and the edit marks the document as modified.
        QTextCursor(Form1->RichEdit1->document()).insertText("changed ");
        QCOMPARE(Form1->windowHandle()->title(), QString("Pagelux - book.fb2*"));
        // The answer must be set before the trigger, because the question is asked and answered
        // inside it.
        f.answer = QMessageBox::Cancel;
        Form1->NewAction->trigger();
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("changed "));
        f.answer = QMessageBox::Discard;
        Form1->NewAction->trigger();
        QVERIFY(Form1->RichEdit1->toPlainText().isEmpty());
        QVERIFY(!marks::IsBook(*Form1->RichEdit1->document()));
        QVERIFY(Form1->CurrentFile().isEmpty());
        QVERIFY(!Form1->EncodingMenu->isEnabled());
        QCOMPARE(Form1->windowHandle()->title(), QString::fromUtf8("Pagelux - Безымянный.rtf"));
        Form1->NewAction->trigger();  // nothing changed: no question
        QCOMPARE(f.questions.size(), 2);
    }

    // Plain text wrapped by hand is joined at Open; «Сохранять переводы
    // строк» reads it again with its lines, and back. Save never writes the
    // joined lines over the file without asking for a name.
    void keepLineBreaks() {
        // Each paragraph is five lines of 70 characters, a short last line and a blank one, so the
        // file has 4 * 7 = 28 lines. Joined, it comes to at most 4 paragraphs, 4 blank lines and
        // the empty end, which is the limit of 9 below.
        QByteArray wrapped;
        for (int paragraph = 0; paragraph < 4; ++paragraph) {
            for (int line = 0; line < 5; ++line)
                wrapped += "It was the best of times, it was the worst of times, it was the age of\n";
            wrapped += "wisdom.\n\n";
        }
        const QString file = Write(f.dir, "wrapped.txt", wrapped);
        // Checks the sample itself first: if the detector did not take it for wrapped text, the
        // failures below would mislead.
        QVERIFY(app::LooksHardWrapped(QString::fromLatin1(wrapped)));
        Form1->OpenFile(file);
        const int joined = Form1->RichEdit1->document()->blockCount();
        QVERIFY2(joined <= 9, qPrintable(QString::number(joined)));  // paragraphs and the blank lines between
        QVERIFY(Form1->KeepLineBreaksAction->isVisible());
        QVERIFY(!Form1->KeepLineBreaksAction->isChecked());
        QVERIFY(Form1->CurrentFile().isEmpty());
        Form1->KeepLineBreaksAction->trigger();
        // Both sides are trimmed, so blank lines at the end of the file do not count; all the line
        // breaks inside must match.
        QCOMPARE(Form1->RichEdit1->toPlainText().trimmed(), QString::fromLatin1(wrapped).trimmed());
        QVERIFY(Form1->KeepLineBreaksAction->isChecked());
        QCOMPARE(Form1->CurrentFile(), file);  // now it can be saved as it was read
        Form1->KeepLineBreaksAction->trigger();
        QCOMPARE(Form1->RichEdit1->document()->blockCount(), joined);
        QVERIFY(f.errors.isEmpty());
        // A text that is not hard-wrapped does not offer it.
        Form1->OpenFile(Write(f.dir, "short.txt", "One line.\nAnother.\n"));
        QVERIFY(!Form1->KeepLineBreaksAction->isVisible());
        QCOMPARE(Form1->CurrentFile(), f.dir.filePath("short.txt"));
    }

    // Open reads a book for the page size the settings window asks for: its
    // @media rules, as batch mode reads it.
    void openReadsForTheSettingsPageSize() {
        const QString html = Write(f.dir, "media.html",
                                   "<html><head><style>@media (max-width: 300px) { p { color: #ff0000 } }</style>"
                                   "</head><body><p>Small screens see red.</p></body></html>");
        // The colour is looked up at each call, so the same function serves both opens.
        auto colour = [] { return FormatAt(*Form1->RichEdit1->document(), "Small screens").foreground().color(); };
        Form1->OpenFile(html);  // the settings' first choice, 240 x 320
        QCOMPARE(colour(), QColor(255, 0, 0));
        Form2->show();
        Form2->RadioButton3->setChecked(true);
        Form2->AdvSpinEdit1->setValue(600);
        Form2->AdvSpinEdit2->setValue(800);
        // Makes sure the typed size is the one in force before the file is read again. At 240 wide
        // the rule max-width: 300px applies and the text is red; at 600 it does not.
        QCOMPARE(Form2->ChosenPageSize(), QSize(600, 800));
        Form1->OpenFile(html);
        QVERIFY(colour() != QColor(255, 0, 0));
        QVERIFY(f.errors.isEmpty());
    }
};

// The macro supplies main with a QApplication, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DocumentTests)
#include "test_documents.moc"
