// The book readers (FB2, EPUB, HTML, Markdown), the Cyrillic code pages and
// the RTF lists, pictures and page breaks, through LoadDocument: no window.
#include "CodePages.h"
#include "DocumentChecks.h"
#include "documents/DocumentImages.h"
#include "documents/Documents.h"
#include "documents/Encodings.h"
#include "documents/FileIO.h"
#include "documents/FileKind.h"
#include "documents/RtfReader.h"
#include "documents/TextDecoding.h"

#include <QBuffer>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

using namespace test_documents;

// PAGELUX_FIXTURES has to be a string literal: the preprocessor pastes it before "/", so it cannot
// be a variable.
QString Fixture(const QString& name) { return QStringLiteral(PAGELUX_FIXTURES "/") + name; }

// Reads the natural sizes, not the shown ones, in document order. ImagesOf skips a picture whose
// resource does not decode, so comparing this list checks number, order and successful loading at
// once.
QList<QSizeF> NaturalSizes(const QTextDocument& document) {
    QList<QSizeF> sizes;
    for (const Image& image : ImagesOf(document)) sizes << image.natural;
    return sizes;
}

// The texts of the blocks that start a new page.
QStringList PageStarts(const QTextDocument& document) {
    QStringList starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) starts << block.text();
    return starts;
}

// The first match wins and the search ignores case. A text that is not found gives an invalid
// block, whose format is a default one: heading level 0 and margin 0, so such a miss shows up as a
// wrong value, not as a crash.
QTextBlock BlockOf(const QTextDocument& document, const QString& text) { return document.find(text).block(); }

// The point size the text is drawn at: the document resolves a heading's
// size step against its default font.
qreal DrawnSize(const QTextDocument& document, const QString& text) {
    return FormatAt(document, text).font().pointSizeF();
}

// With no encoding named, LoadDocument has to find it from the bytes. Errors pass through to the
// caller, which unknownEncodingIsRefused relies on. The document dies here, so tests that look at
// formats or pictures load into one of their own.
QString Load(const QString& path, const QString& encoding = QString()) {
    QTextDocument document;
    app::LoadDocument(document, path, encoding);
    return document.toPlainText();
}

}  // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name without the
// suffix once for each row. All tests share the one temporary folder; Write truncates what it
// opens, so rows may reuse a file name, but a test must write its own input before loading it.
class BookTests : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void fileKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        // Real books are needed here: the EPUB named a.zip and the FB2 named a.txt have to be
        // known by their content alone.
        const QByteArray epub = app::ReadFileBytes(Fixture("books/book.epub"));
        const QByteArray fb2 = app::ReadFileBytes(Fixture("books/book.fb2"));
        using K = app::FileKind;
        QTest::newRow("rtf named txt") << "a.txt" << QByteArray("{\\rtf1 x}") << int(K::Rtf);
        QTest::newRow("epub named zip") << "a.zip" << epub << int(K::Epub);
        // These bytes are only a zip signature and say nothing of what is inside, so the name
        // decides: the same eight bytes are an Fb2Zip as a.fb2.zip and an Epub in the next row.
        QTest::newRow("zip named fb2.zip") << "a.fb2.zip" << QByteArray("PK\x03\x04rest") << int(K::Fb2Zip);
        QTest::newRow("zip named epub") << "a.epub" << QByteArray("PK\x03\x04rest") << int(K::Epub);
        QTest::newRow("fb2 named txt") << "a.txt" << fb2 << int(K::Fb2);
        QTest::newRow("fb2 by name only") << "a.FB2" << QByteArray("junk") << int(K::Fb2);
        QTest::newRow("html by doctype") << "a.txt" << QByteArray("<!DOCTYPE html><p>x") << int(K::Html);
        QTest::newRow("xhtml by root") << "a" << QByteArray("<?xml version='1.0'?>\n<html xmlns=''>") << int(K::Html);
        QTest::newRow("htm by name") << "a.htm" << QByteArray("<p>x") << int(K::Html);
        QTest::newRow("markdown") << "a.md" << QByteArray("# x") << int(K::Markdown);
        // The reverse of the first row: an .rtf name does not make RTF of bytes that lack the
        // {\rtf start, while an .FB2 name is enough for junk. The name counts for some kinds and
        // not for others.
        QTest::newRow("rtf name, text inside") << "a.rtf" << QByteArray("hello {\\b x}") << int(K::PlainText);
        QTest::newRow("text") << "a.txt" << QByteArray("<b>not html</b>") << int(K::PlainText);
    }
    void fileKinds() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QCOMPARE(int(app::DetectFileKind(name, bytes)), kind);
        // Every name the readers take is one a drop and the open dialog accept.
        QVERIFY(app::IsDocumentFileName(name) || name == "a.zip" || name == "a");
    }

    // ---- code pages ---------------------------------------------------------------

    // What would be read as plain text: text, or a kind that is refused.
    void contentKinds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("kind");
        QTest::newRow("utf-8 text") << QByteArray("Привет, мир\n") << true << "";
        QTest::newRow("windows-1251 text") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n") << true << "";
        // The length is given because the literal holds zero bytes; without it QByteArray would
        // stop after "h", at three bytes of six. The mark at the start makes the zeros acceptable,
        // while the "nul bytes" row below, which has no mark, is binary data.
        QTest::newRow("utf-16 with its mark") << QByteArray("\xFF\xFEh\x00i\x00", 6) << true << "";
        QTest::newRow("empty") << QByteArray() << true << "";
        // Both this text and a bitmap begin with the letters BM, so the signature alone must not
        // be enough to refuse a file.
        QTest::newRow("starts like BMP") << QByteArray("BMW and Audi\n") << true << "";
        // A kind can be named and still be readable, so callers have to test readable and not
        // whether kind is empty.
        QTest::newRow("rtf") << QByteArray("{\\rtf1 x}") << true << "an RTF document";
        QTest::newRow("gif87a") << QByteArray("GIF87a\x01\x00\x01\x00", 10) << false << "a GIF image";
        QTest::newRow("gif89a") << QByteArray("GIF89a") << false << "a GIF image";
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10) << false << "a PNG image";
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << false << "a JPEG image";
        QTest::newRow("bmp") << QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0", 12) << false << "a BMP image";
        QTest::newRow("pdf") << QByteArray("%PDF-1.7\n") << false << "a PDF document";
        QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\0", 6) << false << "a ZIP archive";
        // The literal is split because E and F are hex digits: written in one piece, \x7FE would
        // be read as a single escape too large for a char.
        QTest::newRow("elf") << QByteArray(
                                    "\x7F"
                                    "ELF\x02\x01",
                                    6)
                             << false << "a program";
        QTest::newRow("nul bytes") << QByteArray("text\0more", 9) << false << "binary data";
        QTest::newRow("control bytes") << QByteArray("\x01\x02\x03\x04\x05 abc", 9) << false << "binary data";
    }

    void contentKinds() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, kind);
        const app::ContentKind found = app::ContentKindOf(bytes, "file");
        QCOMPARE(found.readable, readable);
        QCOMPARE(found.kind, kind);
    }

    void codePageGuess_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codePage");
        const QString book = QString::fromUtf8(app::ReadFileBytes(Fixture("text/russian.txt")));
        // Twelve rows: three code pages by four texts, from a whole book down to one word, since a
        // guess by statistics has least to go on in short input. The page name serves both as
        // iconv's argument and as the expected answer, so GuessCyrillicCodePage has to use iconv's
        // spelling.
        for (const char* page : {"CP1251", "KOI8-R", "CP866"}) {
            QTest::addRow("%s book", page) << book << QByteArray(page);
            QTest::addRow("%s heading", page) << QString::fromUtf8("Глава 1") << QByteArray(page);
            QTest::addRow("%s greeting", page) << QString::fromUtf8("Привет, мир!") << QByteArray(page);
            QTest::addRow("%s one word", page) << QString::fromUtf8("мельница") << QByteArray(page);
        }
    }
    void codePageGuess() {
        QFETCH(QString, text);
        QFETCH(QByteArray, codePage);
        // The text must exist in full in all three pages, as a character turned into '?' would
        // fail the last comparison. "Глава" is E7 CC C1 D7 C1 in KOI8-R; read as windows-1251 the
        // same bytes are "зМБЧБ", letters with their case swapped, which is the kind of clue a
        // guess has to weigh.
        const QByteArray bytes = EncodeCodePage(text, codePage.constData());
        QCOMPARE(QByteArray(app::GuessCyrillicCodePage(bytes)), codePage);
        QCOMPARE(app::DecodePlainText(bytes), text);
    }

    void threeCodePagesGiveOneText() {
        const QString book = QString::fromUtf8(app::ReadFileBytes(Fixture("text/russian.txt")));
        for (const char* page : {"CP1251", "KOI8-R", "CP866"}) {
            // Goes through a file and LoadDocument with no encoding, so this also checks that the
            // guess is used on the loading path and not just when called directly.
            const QString path = Write(dir, QString("book-%1.txt").arg(page), EncodeCodePage(book, page));
            QCOMPARE(Load(path), book);
        }
    }

    void explicitEncoding_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("iconv");
        // The first column is what a user may type, the second the iconv name that makes the
        // bytes. The rows mix case, a missing hyphen and the alias IBM866, so the name has to be
        // normalized before it is matched.
        QTest::newRow("koi8-r") << "koi8-r" << QByteArray("KOI8-R");
        QTest::newRow("KOI8R") << "KOI8R" << QByteArray("KOI8-R");
        QTest::newRow("cp866") << "cp866" << QByteArray("CP866");
        QTest::newRow("ibm866") << "IBM866" << QByteArray("CP866");
        QTest::newRow("windows-1251") << "windows-1251" << QByteArray("CP1251");
        QTest::newRow("utf-8") << "utf-8" << QByteArray("UTF-8");
        QTest::newRow("utf-16") << "utf-16" << QByteArray("UTF-16");
    }
    void explicitEncoding() {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, iconv);
        // Capitals only: the statistics take KOI8-R capitals for windows-1251
        // small letters, which is what the choice is for.
        const QString text = QString::fromUtf8("ГЛАВА ПЕРВАЯ\nЁЖ");
        // "ГЛАВА" is E7 EC E1 F7 E1 in KOI8-R, and windows-1251 reads that as "змбчб", all small
        // letters. Ё is there because it lies apart from the other capitals in all three 8-bit
        // pages.
        const QString path = Write(dir, "caps.txt", EncodeCodePage(text, iconv.constData()));
        QCOMPARE(Load(path, encoding), text);
    }

    void unknownEncodingIsRefused() {
        const QString path = Write(dir, "a.txt", "abc");
        // QFAIL returns from the slot, so reaching the end means the error was caught. The whole
        // message is compared, list of encodings included: adding an encoding means changing this
        // string. Unlike the errors of broken books, it carries no "Cannot read" prefix with the
        // path.
        try {
            Load(path, "latin-9000");
            QFAIL("no error");
        } catch (const platform::EConvertError& error) {
            QCOMPARE(QString::fromStdString(error.Message),
                     QString("Unknown encoding \"latin-9000\" (one of utf-8, utf-16, windows-1251, koi8-r, cp866)"));
        }
    }

    // ---- FB2 ----------------------------------------------------------------------

    void fb2Books_data() {
        QTest::addColumn<QString>("file");
        // The same book in three wrappings; one expected text, structure and set of pictures
        // serves them all.
        QTest::newRow("utf-8") << "books/book.fb2";
        QTest::newRow("windows-1251") << "books/book_cp1251.fb2";
        QTest::newRow("in a zip") << "books/book.fb2.zip";
    }
    void fb2Books() {
        QFETCH(QString, file);
        QTextDocument d;
        // Fixes the base size at 12 points, so the heading sizes compared below do not depend on
        // the machine's default font.
        d.setDefaultFont(QFont("DejaVu Sans", 12));
        app::LoadDocument(d, Fixture(file));
        QCOMPARE(d.toPlainText(), QString::fromUtf8(kFb2Text));
        // Each top-level section and the notes start a page; the nested section does not.
        QCOMPARE(PageStarts(d),
                 QStringList({QString::fromUtf8("Глава 1\u2028Начало"), QString::fromUtf8("Глава 2"), "1"}));
        // The levels follow the nesting: 1 for the book's title, 2 for a section's title, 3 for a
        // section inside it. The drawn sizes are compared only by order, so the size steps can
        // change without breaking the test.
        QCOMPARE(BlockOf(d, QString::fromUtf8("Книга проб")).blockFormat().headingLevel(), 1);
        QCOMPARE(BlockOf(d, QString::fromUtf8("Глава 2")).blockFormat().headingLevel(), 2);
        QCOMPARE(BlockOf(d, QString::fromUtf8("Часть 1.1")).blockFormat().headingLevel(), 3);
        QVERIFY(DrawnSize(d, QString::fromUtf8("Книга")) > DrawnSize(d, QString::fromUtf8("Глава 2")));
        QVERIFY(DrawnSize(d, QString::fromUtf8("Глава 2")) > DrawnSize(d, QString::fromUtf8("Первый")));
        QCOMPARE(FormatAt(d, QString::fromUtf8("Глава 2")).fontWeight(), int(QFont::Bold));
        QVERIFY(FormatAt(d, QString::fromUtf8("курсив")).fontItalic());
        QVERIFY(!FormatAt(d, QString::fromUtf8("Первый")).fontItalic());
        QCOMPARE(FormatAt(d, QString::fromUtf8("жирный")).fontWeight(), int(QFont::Bold));
        QCOMPARE(FormatAt(d, QString::fromUtf8("Первый")).fontWeight(), int(QFont::Normal));
        QVERIFY(FormatAt(d, QString::fromUtf8("Эпиграф")).fontItalic());
        QVERIFY(BlockOf(d, QString::fromUtf8("Эпиграф")).blockFormat().leftMargin() > 0);
        QVERIFY(BlockOf(d, QString::fromUtf8("Строка раз")).blockFormat().leftMargin() > 0);
        // The PNG, the JPEG and the GIF.
        QCOMPARE(NaturalSizes(d), QList<QSizeF>({QSizeF(30, 20), QSizeF(16, 16), QSizeF(8, 8)}));
    }

    // ---- EPUB ---------------------------------------------------------------------

    void epubBook() {
        QTextDocument d;
        app::LoadDocument(d, Fixture("books/book.epub"));
        QCOMPARE(d.toPlainText(), QString("Chapter One\nFirst emphasis and strong words.\nGreen note.\n\uFFFC\n"
                                          "Chapter Two\nSecond chapter text.\nAfter a break.\uFFFC"));
        // Chapter One's break (from its linked stylesheet) would only make an empty first page;
        // chapter two, a spine document of its own, starts a page; it links no stylesheet, so
        // chapter one's rules do not reach it.
        QCOMPARE(PageStarts(d), QStringList({"Chapter Two", "After a break.\uFFFC"}));
        QVERIFY(FormatAt(d, "emphasis").fontItalic());
        QCOMPARE(FormatAt(d, "strong").fontWeight(), int(QFont::Bold));
        QCOMPARE(FormatAt(d, "Chapter Two").fontWeight(), int(QFont::Bold));
        QCOMPARE(BlockOf(d, "Chapter One").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // This is the CSS colour green; Qt::green is the brighter 0, 255, 0 and would not match.
        QCOMPARE(FormatAt(d, "Green note").foreground().color(), QColor(0, 128, 0));
        // The missing picture is left out; the SVG cover's picture is shown.
        QCOMPARE(NaturalSizes(d), QList<QSizeF>({QSizeF(30, 20), QSizeF(600, 50)}));
    }

    void picturesFitTheWidth() {
        QTextDocument d;
        app::LoadDocument(d, Fixture("books/book.epub"));
        // The first picture is narrower than 200 and must not be enlarged. The second is 600 by
        // 50, so its width becomes 200 and its height 50 * 200 / 600, about 16.67; QSizeF compares
        // with a tolerance, so the fraction does no harm.
        app::FitImagesToWidth(d, 200);
        QCOMPARE(ImagesOf(d).at(0).shown, QSizeF(30, 20));
        QCOMPARE(ImagesOf(d).at(1).shown, QSizeF(200, 50.0 / 3));
        // Widening again has to bring back the full 600 by 50. That works only if the fit starts
        // from the stored natural size: starting from the shown size would leave the picture at
        // 200 wide.
        app::FitImagesToWidth(d, 1000);
        QCOMPARE(ImagesOf(d).at(1).shown, QSizeF(600, 50));
    }

    // ---- broken books -------------------------------------------------------------

    void brokenBooksAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray fb2 = app::ReadFileBytes(Fixture("books/book.fb2"));
        const QByteArray epub = app::ReadFileBytes(Fixture("books/book.epub"));
        // A reason is only the beginning of the message. It stops where the parser's own details
        // start, here before the line number, so the row does not depend on where the book was
        // cut.
        QTest::newRow("fb2 cut short") << "cut.fb2" << fb2.left(fb2.size() / 2)
                                       << "not an FB2 book: Premature end of document. (line ";
        QTest::newRow("fb2 other root") << "x.fb2" << QByteArray("<?xml version='1.0'?><book><body/></book>")
                                        << "not an FB2 book: the root element is <book>";
        QTest::newRow("fb2 without body")
            << "x.fb2" << QByteArray("<FictionBook><description/></FictionBook>") << "not an FB2 book: no body";
        QTest::newRow("fb2 not xml") << "x.fb2" << QByteArray("plain words") << "not an FB2 book: ";
        // Deep nesting is read (as plain paragraphs past the caps); broken nesting is not.
        QTest::newRow("fb2 deep and broken")
            << "x.fb2"
            << "<FictionBook><body>" + QByteArray("<section>").repeated(300) + "</body>"
            << "not an FB2 book: Opening and ending tag mismatch.";
        QTest::newRow("epub not a zip") << "x.epub" << QByteArray("PK\x03\x04 broken") << "not a zip archive (";
        // The record that lets a reader find a zip's directory is the last thing in the file, 22
        // bytes when there is no comment. Cutting 100 bytes removes it, though the entries at the
        // front are still whole.
        QTest::newRow("epub cut short") << "x.epub" << epub.left(epub.size() - 100) << "not a zip archive (";
        // The book's data starts at byte 38: a local header of 30 bytes, then the 8 of "book.fb2".
        // Byte 200 is therefore byte 162 of the book, and the fixture has to stay longer than that
        // or the change would land in the directory.
        QByteArray damaged = ZipOf({{"book.fb2", fb2}});
        damaged[200] = char(damaged[200] ^ 0x20);  // inside the stored book: its CRC no longer matches
        QTest::newRow("zip entry damaged") << "d.fb2.zip" << damaged << "the archive entry \"book.fb2\" is damaged (";
        QTest::newRow("zip without fb2") << "x.fb2.zip" << ZipOf({{"a.txt", "x"}})
                                         << "the zip archive holds no .fb2 book";
        QTest::newRow("epub without container") << "x.epub" << ZipOf({{"mimetype", "application/epub+zip"}})
                                                << "not an EPUB book: no META-INF/container.xml";
        // The reader's path is container.xml, then p.opf, then the spine's idref "a", then the
        // manifest item with that id, then its href. Each link holds except the last, so the error
        // has to name a.xhtml. There is no mimetype entry either, and the expected error shows
        // that this is not what stops the reader.
        QTest::newRow("epub spine document missing")
            << "x.epub"
            << ZipOf({{"META-INF/container.xml",
                       "<container><rootfiles><rootfile full-path='p.opf'/></rootfiles></container>"},
                      {"p.opf",
                       "<package><manifest><item id='a' href='a.xhtml'/></manifest><spine><itemref "
                       "idref='a'/></spine></package>"}})
            << "not an EPUB book: the spine document a.xhtml is missing";
        QTest::newRow("epub empty spine")
            << "x.epub"
            << ZipOf({{"META-INF/container.xml",
                       "<container><rootfiles><rootfile full-path='p.opf'/></rootfiles></container>"},
                      {"p.opf", "<package><manifest/><spine/></package>"}})
            << "not an EPUB book: the spine is empty";
    }
    void brokenBooksAreRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = Write(dir, name, bytes);
        QTextDocument document;
        // The text stands for a document already open in the editor. A failed load must leave it
        // as it was, so the reader may not clear or fill the target before the file has proved
        // good.
        document.setPlainText("kept");
        try {
            app::LoadDocument(document, path);
            QFAIL("no error");
        } catch (const platform::EConvertError& error) {
            const QString message = QString::fromStdString(error.Message);
            QVERIFY2(message.startsWith("Cannot read \"" + path + "\": " + reason), qPrintable(message));
        }
        // Checked after the catch, so it holds for each row, whichever stage of reading failed.
        QCOMPARE(document.toPlainText(), QString("kept"));
    }

    // ---- HTML and Markdown --------------------------------------------------------

    void htmlAndMarkdown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pageStarts");
        // One page break comes from a class rule in the head and the other from a style attribute,
        // under the newer and the older property name. The script's text must not turn up in the
        // document.
        QTest::newRow("html") << "a.html"
                              << QByteArray(
                                     "<html><head><style>.c{break-before:page}</style></head><body>"
                                     "<h1>Title</h1><p>One <i>em</i> and <b>bold</b>.</p>"
                                     "<p class=c>Two</p><p style='page-break-before: always'>Three</p>"
                                     "<script>no()</script></body></html>")
                              << "Title\nOne em and bold.\nTwo\nThree" << QStringList({"Two", "Three"});
        // The five bytes of the heading are "Глава" in windows-1251, as the meta tag declares.
        // They are not valid UTF-8, so ignoring the tag and reading UTF-8 would not give the
        // expected text.
        QTest::newRow("html in windows-1251")
            << "b.htm"
            << QByteArray(
                   "<html><head><meta charset=windows-1251></head><body><h1>\xc3\xeb\xe0\xe2\xe0</h1>"
                   "<p>plain <em>em</em> <strong>bold</strong></p></body></html>")
            << QString::fromUtf8("Глава\nplain em bold") << QStringList();
        // The front matter must vanish, title included. The two spaces after "line" make a hard
        // line break, hence the \n in the text. "item" stands without a marker because this list's
        // bullet is not part of the text, unlike the lists of the RTF tests below.
        QTest::newRow("markdown")
            << "c.md"
            << QByteArray(
                   "---\ntitle: front matter\n---\n# Title\n\nOne *em* and **bold**.\n\n- item\n\nline  \nbreak\n")
            << QString("Title\nOne em and bold.\nitem\nline\nbreak") << QStringList();
    }
    void htmlAndMarkdown() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, pageStarts);
        QTextDocument d;
        d.setDefaultFont(QFont("DejaVu Sans", 12));
        app::LoadDocument(d, Write(dir, name, bytes));
        QCOMPARE(d.toPlainText(), text);
        QCOMPARE(PageStarts(d), pageStarts);
        // Each row's text has to begin with the heading and go on with a body line, as these two
        // lines are looked up and their sizes compared.
        const QString heading = text.section('\n', 0, 0);
        QCOMPARE(FormatAt(d, heading).fontWeight(), int(QFont::Bold));
        QVERIFY(DrawnSize(d, heading) > DrawnSize(d, text.section('\n', 1, 1)));
        // The search ignores case and word boundaries, so no row may have "em" earlier in its text
        // than the emphasized word; "item" in the Markdown row is harmless only because it comes
        // later.
        QVERIFY(FormatAt(d, "em").fontItalic());
        QCOMPARE(FormatAt(d, "bold").fontWeight(), int(QFont::Bold));
    }

    void localPicturesOnly() {
        Write(dir, "red.png", RedPng());
        Write(dir, "fake.png", "not a picture");
        const QString html =
            Write(dir, "p.html",
                  "<html><body><p>a<img src='red.png'>b<img src='fake.png'>c<img src='/dev/zero'>"
                  "d<img src='http://example.invalid/x.png'>e<img src='nothere.png'></p></body></html>");
        QTextDocument d;
        app::LoadDocument(d, html);
        QCOMPARE(d.toPlainText(), QString("a\uFFFCbcde"));
        QCOMPARE(NaturalSizes(d), QList<QSizeF>({QSizeF(30, 20)}));
        // The same rule for Markdown, with image paths again relative to the document's folder.
        // Only the pictures are compared here.
        const QString md = Write(dir, "p.md", "![r](red.png) ![z](/dev/zero) ![f](fake.png)\n");
        QTextDocument m;
        app::LoadDocument(m, md);
        QCOMPARE(NaturalSizes(m), QList<QSizeF>({QSizeF(30, 20)}));
    }

    // Books pandoc makes from one Markdown source: the same words, no markup.
    void pandocBooks_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("epub") << "epub";
        QTest::newRow("epub with contents") << "epub --toc";
        QTest::newRow("epub2") << "epub2";
        QTest::newRow("html") << "html";
        QTest::newRow("fb2") << "fb2";
        QTest::newRow("markdown") << "markdown";
    }
    void pandocBooks() {
        QFETCH(QString, format);
        const QString pandoc = QStandardPaths::findExecutable("pandoc");
        if (pandoc.isEmpty()) QSKIP("pandoc is not installed here");
        const QString source = Write(dir, "source.md",
                                     "---\ntitle: Pandoc Book\n---\n\n# First Chapter\n\nSome *emphasis* and "
                                     "**strong** words.\n\n# Second Chapter\n\nThe end of the book.\n");
        // "epub --toc" becomes two arguments. The first is both the file's extension and the value
        // of -t, so -t has to stay last in the fixed arguments, right before the options are
        // added.
        const QStringList options = format.split(' ');
        const QString book = dir.filePath("book." + options.front());
        QProcess process;
        process.start(pandoc, QStringList({"--standalone", "-o", book, source, "-t"}) + options);
        // Also fails when pandoc could not be started; the limit is a minute instead of Qt's
        // default of 30 seconds.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QTextDocument d;
        app::LoadDocument(d, book);
        const QString text = d.toPlainText();
        for (const char* words :
             {"First Chapter", "Some emphasis and strong words.", "Second Chapter", "The end of the book."})
            QVERIFY2(text.contains(words), qPrintable(text));
        // Some of these are no markup but things a reader could let through: "title:" from the
        // front matter that the standalone Markdown has, and "Title Page", words that are not in
        // the source.
        for (const char* markup : {"<", ">", "**", "# ", "xmlns", "{", "title:", "Title Page"})
            QVERIFY2(!text.contains(markup), qPrintable(text));
        // Finding the words is not enough: a book whose body was read twice would pass the loop
        // above.
        QCOMPARE(text.count("The end of the book."), 1);
        QVERIFY(FormatAt(d, "emphasis").fontItalic());
        QCOMPARE(FormatAt(d, "strong").fontWeight(), int(QFont::Bold));
        QCOMPARE(FormatAt(d, "Second Chapter", true).fontWeight(), int(QFont::Bold));  // the heading, not the contents
        if (format == "fb2") QCOMPARE(PageStarts(d), QStringList({"First Chapter", "Second Chapter"}));
    }

    // ---- RTF as writers make it ---------------------------------------------------

    void rtfListsPicturesAndBreaks() {
        QTextDocument d;
        app::LoadDocument(d, Fixture("rtf/lists_pictures_breaks.rtf"));
        // The list markers are real characters followed by a tab, so they are part of the plain
        // text.
        QCOMPARE(d.toPlainText(), QString("Intro line.\n1.\tFirst numbered\n2.\tSecond numbered\n\u2022\tBullet one\n"
                                          "\u2022\tOld bullet\nRed picture \uFFFC here.\nGreen \uFFFC picture.\n"
                                          "Wide \uFFFC\nBefore the page break.\nAfter the page break.\n"
                                          "Section one ends.\nSection two begins.\nLibreOffice page break."));
        // PNG at its goal size, the JPEG (not its metafile twin), the wide PNG at its pixel size.
        QCOMPARE(NaturalSizes(d), QList<QSizeF>({QSizeF(30, 20), QSizeF(16, 16), QSizeF(600, 50)}));
        QCOMPARE(PageStarts(d),
                 QStringList({"After the page break.", "Section two begins.", "LibreOffice page break."}));
        // The Symbol font's bullet is a Unicode bullet, drawn by the text's own font.
        QVERIFY(!FormatAt(d, "\u2022").fontFamilies().toStringList().contains("Symbol"));
    }

    void rtfBreaks_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pageStarts");
        // The paragraph mark has already opened a new paragraph when the break comes, so the break
        // must belong to that one and not add an empty block. In the next row there is no mark,
        // and the break itself has to split the paragraph.
        QTest::newRow("break after a paragraph mark")
            << QByteArray("{\\rtf1 one\\par\\page two\\par}") << "one\ntwo" << QStringList{"two"};
        QTest::newRow("break in the last paragraph")
            << QByteArray("{\\rtf1 one\\page two}") << "one\ntwo" << QStringList{"two"};
        // Two rules meet here: the first block's break goes, and \pard resets \pagebb so that
        // "two" does not inherit it. Without the reset the list would hold "two".
        QTest::newRow("pagebb ends with pard") << QByteArray("{\\rtf1\\pagebb one\\par\\pard two\\par}") << "one\ntwo"
                                               << QStringList{};  // the first block's break is dropped
        QTest::newRow("pagebb of the last paragraph")
            << QByteArray("{\\rtf1 one\\par\\pagebb two}") << "one\ntwo" << QStringList{"two"};
        // The hex digits of a picture that cannot be shown must not leak into the text: "a" and
        // "b" end up side by side. The next row asks the same of PNG data that does not decode.
        QTest::newRow("a picture of another kind")
            << QByteArray("{\\rtf1 a{\\pict\\wmetafile8 0102ff}b}") << "ab" << QStringList{};
        QTest::newRow("png blip that is no png")
            << QByteArray("{\\rtf1 a{\\pict\\pngblip 0102ff}b}") << "ab" << QStringList{};
    }
    void rtfBreaks() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QStringList, pageStarts);
        QTextDocument d;
        app::LoadDocument(d, Write(dir, "b.rtf", rtf));
        QCOMPARE(d.toPlainText(), text);
        QCOMPARE(PageStarts(d), pageStarts);
        // Holds for each row, so a row with a picture that can be shown does not belong in this
        // table.
        QVERIFY(ImagesOf(d).empty());
    }

    // Lists whose numbers live only in the list table.
    void rtfListTable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // List 1 starts at 3, so its paragraphs get 3 and 4. The paragraph "c" has no \ls after
        // its \pard and gets no marker.
        QTest::newRow("numbers from 3") << QByteArray("\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard c\\par")
                                        << "3.\ta\n4.\tb\nc";
        // Level 0 counts in capital Roman numerals and level 1 in small letters. The paragraphs
        // run I, a, b, II, a: going back to level 0 continues its count, and the next paragraph of
        // level 1 starts from "a" again.
        QTest::newRow("nested levels start again")
            << QByteArray(
                   "\\pard\\ls2\\ilvl0 a\\par\\pard\\ls2\\ilvl1 b\\par\\pard\\ls2\\ilvl1 c\\par"
                   "\\pard\\ls2\\ilvl0 d\\par\\pard\\ls2\\ilvl1 e\\par")
            << "I.\ta\na.\tb\nb.\tc\nII.\td\na.\te";
        QTest::newRow("bullets") << QByteArray("\\pard\\ls3 x\\par\\pard\\ls3 y\\par") << "\u2022\tx\n\u2022\ty";
        // The list table would number this paragraph 3, but the file carries its own marker text,
        // and that is kept instead of a computed one, not added to it.
        QTest::newRow("drawn markers win") << QByteArray("{\\listtext\\pard 9.\\tab}\\pard\\ls1 a\\par") << "9.\ta";
        QTest::newRow("unknown list") << QByteArray("\\pard\\ls7 a\\par") << "a";
    }
    void rtfListTable() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const QByteArray rtf =
            "{\\rtf1{\\*\\listtable"
            "{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}}\\listid10}"
            "{\\list{\\listlevel\\levelnfc1{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc4}\\listid20}"
            "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid30}}"
            "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}"
            "{\\listoverride\\listid30\\ls3}}" +
            body + "}";
        QTextDocument d;
        // Calls the RTF reader directly, with neither a file nor the detection of its kind in
        // between.
        app::ReadRtf(rtf, d);
        QCOMPARE(d.toPlainText(), text);
    }

private:
    static QByteArray ZipOf(const QList<std::pair<QString, QByteArray>>& entries);
    // The 30 by 20 size is what localPicturesOnly compares with, so the two have to change
    // together.
    static QByteArray RedPng() {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

namespace {

// The CRC-32 that zip uses, one bit at a time with the reflected polynomial. Empty data gives 0,
// and "123456789" gives CBF43926.
uint Crc32(const QByteArray& data) {
    uint crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and change the upper 24 bits of the sum as well.
        crc ^= uint8_t(c);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is applied only in the first case, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

// A zip archive of stored entries, written by hand so that a test can make
// any archive it needs.
QByteArray BookTests::ZipOf(const QList<std::pair<QString, QByteArray>>& entries) {
    // Each entry is written twice: header and data go to out, a directory record to directory. The
    // directory can be appended only after the last entry. For one entry "a.txt" holding "x" that
    // is 36 bytes, a directory of 51 and an end record of 22, 109 in all.
    QByteArray out, directory;
    // Zip numbers are little-endian, low byte first: 0x04034B50 comes out as 50 4B 03 04, the "PK"
    // signature. Only the low 16 bits of v are written.
    auto u16 = [](QByteArray& b, uint v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, uint v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    for (const auto& [name, data] : entries) {
        const uint crc = Crc32(data);
        const QByteArray n = name.toUtf8();
        // Taken before the header is written, because the directory has to point at the entry's
        // header and not at its data.
        const uint offset = uint(out.size());
        // The local header and the directory record share their middle fields, so one lambda
        // writes both. The central form adds a version in front and, after the lengths, the
        // comment length, disk, attributes and offset: 30 bytes against 46, before the name.
        auto header = [&](QByteArray& b, bool central) {
            u32(b, central ? 0x02014B50 : 0x04034B50);
            if (central) u16(b, 20);
            // Version 2.0 is needed to extract; then come flags, method, time and date, all zero.
            // Method 0 means stored, which is why the next line gives the same size twice, as
            // compressed and as unpacked.
            u16(b, 20), u16(b, 0), u16(b, 0), u16(b, 0), u16(b, 0);
            u32(b, crc), u32(b, uint(data.size())), u32(b, uint(data.size()));
            u16(b, uint(n.size())), u16(b, 0);
            if (central) u16(b, 0), u16(b, 0), u16(b, 0), u32(b, 0), u32(b, offset);
            b.append(n);
        };
        header(out, false);
        out.append(data);
        header(directory, true);
    }
    // The end record needs the place where the directory starts, so it is noted before the
    // directory is appended.
    const uint at = uint(out.size());
    out.append(directory);
    // The two zeros are disk numbers of a single-file archive, and the count is given twice, for
    // this disk and for the whole. The last zero below is the comment's length, so the archive
    // ends with this record.
    u32(out, 0x06054B50), u16(out, 0), u16(out, 0), u16(out, uint(entries.size())), u16(out, uint(entries.size()));
    u32(out, uint(directory.size())), u32(out, at), u16(out, 0);
    return out;
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(BookTests)
#include "test_books.moc"
