// The plain text decoding, the RTF reader and writer, and saving, through
// documents/ alone: no window.
#include "DocumentChecks.h"
#include "documents/Documents.h"
#include "documents/RtfReader.h"
#include "documents/RtfWriter.h"
#include "documents/TextDecoding.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <random>

namespace {

using namespace test_documents;

// PAGELUX_FIXTURES has to be a string literal macro, since it is joined to "/rtf/" at compile
// time.
QString Fixture(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/rtf/") + name; }

}  // namespace

// The slots that write files share one temporary folder, so each uses file names of its own.
class ReaderTests : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void plainTextDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("a\xC3\xA9\nb") << QString::fromUtf8("aé\nb");
        // The byte order mark is dropped and each CR LF pair becomes one line feed, not two.
        QTest::newRow("utf-8 bom, crlf") << QByteArray("\xEF\xBB\xBFx\r\ny\r\n") << QString("x\ny\n");
        // The length is given because the data holds zero bytes, at which the constructor would
        // otherwise stop. After FF FE come three little-endian units: h, i and a lone CR, which
        // reads as a line feed.
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFEh\x00i\x00\r\x00", 8) << QString("hi\n");
        // High byte first: 04 10 is U+0410, the Cyrillic capital letter.
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\x04\x10", 4) << QString::fromUtf8("А");
        // CF opens a two-byte sequence but F0 cannot continue it, so the bytes are not UTF-8 and
        // are read as windows-1251.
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
        // The two QChars are the surrogate pair of one character, U+1F6FD. Both halves must
        // arrive, in this order.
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
        // toPlainText() gives a newline for a line break inside a paragraph as well as for a
        // paragraph end, so this comparison does not tell them apart.
        QCOMPARE(document.toPlainText(), text);
    }

    void rtfFormatting() {
        QTextDocument d;
        app::LoadDocument(d, Fixture("formatting.rtf"));
        QCOMPARE(FormatAt(d, "ten").fontPointSize(), 10.0);
        QCOMPARE(FormatAt(d, "twentyfour").fontPointSize(), 24.0);
        QCOMPARE(FormatAt(d, "bold").fontWeight(), int(QFont::Bold));
        // Bold and italic are checked both on and off, so that a format leaking from one run into
        // its neighbour is noticed.
        QVERIFY(!FormatAt(d, "bold").fontItalic());
        QVERIFY(FormatAt(d, "bolditalic").fontItalic());
        QCOMPARE(FormatAt(d, "bolditalic").fontWeight(), int(QFont::Bold));
        QVERIFY(FormatAt(d, "under").fontUnderline());
        // The text has "underplain" as one word, so the underline has to stop in the middle of it,
        // not at a space.
        QVERIFY(!FormatAt(d, "plain").fontUnderline());
        QVERIFY(FormatAt(d, "struck").fontStrikeOut());
        QCOMPARE(FormatAt(d, "green").foreground().color(), QColor(0, 128, 0));
        QCOMPARE(FormatAt(d, "marked").background().color(), QColor(255, 255, 0));
        QCOMPARE(FamilyOf(FormatAt(d, "mono")), QString("DejaVu Sans Mono"));
        QCOMPARE(FamilyOf(FormatAt(d, "ten")), QString("Arial"));
        // 12 points is the default size of RTF, which counts in half-points (24). Weight and size
        // must both be back to normal at this word.
        QCOMPARE(FormatAt(d, "reset").fontPointSize(), 12.0);
        QCOMPARE(FormatAt(d, "reset").fontWeight(), int(QFont::Normal));
        QCOMPARE(AlignmentAt(d, "centred"), Qt::AlignHCenter);
        QCOMPARE(AlignmentAt(d, "left"), Qt::AlignLeft);
        QCOMPARE(AlignmentAt(d, "right"), Qt::AlignRight);
        QCOMPARE(AlignmentAt(d, "justified"), Qt::AlignJustify);

        QTextDocument w;
        app::LoadDocument(w, Fixture("wordpad_cp1251.rtf"));
        QCOMPARE(FormatAt(w, QString::fromUtf8("Жирный")).fontWeight(), int(QFont::Bold));
        // This word directly follows the bold one in the same paragraph, so it shows that bold
        // ends where it should.
        QCOMPARE(FormatAt(w, QString::fromUtf8("текст")).fontWeight(), int(QFont::Normal));
        QCOMPARE(FormatAt(w, QString::fromUtf8("Привет")).fontPointSize(), 11.0);
        QCOMPARE(FamilyOf(FormatAt(w, QString::fromUtf8("Привет"))), QString("Calibri"));

        QTextDocument p;
        app::LoadDocument(p, Fixture("pandoc_style.rtf"));
        QCOMPARE(FamilyOf(FormatAt(p, "code")), QString("Courier"));
        QCOMPARE(FormatAt(p, "red").foreground().color(), QColor(255, 0, 0));
        QVERIFY(FormatAt(p, "blue").fontUnderline());
        // Alignment belongs to the paragraph, so looking up any word of the second line would do.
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

    // In the font table a name is decoded by the character set of its own entry: \fcharset204 is
    // Cyrillic, so c0 f0 e8 e0 eb gives the five letters of the first name. The second entry names
    // no character set and must still read correctly after it. The inner group then switches the
    // font for "two" alone.
    void fontNamesInTheirCharacterSet() {
        QTextDocument d;
        app::ReadRtf(
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}{\\f1 Next;}}"
            "\\f0 one {\\f1 two}}",
            d);
        QCOMPARE(FamilyOf(FormatAt(d, "one")), QString::fromUtf8("Ариал"));
        QCOMPARE(FamilyOf(FormatAt(d, "two")), QString("Next"));
    }

    // Feeds damaged RTF to the reader. Most inputs have no expected text: it is enough that
    // ReadRtf returns. An exception would fail the test too.
    void badRtfNeverCrashesOrHangs() {
        const QByteArray base = app::ReadFileBytes(Fixture("libreoffice_writer.rtf"));
        // Entries 2 (the cut file) and 5 (the deep nesting) are used again by index below, so add
        // new inputs after them.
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
        // The fixed seed and the plain modulo give the same inputs in every run and with every
        // standard library; the standard distributions may differ between libraries.
        std::mt19937 random(17);
        for (int i = 0; i < 60; ++i) {
            QByteArray mutated = base;
            // Overwrites up to 20 bytes, as a position may come up twice. The size stays the same.
            // The 60 mutated files join the 8 inputs above, 68 in all.
            for (int k = 0; k < 20; ++k) mutated[qsizetype(random() % uint32_t(mutated.size()))] = char(random() % 256);
            inputs.append(mutated);
        }
        for (const QByteArray& input : inputs) {
            QTextDocument document;
            app::ReadRtf(input, document);
        }
        QTextDocument deep;
        app::ReadRtf(inputs[5], deep);
        // The text lies 200000 groups deep, where a reader using one call frame per group could
        // run out of stack. It must come out whole and without braces.
        QCOMPARE(deep.toPlainText(), QString("deep"));
        QTextDocument truncated;
        app::ReadRtf(inputs[2], truncated);
        // Losing the last 300 bytes may cost the end of the text, but what was read before the cut
        // is kept.
        QVERIFY(truncated.toPlainText().startsWith("Plain first paragraph."));
    }

    // The content decides, not the extension: without an RTF header the braces and \b stay as
    // literal text. The line end is still normalised from CR LF.
    void notRtfIsPlainText() {
        const QString path = dir.filePath("fake.rtf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello {\\b world}\r\nsecond");
        // Closing flushes the buffered bytes to disk before LoadDocument opens the same path.
        file.close();
        QTextDocument document;
        app::LoadDocument(document, path);
        QCOMPARE(document.toPlainText(), QString("hello {\\b world}\nsecond"));
    }

    // Builds a document with one run per attribute, saves and loads it as RTF, then compares text,
    // formats, alignment and page colour. A second pass saves it as plain text.
    void rtfRoundTrip() {
        QTextDocument source;
        QTextCursor c(&source);
        // Each call starts from a new format with the same family and size, so no attribute
        // carries over from the previous run. set comes last and can therefore override the base,
        // as "big" does with 28 points.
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
        // Starts a new paragraph with this alignment; the first one keeps the default and is
        // checked as left-aligned below.
        c.insertBlock(centred);
        // Covers what the writer has to encode: letters outside any single 8-bit code page, a
        // surrogate pair (U+1F600), and the braces and backslash that are RTF syntax.
        add(QString::fromUtf8("Кириллица, ελληνικά, 中文, ") + QChar(0xD83D) + QChar(0xDE00) + " {braces} \\ back",
            [](QTextCharFormat&) {});
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        c.insertBlock(right);
        add("tab\there", [](QTextCharFormat&) {});
        // A line separator breaks the line without ending the paragraph, so the text after it must
        // still be right-aligned when loaded.
        c.insertText(QString(QChar::LineSeparator));
        add("after line", [](QTextCharFormat&) {});

        const QString path = dir.filePath("round.rtf");
        // true selects RTF. The colour is the background of the page, not of any run, and
        // LoadDocument hands it back as its return value.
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
            // Where the source run sets no foreground, the loaded value is compared with itself,
            // so a colour made explicit by the round trip is accepted. For "red" the two colours
            // must match.
            QCOMPARE(b.foreground().color(),
                     a.hasProperty(QTextFormat::ForegroundBrush) ? a.foreground().color() : b.foreground().color());
            // Compares presence alone: unshaded runs must not gain a background. The actual colour
            // is checked once, after the loop.
            QCOMPARE(b.hasProperty(QTextFormat::BackgroundBrush), a.hasProperty(QTextFormat::BackgroundBrush));
        }
        QCOMPARE(FormatAt(back, "shaded").background().color(), QColor(10, 200, 20));
        QCOMPARE(AlignmentAt(back, "braces"), Qt::AlignHCenter);
        QCOMPARE(AlignmentAt(back, "after line"), Qt::AlignRight);
        QCOMPARE(AlignmentAt(back, "plain"), Qt::AlignLeft);

        const QString plainPath = dir.filePath("round.txt");
        app::SaveDocument(source, plainPath, false);
        QTextDocument plain;
        app::LoadDocument(plain, plainPath);
        // The plain file holds no formatting. The line separator in the source still matches,
        // because toPlainText() shows it as a newline on both sides.
        QCOMPARE(plain.toPlainText(), source.toPlainText());
    }

    // An independent reader checks the writer here, so an error that our own reader and writer
    // share would still show.
    void libreOfficeReadsOurRtf() {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed here");
        QTextDocument source;
        QTextCursor(&source).insertText(QString::fromUtf8("Проверка LibreOffice: bold {x} \\ done"));
        const QString path = dir.filePath("ours.rtf");
        app::SaveDocument(source, path, true);
        QProcess process;
        // Gives the child process the temporary folder as its home, so that the run does not
        // depend on the user's own LibreOffice profile or change it.
        process.setEnvironment(QProcess::systemEnvironment() << "HOME=" + dir.path());
        process.start(soffice, {"--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), path});
        // Allows two minutes, as a first start with a new profile can be slow. The result is also
        // false if the program fails to start.
        QVERIFY(process.waitForFinished(120000));
        // The converter names its output after the input, so ours.rtf becomes ours.txt in the
        // --outdir folder.
        QFile text(dir.filePath("ours.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The export may add a byte order mark and a final line end, which are not part of the
        // text, so both are removed before comparing.
        QCOMPARE(QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).trimmed(),
                 QString::fromUtf8("Проверка LibreOffice: bold {x} \\ done"));
    }
};

// Supplies main() and an application object, which font handling in QTextDocument relies on even
// with no window shown.
QTEST_MAIN(ReaderTests)
#include "test_readers.moc"
