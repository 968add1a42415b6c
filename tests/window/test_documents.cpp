// Open, save, the RTF reader and writer, and the formatting commands.
#include "WindowFixture.h"
#include "documents/Documents.h"
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"
#include "documents/TextDecoding.h"

#include "TestSupport.h"

#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <random>

namespace {

QString Fixture(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/rtf/") + name; }

// The format of the first character of the first occurrence of text.
QTextCharFormat FormatAt(const QTextDocument& document, const QString& text) {
    const QTextCursor found = document.find(text);
    if (found.isNull()) return QTextCharFormat();
    QTextCursor at(found.document());
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

Qt::Alignment AlignmentAt(const QTextDocument& document, const QString& text) {
    return document.find(text).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
}

QString FamilyOf(const QTextCharFormat& format) {
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.front();
}

}  // namespace

class DocumentTests : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    void init() {
        f.errors.clear();
        f.Create();
    }
    void cleanup() { f.Destroy(); }

    void plainTextDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("a\xC3\xA9\nb") << QString::fromUtf8("aé\nb");
        QTest::newRow("utf-8 bom, crlf") << QByteArray("\xEF\xBB\xBFx\r\ny\r\n") << QString("x\ny\n");
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFEh\x00i\x00\r\x00", 8) << QString("hi\n");
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\x04\x10", 4) << QString::fromUtf8("А");
        QTest::newRow("windows-1251, cr")
            << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\rx") << QString::fromUtf8("Привет\nx");
    }
    void plainTextDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(app::DecodePlainText(bytes), text);
    }

    void rtfFixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("wordpad windows-1251")
            << "wordpad_cp1251.rtf" << QString::fromUtf8("Привет, мир!\nЖирный текст");
        QTest::newRow("unicode escapes") << "unicode_escapes.rtf"
                                         << QString::fromUtf8("Привет € EU ") + QChar(0xD83D) + QChar(0xDEFD) + ".";
        QTest::newRow("pandoc") << "pandoc_style.rtf"
                                << "Pandoc paragraph with bold and italic and code.\nred blue underlined";
        QTest::newRow("skipped destinations") << "skipped_destinations.rtf"
                                              << "Visible one,  two, three link \ttab\nline\nend";
        QTest::newRow("formatting") << "formatting.rtf"
                                    << "ten twentyfour bold bolditalic underplain struck green marked mono reset\n"
                                       "centred\nleft\nright\njustified";
        QTest::newRow("libreoffice writer")
            << "libreoffice_writer.rtf"
            << QString::fromUtf8(
                   "Plain first paragraph.\nBold words and italic words and underlined words and struck "
                   "words.\nRed text and yellow background.\nTwenty points.\nCentred line.\nRight "
                   "line.\nПривет, мир! Съешь же ещё этих мягких французских булок.");
    }
    void rtfFixtures() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QTextDocument document;
        app::LoadDocument(document, Fixture(file));
        QCOMPARE(document.toPlainText(), text);
    }

    void rtfFormatting() {
        QTextDocument d;
        app::LoadDocument(d, Fixture("formatting.rtf"));
        QCOMPARE(FormatAt(d, "ten").fontPointSize(), 10.0);
        QCOMPARE(FormatAt(d, "twentyfour").fontPointSize(), 24.0);
        QCOMPARE(FormatAt(d, "bold").fontWeight(), int(QFont::Bold));
        QVERIFY(!FormatAt(d, "bold").fontItalic());
        QVERIFY(FormatAt(d, "bolditalic").fontItalic());
        QCOMPARE(FormatAt(d, "bolditalic").fontWeight(), int(QFont::Bold));
        QVERIFY(FormatAt(d, "under").fontUnderline());
        QVERIFY(!FormatAt(d, "plain").fontUnderline());
        QVERIFY(FormatAt(d, "struck").fontStrikeOut());
        QCOMPARE(FormatAt(d, "green").foreground().color(), QColor(0, 128, 0));
        QCOMPARE(FormatAt(d, "marked").background().color(), QColor(255, 255, 0));
        QCOMPARE(FamilyOf(FormatAt(d, "mono")), QString("DejaVu Sans Mono"));
        QCOMPARE(FamilyOf(FormatAt(d, "ten")), QString("Arial"));
        QCOMPARE(FormatAt(d, "reset").fontPointSize(), 12.0);
        QCOMPARE(FormatAt(d, "reset").fontWeight(), int(QFont::Normal));
        QCOMPARE(AlignmentAt(d, "centred"), Qt::AlignHCenter);
        QCOMPARE(AlignmentAt(d, "left"), Qt::AlignLeft);
        QCOMPARE(AlignmentAt(d, "right"), Qt::AlignRight);
        QCOMPARE(AlignmentAt(d, "justified"), Qt::AlignJustify);

        QTextDocument w;
        app::LoadDocument(w, Fixture("wordpad_cp1251.rtf"));
        QCOMPARE(FormatAt(w, QString::fromUtf8("Жирный")).fontWeight(), int(QFont::Bold));
        QCOMPARE(FormatAt(w, QString::fromUtf8("текст")).fontWeight(), int(QFont::Normal));
        QCOMPARE(FormatAt(w, QString::fromUtf8("Привет")).fontPointSize(), 11.0);
        QCOMPARE(FamilyOf(FormatAt(w, QString::fromUtf8("Привет"))), QString("Calibri"));

        QTextDocument p;
        app::LoadDocument(p, Fixture("pandoc_style.rtf"));
        QCOMPARE(FamilyOf(FormatAt(p, "code")), QString("Courier"));
        QCOMPARE(FormatAt(p, "red").foreground().color(), QColor(255, 0, 0));
        QVERIFY(FormatAt(p, "blue").fontUnderline());
        QCOMPARE(AlignmentAt(p, "red"), Qt::AlignHCenter);

        QTextDocument l;
        app::LoadDocument(l, Fixture("libreoffice_writer.rtf"));
        QCOMPARE(FormatAt(l, "Bold words").fontWeight(), int(QFont::Bold));
        QVERIFY(FormatAt(l, "italic words").fontItalic());
        QVERIFY(FormatAt(l, "underlined words").fontUnderline());
        QVERIFY(FormatAt(l, "struck words").fontStrikeOut());
        QCOMPARE(FormatAt(l, "Red text").foreground().color(), QColor(255, 0, 0));
        QCOMPARE(FormatAt(l, "yellow background").background().color(), QColor(255, 255, 0));
        QCOMPARE(FormatAt(l, "Twenty").fontPointSize(), 20.0);
        QCOMPARE(AlignmentAt(l, "Centred line"), Qt::AlignHCenter);
        QCOMPARE(AlignmentAt(l, "Right line"), Qt::AlignRight);
        QCOMPARE(FamilyOf(FormatAt(l, "Plain first")), QString("DejaVu Serif"));
    }

    void fontNamesInTheirCharacterSet() {
        QTextDocument d;
        app::ReadRtf(
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}{\\f1 Next;}}"
            "\\f0 one {\\f1 two}}",
            d);
        QCOMPARE(FamilyOf(FormatAt(d, "one")), QString::fromUtf8("Ариал"));
        QCOMPARE(FamilyOf(FormatAt(d, "two")), QString("Next"));
    }

    void badRtfNeverCrashesOrHangs() {
        const QByteArray base = app::ReadFileBytes(Fixture("libreoffice_writer.rtf"));
        QList<QByteArray> inputs = {
            "{\\rtf1 unbalanced {{{ text",
            "{\\rtf1 too many }}}}} closers } after",
            base.left(base.size() - 300),
            "{\\rtf1 \\fs99999999999999999 \\u99999999 \\uc-5 \\bin999999999999 x}",
            "{\\rtf1 \\'zz \\' \\",
            "{\\rtf1 " + QByteArray(200000, '{') + "deep" + QByteArray(200000, '}'),
            "{\\rtf1 \\" + QByteArray(100000, 'a') + " word}",
            "{\\rtf1{\\colortbl;\\red999\\green-4;}{\\fonttbl{\\f-3\\fcharset999 X;}}\\cf7\\f-3 text}",
        };
        std::mt19937 random(17);
        for (int i = 0; i < 60; ++i) {
            QByteArray mutated = base;
            for (int k = 0; k < 20; ++k) mutated[qsizetype(random() % uint32_t(mutated.size()))] = char(random() % 256);
            inputs.append(mutated);
        }
        for (const QByteArray& input : inputs) {
            QTextDocument document;
            app::ReadRtf(input, document);
        }
        QTextDocument deep;
        app::ReadRtf(inputs[5], deep);
        QCOMPARE(deep.toPlainText(), QString("deep"));
        QTextDocument truncated;
        app::ReadRtf(inputs[2], truncated);
        QVERIFY(truncated.toPlainText().startsWith("Plain first paragraph."));
    }

    void notRtfIsPlainText() {
        const QString path = f.dir.filePath("fake.rtf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello {\\b world}\r\nsecond");
        file.close();
        QTextDocument document;
        app::LoadDocument(document, path);
        QCOMPARE(document.toPlainText(), QString("hello {\\b world}\nsecond"));
    }

    void rtfRoundTrip() {
        QTextDocument source;
        QTextCursor c(&source);
        auto add = [&](const QString& text, auto&& set) {
            QTextCharFormat format;
            format.setFontFamilies({"DejaVu Serif"});
            format.setFontPointSize(12);
            set(format);
            c.insertText(text, format);
        };
        add("plain ", [](QTextCharFormat&) {});
        add("bold ", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
        add("italic ", [](QTextCharFormat& f) { f.setFontItalic(true); });
        add("under ", [](QTextCharFormat& f) { f.setFontUnderline(true); });
        add("struck ", [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
        add("big ", [](QTextCharFormat& f) { f.setFontPointSize(28); });
        add("mono ", [](QTextCharFormat& f) { f.setFontFamilies({"DejaVu Sans Mono"}); });
        add("red ", [](QTextCharFormat& f) { f.setForeground(QColor(200, 10, 20)); });
        add("shaded", [](QTextCharFormat& f) { f.setBackground(QColor(10, 200, 20)); });
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        add(QString::fromUtf8("Кириллица, ελληνικά, 中文, ") + QChar(0xD83D) + QChar(0xDE00) + " {braces} \\ back",
            [](QTextCharFormat&) {});
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        c.insertBlock(right);
        add("tab\there", [](QTextCharFormat&) {});
        c.insertText(QString(QChar::LineSeparator));
        add("after line", [](QTextCharFormat&) {});

        const QString path = f.dir.filePath("round.rtf");
        app::SaveDocument(source, path, true, QColor(255, 250, 200));
        QTextDocument back;
        const std::optional<QColor> background = app::LoadDocument(back, path);
        QCOMPARE(back.toPlainText(), source.toPlainText());
        QCOMPARE(background, std::optional<QColor>(QColor(255, 250, 200)));
        for (const char* word : {"plain", "bold", "italic", "under", "struck", "big", "mono", "red", "shaded", "tab"}) {
            const QTextCharFormat a = FormatAt(source, word), b = FormatAt(back, word);
            QCOMPARE(b.fontWeight(), a.fontWeight());
            QCOMPARE(b.fontItalic(), a.fontItalic());
            QCOMPARE(b.fontUnderline(), a.fontUnderline());
            QCOMPARE(b.fontStrikeOut(), a.fontStrikeOut());
            QCOMPARE(b.fontPointSize(), a.fontPointSize());
            QCOMPARE(FamilyOf(b), FamilyOf(a));
            QCOMPARE(b.foreground().color(),
                     a.hasProperty(QTextFormat::ForegroundBrush) ? a.foreground().color() : b.foreground().color());
            QCOMPARE(b.hasProperty(QTextFormat::BackgroundBrush), a.hasProperty(QTextFormat::BackgroundBrush));
        }
        QCOMPARE(FormatAt(back, "shaded").background().color(), QColor(10, 200, 20));
        QCOMPARE(AlignmentAt(back, "braces"), Qt::AlignHCenter);
        QCOMPARE(AlignmentAt(back, "after line"), Qt::AlignRight);
        QCOMPARE(AlignmentAt(back, "plain"), Qt::AlignLeft);

        const QString plainPath = f.dir.filePath("round.txt");
        app::SaveDocument(source, plainPath, false);
        QTextDocument plain;
        app::LoadDocument(plain, plainPath);
        QCOMPARE(plain.toPlainText(), source.toPlainText());
    }

    void libreOfficeReadsOurRtf() {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed here");
        QTextDocument source;
        QTextCursor(&source).insertText(QString::fromUtf8("Проверка LibreOffice: bold {x} \\ done"));
        const QString path = f.dir.filePath("ours.rtf");
        app::SaveDocument(source, path, true);
        QProcess process;
        process.setEnvironment(QProcess::systemEnvironment() << "HOME=" + f.dir.path());
        process.start(soffice,
                      {"--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", f.dir.path(), path});
        QVERIFY(process.waitForFinished(120000));
        QFile text(f.dir.filePath("ours.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).trimmed(),
                 QString::fromUtf8("Проверка LibreOffice: bold {x} \\ done"));
    }

    // ---- the main window's commands ------------------------------------------------

    void openAndCancel() {
        Form1->RichEdit1->setPlainText("kept");
        Form1->RunOpenDialog = [] { return QString(); };
        Form1->AdvGlowButton8->click();
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("kept"));

        Form1->RunOpenDialog = [] { return QString("/nonexistent/book.txt"); };
        Form1->AdvGlowButton8->click();
        QCOMPARE(f.errors, QStringList{"Cannot open file \"/nonexistent/book.txt\". No such file or directory"});
        QCOMPARE(Form1->RichEdit1->toPlainText(), QString("kept"));

        Form1->RichEdit1->SetColor(QColor(200, 230, 255));
        Form1->RunOpenDialog = [] { return Fixture("formatting.rtf"); };
        Form1->AdvGlowButton8->click();
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("ten twentyfour"));
        QCOMPARE(Form1->RichEdit1->Color(), QColor(200, 230, 255));
    }

    void saveInTheChosenForm() {
        Form1->RichEdit1->setPlainText(QString::fromUtf8("Сохранено"));
        const QString rtf = f.dir.filePath("saved.rtf"), txt = f.dir.filePath("saved.txt");
        Form1->RunSaveDialog = [&] { return rtf; };
        Form1->AdvGlowButton9->click();
        Form1->RunSaveDialog = [&] { return txt; };
        Form1->AdvGlowButton9->click();
        QVERIFY(app::ReadFileBytes(rtf).startsWith("{\\rtf1"));
        QCOMPARE(app::ReadFileBytes(txt), QString::fromUtf8("Сохранено").toUtf8());
        // A failed save leaves the old file whole.
        Form1->RunSaveDialog = [&] { return f.dir.filePath("missing-folder/x.txt"); };
        Form1->AdvGlowButton9->click();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.front().startsWith("Cannot create file"));
    }

    void styleButtonWithEmptySelectionSetsTheNextText() {
        Form1->RichEdit1->clear();
        Form1->AdvGlowButton2->click();  // down: bold
        QTest::keyClicks(Form1->RichEdit1, "bold");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "bold").fontWeight(), int(QFont::Bold));
        Form1->AdvGlowButton2->click();  // up
        QTest::keyClicks(Form1->RichEdit1, "thin");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "thin").fontWeight(), int(QFont::Normal));
    }

    void italicOverAPartlyBoldSelection() {
        Form1->RichEdit1->clear();
        QTextCursor c = Form1->RichEdit1->textCursor();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText("AB", bold);
        c.insertText("CD", QTextCharFormat());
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
        Form1->RichEdit1->setTextCursor(c);
        QVERIFY(Form1->AdvGlowButton2->isChecked());
        Form1->AdvGlowButton2->click();
        QVERIFY(!Form1->AdvGlowButton2->isChecked());
        QTest::keyClicks(Form1->RichEdit1, "thin");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "thin").fontWeight(), int(QFont::Normal));
        Form1->AdvGlowButton2->click();
        QTest::keyClicks(Form1->RichEdit1, "BOLD");
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "BOLD").fontWeight(), int(QFont::Bold));
    }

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
        Form1->AdvOfficeFontSizeSelector1Select();
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "two").fontPointSize(), 36.0);
        Form1->AdvFontSelector1->setCurrentFont(QFont("DejaVu Sans Mono"));
        Form1->AdvFontSelector1Select();
        QCOMPARE(FamilyOf(FormatAt(*Form1->RichEdit1->document(), "one")), Form1->AdvFontSelector1->currentText());
        Form1->AdvOfficeColorSelector2->Select(QColor(255, 0, 0));
        QCOMPARE(FormatAt(*Form1->RichEdit1->document(), "one").foreground().color(), QColor(255, 0, 0));
        Form1->AdvOfficeColorSelector1->Select(QColor(0, 0, 128));
        QCOMPARE(Form1->RichEdit1->Color(), QColor(0, 0, 128));
        Form1->AdvOfficeColorSelector1->Select(Form1->AdvOfficeColorSelector1->AutomaticColor());
        QCOMPARE(Form1->RichEdit1->Color(), QColor(Qt::white));
        QCOMPARE(Form1->AdvOfficeColorSelector2->AutomaticColor(), QColor(Qt::black));
        QTest::keyClick(Form1, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(Form1->AdvGlowButton2->isChecked());
    }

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
        QWidget* target = Form1->RichEdit1->viewport();
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(Form1->RichEdit1->toPlainText().startsWith("Pandoc paragraph"));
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
        const QByteArray bytes = app::ReadFileBytes(folder + "/green1600.gif");
        const auto page = testing_support::DecodeWithGiflib(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const auto& pixels = page.frames.at(0).pixels;
        QVERIFY(std::count(pixels.begin(), pixels.end(), uint8_t(178)) > 240 * 320 * 3 / 4);
        QVERIFY(std::count(pixels.begin(), pixels.end(), uint8_t(180)) > 100);  // red text
    }
};

QTEST_MAIN(DocumentTests)
#include "test_documents.moc"
