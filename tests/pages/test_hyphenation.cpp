// Hyphenation with justified text, and the dictionaries of the languages a
// book declares: the language's own where one is installed, none for its
// words where none is (other patterns would break them wrongly), Russian and
// English by the letters otherwise; a stress mark stays with its letter.
#include "PageTesting.h"
#include "PageTests.h"

#include "pages/Hyphenation.h"
#include "shared/DocumentMarks.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

using namespace page_testing;

namespace {

// The word hyphenated in a block of that language, soft hyphens shown as "-".
QString Hyphenated(const QString& word, const QString& language, const std::string& folder) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    if (!language.isEmpty()) format.setProperty(marks::kLanguage, language);
    cursor.setBlockFormat(format);
    cursor.insertText(word);
    InsertSoftHyphens(document, folder);
    return document.toPlainText().replace(QChar(0x00AD), '-');
}

// A folder with the system's dictionaries and a made-up language "xx" that
// breaks after every a and ä.
QString FolderWithMadeUpLanguage(QTemporaryDir& folder) {
    for (const char* name : {"hyph_ru_RU.dic", "hyph_en_US.dic"})
        QFile::copy(QString(kHyphenDictionaryFolder) + "/" + name, folder.filePath(name));
    QFile file(folder.filePath("hyph_xx.dic"));
    if (file.open(QIODevice::WriteOnly)) file.write(QString::fromUtf8("UTF-8\na1\nä1\n").toUtf8());
    return folder.path();
}

}  // namespace

class HyphenationTests : public QObject {
    Q_OBJECT

private slots:
    // A dictionary hyphenation needs is missing: the error names the file
    // and the package that brings it.
    void missingDictionaryNamesItsPackage_data() {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("package");
        QTest::newRow("no Russian") << "hyph_en_US.dic"
                                    << "hyphen-ru";
        QTest::newRow("no English") << "hyph_ru_RU.dic"
                                    << "hyphen-en-us";
    }
    void missingDictionaryNamesItsPackage() {
        QFETCH(QString, present);
        QFETCH(QString, package);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QString(kHyphenDictionaryFolder) + "/" + present, folder.filePath(present)));
        try {
            Hyphenated("word", "", folder.path().toStdString());
            QFAIL("no error");
        } catch (const platform::Exception& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(message.endsWith("install the package " + package), qPrintable(message));
            QVERIFY2(message.contains(folder.path() + "/hyph_"), qPrintable(message));
        }
    }

    void languages_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("like");      // hyphenated as this word in a block of no language
        QTest::addColumn<QString>("expected");  // or exactly so; "" for "like"
        QTest::newRow("English without a language") << "hyphenation"
                                                    << ""
                                                    << ""
                                                    << "hy-phen-ation";
        QTest::newRow("en-GB takes en_US") << "hyphenation"
                                           << "en-GB"
                                           << "hyphenation"
                                           << "";
        QTest::newRow("Russian") << QString::fromUtf8("переносы") << "ru" << QString::fromUtf8("переносы") << "";
        QTest::newRow("a Russian word in a German block")
            << QString::fromUtf8("переносы") << "de" << QString::fromUtf8("переносы") << "";
        QTest::newRow("an English word in a Russian block") << "hyphenation"
                                                            << "ru"
                                                            << "hyphenation"
                                                            << "";
        QTest::newRow("German without a dictionary") << "Silbentrennung"
                                                     << "de-DE"
                                                     << ""
                                                     << "Silbentrennung";
        QTest::newRow("a language of its own") << "banana"
                                               << "xx-YY"
                                               << ""
                                               << "ba-na-na";
        QTest::newRow("its own letters, UTF-8") << QString::fromUtf8("bänänä") << "xx"
                                                << "" << QString::fromUtf8("bä-nä-nä");
    }
    void languages() {
        QFETCH(QString, word);
        QFETCH(QString, language);
        QFETCH(QString, like);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const std::string dictionaries = FolderWithMadeUpLanguage(folder).toStdString();
        const QString got = Hyphenated(word, language, dictionaries);
        if (expected.isEmpty()) {
            QCOMPARE(got, Hyphenated(like, "", dictionaries));
            QVERIFY2(got.contains('-'), qPrintable(got));
        } else {
            QCOMPARE(got, expected);
        }
    }

    // The stress mark is part of its word, and a break never parts it from
    // its letter.
    void stressMarksStayWithTheirLetters() {
        const QString got =
            Hyphenated(QString::fromUtf8("уда\u0301рение вы\u0301писка"), "ru", kHyphenDictionaryFolder);
        QVERIFY2(got.count('-') >= 2, qPrintable(got));
        for (qsizetype i = 0; i + 1 < got.size(); ++i)
            if (got[i] == '-') QVERIFY2(!got[i + 1].isMark(), qPrintable(got));
        QString plain = got;
        QCOMPARE(plain.remove('-'), QString::fromUtf8("уда\u0301рение вы\u0301писка"));
    }

    // Justified and hyphenated, a paragraph's lines but its last end at the
    // right margin, some of them with a hyphen.
    void justifiedWithHyphens() {
        QString html;
        for (int i = 0; i < 6; ++i)
            html +=
                "<p align=\"justify\">Typographically, justification distributes additional spacing between "
                "words so that every line except the paragraph's final one reaches the right margin; "
                "hyphenation considerably improves the appearance of narrow columns.</p>";
        PageOptions options;
        options.Hyphenate = true;
        options.Margin = 6;
        PageEngine engine(Html(html), LookWith(options), QSize(240, 320));
        const QImage page = WrittenPages(engine).front();
        const QTextDocument& document = engine.Document();
        const int right = engine.TextArea().right() - int(document.documentMargin());
        int full = 0, atMargin = 0, hyphens = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const qreal top = document.documentLayout()->blockBoundingRect(block).top() + engine.TextArea().top();
            for (int i = 0; i + 1 < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                const int from = int(top + line.y()), to = int(top + line.y() + line.height());
                if (to > engine.Page(0).Height + engine.TextArea().top()) break;  // on the next page
                int last = -1;
                for (int y = from; y < to; ++y)
                    for (int x = 0; x < page.width(); ++x)
                        if (Dark(page.pixel(x, y))) last = std::max(last, x);
                ++full;
                if (last >= right - 2) ++atMargin;
                if (block.text().mid(line.textStart(), line.textLength()).endsWith(QChar(0x00AD))) ++hyphens;
            }
        }
        QVERIFY(full >= 8);
        QVERIFY2(atMargin * 10 >= full * 9, qPrintable(QString("%1 of %2").arg(atMargin).arg(full)));
        QVERIFY2(hyphens >= 2, qPrintable(QString::number(hyphens)));
    }
};

PAGE_TESTS(HyphenationTests)

#include "test_hyphenation.moc"
