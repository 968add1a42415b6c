// The message table, walked row by row in both languages and through both
// edges where a message becomes text: the window's error box (RunHandler) and
// batch mode's standard error (BatchErrorLine). No window is made.
#include "Application.h"
#include "Languages.h"
#include "documents/DocumentWarnings.h"

#include <QtTest>

#include <cerrno>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

using messages::Id;
using messages::Language;

bool HasCyrillic(const QString& text) {
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic) return true;
    return false;
}

// The %1 ... %9 a text uses.
std::set<QChar> Placeholders(const QString& text) {
    std::set<QChar> found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[i + 1]);
    return found;
}

// Runs of two or more Latin letters: a word of English, or a name.
QStringList LatinWords(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text + ' ') {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += c;
            continue;
        }
        if (word.size() >= 2) words << word;
        word.clear();
    }
    return words;
}

// Arguments for every placeholder a row has, and a number for plural rows.
std::vector<platform::TMessage> SampleArguments(const messages::Row& row) {
    std::vector<platform::TMessage> args;
    if (row.plural) args.push_back("3");
    while (args.size() < 9) args.push_back("/tmp/x" + std::to_string(args.size()));
    return args;
}

}  // namespace

class MessageTests : public QObject {
    Q_OBJECT

private slots:
    void rowsAreInIdentityOrder() {
        const std::vector<messages::Row>& rows = messages::Table();
        QCOMPARE(int(rows.size()), int(Id::Count) - 1);
        for (size_t i = 0; i < rows.size(); ++i) QCOMPARE(int(rows[i].id), int(i) + 1);
    }

    void everyRowInBothLanguages_data() {
        QTest::addColumn<int>("row");
        const std::vector<messages::Row>& rows = messages::Table();
        for (size_t i = 0; i < rows.size(); ++i) QTest::newRow(rows[i].name) << int(i);
    }
    void everyRowInBothLanguages() {
        QFETCH(int, row);
        const messages::Row& r = messages::Table()[size_t(row)];
        const QString english = QString::fromUtf8(r.english), russian = QString::fromUtf8(r.russian);
        QVERIFY(!english.isEmpty() && !russian.isEmpty());
        QVERIFY2(!HasCyrillic(english), qPrintable(english));
        QVERIFY2(HasCyrillic(russian), qPrintable(russian));
        // No English sentence under Russian: every Latin word of the Russian
        // text is a name the English text has too.
        for (const QString& word : LatinWords(russian))
            QVERIFY2(LatinWords(english).contains(word), qPrintable(word + " in " + russian));
        const QStringList englishForms = r.plural ? english.split('|') : QStringList{english};
        const QStringList russianForms = r.plural ? russian.split('|') : QStringList{russian};
        QCOMPARE(englishForms.size(), r.plural ? 2 : 1);
        QCOMPARE(russianForms.size(), r.plural ? 3 : 1);
        for (const QString& form : englishForms + russianForms)
            QCOMPARE(Placeholders(form), Placeholders(englishForms.front()));
    }

    // Raised with arguments, the message reaches both edges whole, in the
    // chosen language.
    void everyRowAtBothEdges_data() { everyRowInBothLanguages_data(); }
    void everyRowAtBothEdges() {
        QFETCH(int, row);
        const messages::Row& r = messages::Table()[size_t(row)];
        for (const char* language : {"en", "ru"}) {
            const app::Translations translations(language);
            const platform::EConvertError error = messages::Error<platform::EConvertError>(r.id, SampleArguments(r));
            QStringList shown;
            app::ShowError = [&](const QString& text) { shown << text; };
            app::RunHandler([&] { throw error; });
            const QString batch = app::BatchErrorLine(error);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(batch.startsWith("pagelux: "), qPrintable(batch));
            for (const QString& text : {shown.front(), batch}) {
                QVERIFY2(Placeholders(text).empty(), qPrintable(text));
                QVERIFY2(HasCyrillic(text) == (QString(language) == "ru"), qPrintable(text));
            }
            if (QString(language) == "en") QCOMPARE(shown.front().toStdString(), error.Message);
        }
        app::ShowError = [](const QString&) {};
    }

    // The system's reason follows the language, whatever the process's locale.
    void systemReasonsInTheLanguage() {
        const platform::EFOpenError error = platform::OpenFileError("/a/b.txt", ENOENT);
        {
            const app::Translations english("en");
            QCOMPARE(app::MessageOf(error), QString("Cannot open file \"/a/b.txt\". No such file or directory"));
        }
        const app::Translations russian("ru");
        const QString text = app::MessageOf(error);
        QVERIFY2(text.startsWith(QString::fromUtf8("Не удаётся открыть файл «/a/b.txt». ")), qPrintable(text));
        QVERIFY2(HasCyrillic(text.mid(text.indexOf(QString::fromUtf8("». ")) + 3)), qPrintable(text));
        for (const int errno_ : {EACCES, ENOSPC, EISDIR, ENOTDIR, EROFS, EIO})
            QVERIFY2(HasCyrillic(QString::fromStdString(messages::SystemReason(errno_, Language::Russian))),
                     qPrintable(QString::number(errno_)));
    }

    // A reason given as a message of its own is made in the language too; a
    // plain argument holding "%2" stays as it is.
    void nestedMessagesAndArguments() {
        const platform::TMessage message = messages::Message(
            Id::CannotRead, {"/books/a%2.fb2", messages::Message(Id::NotFb2, {messages::Message(Id::Fb2NoBody)})});
        QCOMPARE(messages::Text(message, Language::English),
                 std::string("Cannot read \"/books/a%2.fb2\": not an FB2 book: no body"));
        QCOMPARE(QString::fromStdString(messages::Text(message, Language::Russian)),
                 QString::fromUtf8("Не удаётся прочитать «/books/a%2.fb2»: это не книга FB2: нет тела книги (body)"));
    }

    void pluralForms_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("1") << 1 << "1 page written" << QString::fromUtf8("Записана 1 страница");
        QTest::newRow("2") << 2 << "2 pages written" << QString::fromUtf8("Записано 2 страницы");
        QTest::newRow("5") << 5 << "5 pages written" << QString::fromUtf8("Записано 5 страниц");
        QTest::newRow("11") << 11 << "11 pages written" << QString::fromUtf8("Записано 11 страниц");
        QTest::newRow("21") << 21 << "21 pages written" << QString::fromUtf8("Записана 21 страница");
        QTest::newRow("104") << 104 << "104 pages written" << QString::fromUtf8("Записано 104 страницы");
        QTest::newRow("0") << 0 << "0 pages written" << QString::fromUtf8("Записано 0 страниц");
    }
    void pluralForms() {
        QFETCH(int, count);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        const platform::TMessage m = messages::Message(Id::PagesWritten, {std::to_string(count)});
        QCOMPARE(QString::fromStdString(messages::Text(m, Language::English)), english);
        QCOMPARE(QString::fromStdString(messages::Text(m, Language::Russian)), russian);
    }

    // Every warning a reader gives is a row of the table, in both languages,
    // with its subject or of the document as a whole.
    void readersWarnings() {
        for (int w = 0; w <= int(app::Warning::FontNotUsable); ++w) {
            for (const QString& subject : {QString("cover.png"), QString()}) {
                const platform::TMessage m = app::WarningMessage(app::Warning(w), subject);
                const QString english = QString::fromStdString(messages::Text(m, Language::English));
                const QString russian = QString::fromStdString(messages::Text(m, Language::Russian));
                QCOMPARE(english, "warning: " + app::WarningText(app::Warning(w), subject));
                QVERIFY2(!HasCyrillic(english) && HasCyrillic(russian), qPrintable(russian));
                QVERIFY2(Placeholders(english).empty() && Placeholders(russian).empty(), qPrintable(english));
                QVERIFY(english.contains(subject) && russian.contains(subject));
            }
        }
    }

    // Not enough memory, and what is no message of the program's at all.
    void exceptionsWithoutIdentity() {
        const app::Translations russian("ru");
        QCOMPARE(app::MessageOf(std::bad_alloc()), QString::fromUtf8("Недостаточно памяти"));
        QCOMPARE(app::MessageOf(platform::EOutOfMemory("Out of memory")), QString::fromUtf8("Недостаточно памяти"));
        QCOMPARE(app::MessageOf(gif::GIFException(gif::sColorTableOverflow)),
                 QString::fromUtf8("Внутренняя ошибка: Color table overflow"));
    }
};

QTEST_GUILESS_MAIN(MessageTests)
#include "test_messages.moc"
