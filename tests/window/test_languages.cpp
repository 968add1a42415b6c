// The windows, tooltips, dialogs and messages in the language of the
// system's locale. Run once under LANG=ru_RU.UTF-8 and once under
// LANG=en_US.UTF-8; PAGELUX_EXPECT_LANG says which one to expect.
#include "WindowFixture.h"

#include "Languages.h"

#include <cerrno>
#include <functional>
#include <stdexcept>

namespace {

// Checks the interface's texts against a table with a Russian and an English column. Rows() builds
// the table, texts_data() turns each row into a named test that carries the row's index, and
// texts() builds the table again, calls the row's function and compares the result with the column
// for the expected language. The functions read the live windows through Form1 and Form2, so
// initTestCase() has to load the translations and create the windows first. The language choice
// itself is checked apart from this, with locales passed in by hand.
struct Row {
    const char* name;
    // Called when the row's test runs, not when the table is built, so texts_data() can go through
    // the rows for their names without reading a window.
    std::function<QString()> actual;
    QString ru, en;
};

// Decodes the Cyrillic literals from UTF-8; the English column is plain ASCII and converts to
// QString implicitly.
QString U(const char* text) { return QString::fromUtf8(text); }

std::vector<Row> Rows() {
    return {
        {"main window caption", [] { return Form1->windowHandle()->title(); }, U("Pagelux - Безымянный.rtf"),
         "Pagelux - Untitled.rtf"},
        {"settings caption", [] { return Form2->windowTitle(); }, U("Настройки"), "Settings"},
        {"convert button", [] { return Form2->AdvGlowButton1->text(); }, U("Преобразовать"), "Convert"},
        {"apply button", [] { return Form2->AdvGlowButton2->text(); }, U("Применить"), "Apply"},
        {"image viewer size", [] { return Form2->RadioButton2->text(); }, U("226 x 218 (окно просмотра Image Viewer)"),
         "226 x 218 (the Image Viewer window)"},
        {"series label", [] { return Form2->Label4->text(); }, U("Имя серии снимков:"), "Series name:"},
        {"bold tooltip", [] { return Form1->AdvGlowButton2->toolTip(); }, U("Полужирный (Ctrl+B)"), "Bold (Ctrl+B)"},
        {"open tooltip", [] { return Form1->AdvGlowButton8->toolTip(); }, U("Открыть (Ctrl+O)"), "Open (Ctrl+O)"},
        {"settings tooltip", [] { return Form1->AdvGlowButton11->toolTip(); }, U("Настройки (Ctrl+,)"),
         "Settings (Ctrl+,)"},
        {"quit in the menu", [] { return Form1->QuitAction->text(); }, U("Выход"), "Quit"},
        {"text colour tooltip", [] { return Form1->AdvOfficeColorSelector2->toolTip(); }, U("Цвет текста"),
         "Text colour"},
        {"save dialog title", [] { return Form1->SaveDialog1()->windowTitle(); }, U("Сохранить текст"),
         "Save the text"},
        {"save dialog form", [] { return Form1->SaveDialog1()->nameFilters().value(0); },
         U("Текст с форматированием (.rtf) (*.rtf)"), "Formatted text (.rtf) (*.rtf)"},
        {"open dialog all supported",
         [] {
             // A name filter ends in its patterns in parentheses, and this name has parentheses of
             // its own. Cutting at the last " (" turns "All supported (texts and books) (*.x *.y)"
             // into "All supported (texts and books)", so the row does not depend on the list of
             // patterns.
             const QString all = Form1->OpenDialog1()->nameFilters().value(0);
             return all.left(all.lastIndexOf(" ("));
         },
         U("Все поддерживаемые (тексты и книги)"), "All supported (texts and books)"},
        {"open dialog all files", [] { return Form1->OpenDialog1()->nameFilters().value(3); }, U("Все файлы (*)"),
         "All files (*)"},
        {"next page number", [] { return Form2->LabelNext->text(); }, U("Следующий номер: 1600"), "Next page: 1600"},
        {"start again", [] { return Form2->AdvGlowButton5->text(); }, U("Начать с 1600"), "Start again at 1600"},
        {"keep line breaks", [] { return Form1->KeepLineBreaksAction->text(); }, U("Сохранять переводы строк"),
         "Keep line breaks"},
        {"save as", [] { return Form1->SaveAsAction->text(); }, U("Сохранить как..."), "Save As..."},
        {"new", [] { return Form1->NewAction->toolTip(); }, U("Создать (Ctrl+N)"), "New (Ctrl+N)"},
        {"font size default", [] { return Form2->SpinBox3->specialValueText(); }, U("как у страницы"),
         "the page's own"},
        {"replace question",
         [] {
             // The arguments go by position: series, folder, number to start again at, number to
             // go on at. Both columns must show them in these places.
             return app::TextOf(messages::Id::SeriesConvertedBefore, {"book", "/p", "1600", "1622"});
         },
         U("Серия «book» уже записана в папку «/p» в этом запуске. Заменить её страницы, начав снова с 1600, или "
           "продолжить нумерацию с 1622?"),
         "The series \"book\" has already been converted into \"/p\" in this run. Replace its pages, starting again "
         "at 1600, or go on numbering at 1622?"},
        {"open dialog filter", [] { return Form1->OpenDialog1()->nameFilters().value(1); },
         U("Текстовые документы (.txt, .rtf) (*.txt *.rtf)"), "Text documents (.txt, .rtf) (*.txt *.rtf)"},
        // Messages: made in the language from their identity, the system's
        // reason too; a path holding "%2" stays as it is.
        {"file error", [] { return app::MessageOf(platform::OpenFileError("/a/b%2.txt", ENOENT)); },
         U("Не удаётся открыть файл «/a/b%2.txt». Нет такого файла или каталога"),
         "Cannot open file \"/a/b%2.txt\". No such file or directory"},
        {"refused file",
         [] {
             // The second argument is a message in itself, so it has to come out in the same
             // language as the sentence around it: KindGif gives "a GIF image" in the English
             // text.
             return app::MessageOf(
                 messages::Error(messages::Id::NotAText, {"/p.gif", messages::Message(messages::Id::KindGif)}));
         },
         U("Не удаётся открыть файл «/p.gif». Это изображение GIF, а не текст, который читает Pagelux"),
         "Cannot open file \"/p.gif\". It is a GIF image, not a text Pagelux reads"},
        {"unexpected message", [] { return app::MessageOf(std::runtime_error("Something else")); },
         U("Внутренняя ошибка: Something else"), "Something else"},
        {"changed text question", [] { return app::TextOf(messages::Id::TextChanged); },
         U("Текст изменён. Сохранить его?"), "The text has been changed. Save it?"},
        // Qt's own buttons come from Qt's translation.
        {"message box button",
         [] {
             // The box is never shown; building it is enough to get the button's text. The '&'
             // that marks a keyboard shortcut is removed, as it is not part of the word.
             QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Discard);
             return box.button(QMessageBox::Discard)->text().remove('&');
         },
         U("Отклонить"), "Discard"},
    };
}

}  // namespace

class LanguageTests : public QObject {
    Q_OBJECT
    WindowFixture f;
    // A pointer, so that the translations can be made after the checks on the locale and released
    // after the windows.
    std::unique_ptr<app::Translations> translations;
    QString expected;

private slots:
    void initTestCase() {
        expected = qEnvironmentVariable("PAGELUX_EXPECT_LANG");
        // An unset variable gives an empty string, which texts() would treat as English because it
        // compares with "ru" alone. A failure here makes QtTest skip the test functions.
        QVERIFY2(expected == "ru" || expected == "en", "PAGELUX_EXPECT_LANG must be ru or en");
        // The language comes from the locale the environment gives.
        QCOMPARE(app::SystemLanguage(), expected);
        translations = std::make_unique<app::Translations>(app::SystemLanguage());
        QVERIFY(translations->Loaded());
        // Comes after the translations, so that texts set while the windows are made can already
        // be translated.
        f.Create();
    }
    void cleanupTestCase() {
        // The reverse of the order in initTestCase(): the windows go while the translations still
        // exist.
        f.Destroy();
        translations.reset();
    }

    void texts_data() {
        QTest::addColumn<int>("row");
        const std::vector<Row> rows = Rows();
        // The index is enough to find the row again, because Rows() returns the same rows in the
        // same order at each call.
        for (size_t i = 0; i < rows.size(); ++i) QTest::newRow(rows[i].name) << int(i);
    }

    void texts() {
        QFETCH(int, row);
        // A copy, since Rows() returns a temporary: a reference to its element would dangle after
        // this line.
        const Row r = Rows().at(size_t(row));
        QCOMPARE(r.actual(), expected == "ru" ? r.ru : r.en);
    }

    // The locale is an argument here, so these rows give the same result under either LANG.
    void fallbackAndChoice_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("russian") << "ru_RU"
                                 << "ru";
        QTest::newRow("english, US") << "en_US"
                                     << "en";
        // A second region with the same result: the language decides, not the country.
        QTest::newRow("english, GB") << "en_GB"
                                     << "en";
        QTest::newRow("german falls back to russian") << "de_DE"
                                                      << "ru";
        // Qt treats C as a language of its own, not as English, so it takes the fallback just as
        // German does.
        QTest::newRow("C falls back to russian") << "C"
                                                 << "ru";
    }

    void fallbackAndChoice() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(app::SystemLanguage(QLocale(locale)), language);
    }
};

QTEST_MAIN(LanguageTests)
#include "test_languages.moc"
