/*
 * Turns a message (identity, arguments, errno) into UTF-8 text in one of two languages. Text
 * drives the work: the identity picks a row of Table, the arguments are rendered first by Text
 * itself, the reason for a system error joins them as the last one, and PluralForm picks a form
 * before Filled puts the arguments in. SystemReason asks the C library through a locale of its
 * own, so the process's locale is neither read nor changed for that. The table and the locales are
 * function statics, made at first use and shared by later calls.
 */
#include "shared/Messages.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace messages {

const std::vector<Row>& Table() {
    static const std::vector<Row> rows{
#define PAGELUX_MESSAGE_ROW(name, english, russian) {Id::name, #name, english, russian, false},
#define PAGELUX_PLURAL_ROW(name, english, russian) {Id::name, #name, english, russian, true},
        PAGELUX_MESSAGES(PAGELUX_MESSAGE_ROW, PAGELUX_PLURAL_ROW)
#undef PAGELUX_PLURAL_ROW
#undef PAGELUX_MESSAGE_ROW
    };
    return rows;
}

// The identity travels as a plain int because the platform layer's type does not know Id; Text
// checks its range when it reads it back.
platform::TMessage Message(Id id, std::vector<platform::TMessage> args, int systemError) {
    return platform::TMessage(int(id), std::move(args), systemError);
}

platform::TMessage MessageOf(const platform::Exception& error) {
    // Identity 0 means the exception was not raised from a row, so its fixed text is wrapped as a
    // message that Text returns unchanged in both languages.
    return error.Raised.Id != 0 ? error.Raised : platform::TMessage(error.Message);
}

namespace {

// The Russian reasons of the common file errors, for a system without the
// Russian locale (the C library then knows only English).
struct Reason {
    int error;
    const char* russian;
};

const Reason kRussianReasons[] = {
    {ENOENT, "Нет такого файла или каталога"},
    {EACCES, "Отказано в доступе"},
    {EPERM, "Операция не позволена"},
    {EISDIR, "Это каталог"},
    {ENOTDIR, "Это не каталог"},
    {ENOSPC, "На устройстве не осталось свободного места"},
    {EROFS, "Файловая система доступна только для чтения"},
    {EIO, "Ошибка ввода/вывода"},
    {ENAMETOOLONG, "Слишком длинное имя файла"},
    {EDQUOT, "Превышена дисковая квота"},
    {EEXIST, "Файл существует"},
    {EFBIG, "Файл слишком велик"},
    {ELOOP, "Слишком много уровней символьных ссылок"},
    {EMFILE, "Слишком много открытых файлов"},
    {ENXIO, "Нет такого устройства или адреса"},
    {EBUSY, "Устройство или ресурс занято"},
    {ETXTBSY, "Текстовый файл занят"},
    {EWOULDBLOCK, "Ресурс временно недоступен"},
    {ENOMEM, "Невозможно выделить память"},
};

// The locale whose messages are in the language, or 0 where the system has
// none. Its character type too: the C library converts its texts to that
// locale's code set. Made once per language, never freed.
locale_t MessagesLocale(Language language) {
    if (language == Language::English) {
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }
    static const locale_t russian = [] {
        // Only UTF-8 locales are tried, since the reason is put into UTF-8 rows; the first one
        // installed wins.
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_UA.UTF-8", "ru_UA.utf8"})
            if (const locale_t locale = ::newlocale(LC_ALL_MASK, name, locale_t(0))) return locale;
        return locale_t(0);
    }();
    return russian;
}

// The forms of a plural row and the one for n.
std::string_view PluralForm(std::string_view text, long n, Language language) {
    std::vector<std::string_view> forms;
    for (size_t start = 0;;) {
        const size_t bar = text.find('|', start);
        // With no further bar the count is npos, which takes the rest, so a text without bars
        // gives one form and the list is never empty.
        forms.push_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    size_t form = 0;
    if (language == Language::English) {
        form = n == 1 ? 0 : 1;
    } else {
        const long last = n % 10, lastTwo = n % 100;
        // By the last digits: 1 and 21 give form 0; 2 and 22 give form 1; 0, 5, 11 and 12 give
        // form 2, as 11 to 14 are excepted from the first two cases.
        form = last == 1 && lastTwo != 11 ? 0 : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? 1 : 2;
    }
    // A row with fewer forms than the language has falls back to its last one instead of reading
    // past the end.
    return forms[std::min(form, forms.size() - 1)];
}

// %1 ... %9 filled in one pass, so an argument holding "%2" stays as it is.
std::string Filled(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size() + 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = size_t(text[i + 1] - '1');
            // A placeholder without an argument is copied as it stands, so a missing argument
            // shows up in the text as "%2".
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string SystemReason(int error, Language language) {
    // The C library may reuse its buffer at the next call; the returned string is a copy.
    if (const locale_t locale = MessagesLocale(language)) return ::strerror_l(error, locale);
    for (const Reason& reason : kRussianReasons)
        if (reason.error == error) return reason.russian;
    return platform::SystemReason(error);
}

std::string Text(const platform::TMessage& message, Language language) {
    // This also ends the recursion: a plain text argument has no identity and comes back as its
    // own Text.
    if (message.Id <= 0 || message.Id >= int(Id::Count)) return message.Text;
    // Identities start at 1 and the vector at 0, so CannotCreateFile, number 1, is row 0.
    const Row& row = Table()[size_t(message.Id - 1)];
    std::vector<std::string> args;
    for (const platform::TMessage& arg : message.Args) args.push_back(Text(arg, language));
    // Added after the given arguments: CannotOpenFile with one file name gets the reason as %2.
    if (message.SystemError != 0) args.push_back(SystemReason(message.SystemError, language));
    std::string_view text = language == Language::Russian ? row.russian : row.english;
    // The count is read back from the first argument's rendered text; with no argument, or one
    // that does not start with a number, it is 0. The form is chosen before filling, so a '|'
    // inside an argument, such as a file name, cannot split the text.
    if (row.plural)
        text = PluralForm(text, args.empty() ? 0 : std::strtol(args.front().c_str(), nullptr, 10), language);
    return Filled(text, args);
}

}  // namespace messages
