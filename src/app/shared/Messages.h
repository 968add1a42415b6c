// Every message the program shows, in every language it speaks: one table,
// one row a message. A message is raised where it happens with its identity
// and its arguments (messages::Error, messages::Message) and made into text
// once, at the edge (the error box, batch mode's output), in the user's
// language; its English text is what() from the start. Adding a message is
// adding its row to PAGELUX_MESSAGES below; see README.md.
#pragma once

#include "gif/GIFImage.h"

#include <string>
#include <vector>

// X(Identity, "English", "Russian"). %1, %2, ... are the arguments; a
// message raised with a system error gets its reason as the next one.
// P(...) rows have plural forms, chosen by the first argument (a number) and
// parted by '|': English one|other, Russian one|few|many. The first three
// rows are the platform layer's own file messages, in its numbers.
// clang-format off
#define PAGELUX_MESSAGES(X, P) \
    X(CannotCreateFile, "Cannot create file \"%1\". %2", "Не удаётся создать файл «%1». %2") \
    X(CannotOpenFile, "Cannot open file \"%1\". %2", "Не удаётся открыть файл «%1». %2") \
    X(CannotWriteFile, "Cannot write file \"%1\". %2", "Не удаётся записать файл «%1». %2") \
    /* Reading files. */ \
    X(NotRegularFile, "Cannot open file \"%1\". It is not a regular file (a FIFO, a device or a socket)", \
      "Не удаётся открыть файл «%1». Это не обычный файл (канал, устройство или сокет)") \
    X(FileTooLarge, "Cannot open file \"%1\". It is larger than 256 MB, the most a file may have", \
      "Не удаётся открыть файл «%1». Он больше 256 МБ, а больше файл быть не может") \
    X(FileChanged, "Cannot open file \"%1\". It changed while it was read", \
      "Не удаётся открыть файл «%1». Он изменился, пока его читали") \
    X(NotAText, "Cannot open file \"%1\". It is %2, not a text Pagelux reads", \
      "Не удаётся открыть файл «%1». Это %2, а не текст, который читает Pagelux") \
    X(KindRtf, "an RTF document", "документ RTF") \
    X(KindGif, "a GIF image", "изображение GIF") \
    X(KindPng, "a PNG image", "изображение PNG") \
    X(KindJpeg, "a JPEG image", "изображение JPEG") \
    X(KindBmp, "a BMP image", "изображение BMP") \
    X(KindTiff, "a TIFF image", "изображение TIFF") \
    X(KindWebp, "a WebP image", "изображение WebP") \
    X(KindPdf, "a PDF document", "документ PDF") \
    X(KindZip, "a ZIP archive", "архив ZIP") \
    X(KindGzip, "a gzip archive", "архив gzip") \
    X(KindProgram, "a program", "программа") \
    X(KindBinary, "binary data", "двоичные данные") \
    X(CannotRead, "Cannot read \"%1\": %2", "Не удаётся прочитать «%1»: %2") \
    X(UnknownEncoding, "Unknown encoding \"%1\" (one of %2)", "Неизвестная кодировка «%1» (одна из %2)") \
    X(XmlError, "%1 (line %2, column %3)", "%1 (строка %2, столбец %3)") \
    X(NotFb2, "not an FB2 book: %1", "это не книга FB2: %1") \
    X(Fb2Root, "the root element is <%1>", "корневой элемент — <%1>") \
    X(Fb2NoRoot, "no FictionBook element", "нет элемента FictionBook") \
    X(Fb2NoBody, "no body", "нет тела книги (body)") \
    X(Fb2ZipEmpty, "the zip archive holds no .fb2 book", "в архиве zip нет книги .fb2") \
    X(NotEpub, "not an EPUB book: %1", "это не книга EPUB: %1") \
    X(EpubXmlError, "%1: %2 (line %3)", "%1: %2 (строка %3)") \
    X(EpubNoContainer, "no META-INF/container.xml", "нет META-INF/container.xml") \
    X(EpubNoPackage, "META-INF/container.xml names no package file", \
      "META-INF/container.xml не называет файла пакета") \
    X(EpubNoPackageFile, "the package file %1 is missing", "нет файла пакета %1") \
    X(EpubUnknownItem, "the spine names \"%1\", which the manifest does not give", \
      "порядок чтения называет «%1», которого нет в манифесте") \
    X(EpubSpineOutside, "the spine entry \"%1\" (\"%2\") leaves the book", \
      "элемент порядка чтения «%1» («%2») ведёт за пределы книги") \
    X(EpubTooMuchText, \
      "its spine documents hold more than 64 MB of text (each counted as often as the spine lists it), the most " \
      "a book may have", \
      "в документах порядка чтения больше 64 МБ текста (каждый столько раз, сколько его называет порядок " \
      "чтения), а больше в книге быть не может") \
    X(EpubTooManySpineItems, "its spine has more than 10000 spine references, the most a book may have", \
      "в порядке чтения больше 10000 ссылок, а больше в книге быть не может") \
    X(EpubNoSpineDocument, "the spine document %1 is missing", "нет документа %1 из порядка чтения") \
    X(EpubEmptySpine, "the spine is empty", "порядок чтения пуст") \
    X(NotZip, "not a zip archive", "это не архив zip") \
    X(NotZipBecause, "not a zip archive (%1)", "это не архив zip (%1)") \
    X(ZipNoEntry, "the archive has no entry \"%1\"", "в архиве нет элемента «%1»") \
    X(ZipEntryTooLarge, "the archive entry \"%1\" is too large", "элемент архива «%1» слишком велик") \
    X(ZipCannotOpenEntry, "cannot open the archive entry \"%1\" (%2)", "не удаётся открыть элемент архива «%1» (%2)") \
    X(ZipEntryDamaged, "the archive entry \"%1\" is damaged (%2)", "элемент архива «%1» повреждён (%2)") \
    X(ZipEntryShort, "the archive entry \"%1\" is shorter than its header says", \
      "элемент архива «%1» короче, чем говорит его заголовок") \
    X(ZipEntryLong, "longer than its header says", "длиннее, чем говорит его заголовок") \
    /* What a book's reader leaves out, and reads on. */ \
    X(WarningLine, "warning: %1", "предупреждение: %1") \
    X(ResourceOutsideBook, "\"%1\" is outside the book: left out", "«%1» лежит вне книги: пропущено") \
    X(ResourceMissing, "\"%1\" is not in the book: left out", "«%1» нет в книге: пропущено") \
    X(ResourceNotRegular, "\"%1\" is not a regular file (a FIFO, a device or a folder): left out", \
      "«%1» не обычный файл (канал, устройство или папка): пропущено") \
    X(ResourceTooLarge, "\"%1\" is larger than 50 MB: left out", "«%1» больше 50 МБ: пропущено") \
    X(BookResourcesTooLarge, "\"%1\" would take the book's pictures and stylesheets past 256 MB: left out", \
      "с «%1» рисунки и стили книги заняли бы больше 256 МБ: пропущено") \
    X(BookPicturesTooLarge, \
      "\"%1\" would take the book's pictures past 128 megapixels, even at the page's size: left out", \
      "с «%1» рисунки книги заняли бы больше 128 мегапикселей даже в размер страницы: пропущено") \
    X(BookStylesTooLarge, "\"%1\" would take the book's stylesheets past 16 MB: left out", \
      "с «%1» стили книги заняли бы больше 16 МБ: пропущено") \
    X(ResourceUnreadable, "\"%1\" cannot be read: left out", "«%1» не удаётся прочитать: пропущено") \
    X(ResourceChanged, "\"%1\" changed while it was read: left out", "«%1» изменился, пока его читали: пропущено") \
    X(PictureNotShown, "\"%1\" is not a PNG, JPEG, GIF, WebP or SVG picture that can be shown: left out", \
      "«%1» не рисунок PNG, JPEG, GIF, WebP или SVG, который можно показать: пропущено") \
    X(NoWebpReader, \
      "\"%1\" is a WebP picture, and Qt's WebP reader is not installed (the package qt6-image-formats-plugins): " \
      "left out", \
      "«%1» — рисунок WebP, а модуль чтения WebP для Qt не установлен (пакет qt6-image-formats-plugins): пропущено") \
    X(PictureUndecodable, "\"%1\" is a picture that could not be decoded (damaged, or not enough memory): left out", \
      "«%1» — рисунок, который не удалось раскодировать (повреждён или не хватило памяти): пропущено") \
    X(PictureTooLarge, "\"%1\" is a picture of more than 16 megapixels that cannot be made smaller: left out", \
      "«%1» — рисунок больше 16 мегапикселей, который нельзя уменьшить: пропущено") \
    X(StructureFlattened, "\"%1\" is nested too deep: the deeper part is laid out as plain paragraphs", \
      "«%1» вложено слишком глубоко: более глубокая часть выложена простыми абзацами") \
    X(SpineItemNotShown, \
      "\"%1\" is a part of the book of a kind that cannot be shown, with no fallback that can: left out", \
      "«%1» — часть книги такого вида, который нельзя показать, и замены, которую можно, нет: пропущено") \
    X(FontNotUsable, "\"%1\" is not a font that can be used: left out", \
      "«%1» не шрифт, которым можно воспользоваться: пропущено") \
    X(DocumentFlattened, "The document is nested too deep: the deeper part is laid out as plain paragraphs", \
      "Документ вложен слишком глубоко: более глубокая часть выложена простыми абзацами") \
    P(ResourcesLeftOut, "%1 picture, font or stylesheet of the book was left out|" \
      "%1 pictures, fonts or stylesheets of the book were left out", \
      "пропущен %1 рисунок, шрифт или стиль книги|пропущено %1 рисунка, шрифта или стиля книги|" \
      "пропущено %1 рисунков, шрифтов или стилей книги") \
    /* Settings and config.ini. */ \
    X(NotAnInteger, "'%1' is not a valid integer value", "«%1» не является целым числом") \
    X(PageSize, \
      "The page size %1 x %2 cannot be converted: width and height must be from 1 to 65535 pixels, and a page at " \
      "most 268,435,456 pixels (256 megapixels)", \
      "Страницы размером %1 x %2 не создать: ширина и высота должны быть от 1 до 65535 точек, а страница — не " \
      "больше 268 435 456 точек (256 мегапикселей)") \
    X(SeriesName, \
      "The series name \"%1\" cannot be used: it must not hold \"/\" or control characters, nor be \".\" or \"..\"", \
      "Имя серии «%1» не подходит: в нём не должно быть «/» и управляющих символов, и оно не может быть «.» или " \
      "«..»") \
    X(Margin, "The margin must be at least 0 and below %1 pixels on a %2 x %3 page", \
      "Поля должны быть не меньше 0 и меньше %1 точек на странице %2 x %3") \
    X(Spacing, "The line spacing must be between %1 and %2 percent", \
      "Межстрочный интервал должен быть от %1 до %2 процентов") \
    X(FontSize, "The font size must be between %1 and %2 points", "Размер шрифта должен быть от %1 до %2 пунктов") \
    /* Writing pages. */ \
    X(PageFolderUnusable, "Cannot write pages into the folder \"%1\". %2", \
      "Не удаётся записать страницы в папку «%1». %2") \
    X(SeriesBusy, "Another conversion is writing the series \"%1\" in \"%2\"; wait until it has ended", \
      "Серию «%1» в папке «%2» уже записывает другое преобразование; дождитесь его конца") \
    X(HyphenationPackage, "Cannot read the hyphenation dictionary %1; install the package %2", \
      "Не удаётся прочитать словарь переносов %1; установите пакет %2") \
    X(NoFileManager, "No file manager could show the folder \"%1\"", \
      "Ни один файловый менеджер не смог показать папку «%1»") \
    X(OutOfMemory, "Not enough memory", "Недостаточно памяти") \
    X(PagesOutOfMemory, "Not enough memory to lay out the document on pages of %1 x %2 pixels", \
      "Недостаточно памяти, чтобы разложить документ на страницы %1 x %2 точек") \
    X(TextLost, \
      "The text from character %1 on could not be laid out whole on pages of %2 x %3 pixels: no page was written", \
      "Текст с символа %1 не удалось целиком разложить на страницы %2 x %3 точек: страницы не записаны") \
    X(Unexpected, "%1", "Внутренняя ошибка: %1") \
    /* The window's questions. */ \
    X(TextChanged, "The text has been changed. Save it?", "Текст изменён. Сохранить его?") \
    X(FormattingLost, \
      "The text has formatting (fonts, styles, colours or alignment) that plain text cannot keep.\n" \
      "Save it as plain text all the same?", \
      "В тексте есть оформление (шрифты, начертание, цвета или выравнивание), которое простой текст не " \
      "сохранит.\nВсё равно сохранить как простой текст?") \
    X(SeriesConvertedBefore, \
      "The series \"%1\" has already been converted into \"%2\" in this run. Replace its pages, starting again " \
      "at %3, or go on numbering at %4?", \
      "Серия «%1» уже записана в папку «%2» в этом запуске. Заменить её страницы, начав снова с %3, или " \
      "продолжить нумерацию с %4?") \
    /* Batch mode and the command line. */ \
    P(PagesWritten, "%1 page written|%1 pages written", \
      "Записана %1 страница|Записано %1 страницы|Записано %1 страниц") \
    P(StoppedPagesWritten, "Stopped, %1 page written|Stopped, %1 pages written", \
      "Остановлено, записана %1 страница|Остановлено, записано %1 страницы|Остановлено, записано %1 страниц") \
    P(LaterPagesLeft, \
      "%1 page file of an earlier conversion is left after the closing page (%2 to %3); --replace removes it|" \
      "%1 page files of an earlier conversion are left after the closing page (%2 to %3); --replace removes them", \
      "после последней страницы осталась %1 страница прежнего преобразования (%2 … %3); --replace удалит её|" \
      "после последней страницы остались %1 страницы прежнего преобразования (%2 … %3); --replace удалит их|" \
      "после последней страницы осталось %1 страниц прежнего преобразования (%2 … %3); --replace удалит их") \
    P(LaterPagesRemoved, \
      "Removed %1 page file of an earlier conversion after the closing page (%2 to %3)|" \
      "Removed %1 page files of an earlier conversion after the closing page (%2 to %3)", \
      "Удалена %1 страница прежнего преобразования после последней страницы (%2 … %3)|" \
      "Удалены %1 страницы прежнего преобразования после последней страницы (%2 … %3)|" \
      "Удалено %1 страниц прежнего преобразования после последней страницы (%2 … %3)") \
    X(StandardOutput, "Cannot write to standard output. %1", "Не удаётся писать в стандартный вывод. %1") \
    X(TryHelp, "Try 'pagelux --help'.", "Справка: «pagelux --help».") \
    X(UnknownOption, "unknown option %1", "неизвестный параметр %1") \
    X(NeedsValue, "%1 needs a value", "параметру %1 нужно значение") \
    X(InvalidLanguage, "invalid language '%1' (ru or en)", "неизвестный язык «%1» (ru или en)") \
    X(OneFileOpened, "only one file can be opened at a time", "за один раз можно открыть только один файл") \
    X(OneFileConverted, "only one file can be converted at a time", \
      "за один раз можно преобразовать только один файл") \
    X(ConvertNeedsFile, "--convert needs a FILE", "параметру --convert нужен ФАЙЛ") \
    X(InvalidPageSize, "invalid page size '%1' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)", \
      "неверный размер страницы «%1» (240x320, 226x218, ШИРИНАxВЫСОТА или имя из --size list)") \
    X(InvalidPause, "invalid pause '%1' (milliseconds)", "неверная пауза «%1» (в миллисекундах)") \
    X(PauseOutOfRange, "the pause %1 is out of range (0 to %2 milliseconds)", \
      "пауза %1 вне допустимых пределов (от 0 до %2 мс)") \
    X(InvalidEncoding, "invalid encoding '%1' (%2)", "неизвестная кодировка «%1» (%2)") \
    X(InvalidPalette, "invalid palette '%1' (cube216, gray256, gray16, gray4 or bw)", \
      "неизвестная палитра «%1» (cube216, gray256, gray16, gray4 или bw)") \
    X(InvalidMargin, "invalid margin '%1' (pixels, 0 or more)", "неверные поля «%1» (в точках, 0 или больше)") \
    X(InvalidSpacing, "invalid line spacing '%1' (percent, 50 to 400)", \
      "неверный интервал «%1» (в процентах, от 50 до 400)") \
    X(InvalidFontSize, "invalid font size '%1' (points, 4 to 144)", \
      "неверный размер шрифта «%1» (в пунктах, от 4 до 144)") \
    X(InvalidJobs, "invalid number of jobs '%1' (1 to 64)", "неверное число потоков «%1» (от 1 до 64)") \
    X(InvalidReflow, "invalid reflow '%1' (auto, on or off)", "неверное значение --reflow «%1» (auto, on или off)") \
    /* The help: these parts, with the batch options' own lines between (BatchMode.h). */ \
    X(HelpEditor, \
      "Usage:\n" \
      "  pagelux [--lang ru|en] [FILE]\n" \
      "      Opens the editor, with FILE loaded when given. Format\n" \
      "      the text, choose the page size, series name, folder and pause in the\n" \
      "      settings window, and press \"Convert\" to write the pages.\n", \
      "Использование:\n" \
      "  pagelux [--lang ru|en] [ФАЙЛ]\n" \
      "      Открывает редактор, с ФАЙЛОМ, если он указан. Оформите\n" \
      "      текст, выберите размер страницы, имя серии, папку и паузу в окне\n" \
      "      настроек и нажмите «Преобразовать», чтобы записать страницы.\n") \
    X(HelpConvert, "  pagelux --convert FILE", "  pagelux --convert ФАЙЛ") \
    X(HelpModes, \
      "      Converts FILE to numbered GIF pages without a person: 240 x 320 pages,\n" \
      "      named after the file, in the current folder, with no pause, unless the\n" \
      "      options say otherwise. config.ini is not touched. Prints each page file\n" \
      "      and then the number of pages. FILE is a text, RTF, FB2, EPUB, HTML\n" \
      "      or Markdown file.\n" \
      "  pagelux --size list\n" \
      "      Prints the device sizes --size takes by name, with a book's body\n" \
      "      text size on each.\n" \
      "  pagelux --screenshots DIR\n" \
      "      Writes pictures of both windows into DIR.\n" \
      "  pagelux --help | -h       Shows this text.\n" \
      "  pagelux --version | -V    Shows the version.\n" \
      "\n" \
      "Options:\n", \
      "      Преобразует ФАЙЛ в пронумерованные страницы GIF без участия человека:\n" \
      "      страницы 240 x 320, названные по файлу, в текущей папке, без паузы, если\n" \
      "      параметры не говорят иначе. config.ini не затрагивается. Выводит каждый\n" \
      "      файл страницы, а затем число страниц. ФАЙЛ — текст, RTF, FB2, EPUB, HTML\n" \
      "      или Markdown.\n" \
      "  pagelux --size list\n" \
      "      Выводит размеры устройств, которые --size принимает по имени, с\n" \
      "      размером основного текста книги на каждом.\n" \
      "  pagelux --screenshots ПАПКА\n" \
      "      Записывает снимки обоих окон в ПАПКУ.\n" \
      "  pagelux --help | -h       Показывает этот текст.\n" \
      "  pagelux --version | -V    Показывает версию.\n" \
      "\n" \
      "Параметры:\n") \
    X(HelpEnd, \
      "  --lang ru|en    language of the windows and messages (default: the\n" \
      "                  system's; Russian unless it is English)\n" \
      "  --              everything after it is a file name\n" \
      "\n" \
      "Exit status: 0 on success, 1 when a file, folder or setting is refused,\n" \
      "the conversion fails or standard output cannot be written, 2 when the\n" \
      "command line is wrong, 130 or 143 when SIGINT or SIGTERM stopped a\n" \
      "conversion after a page.\n" \
      "Without a display the program uses Qt's offscreen platform by itself.\n", \
      "  --lang ru|en    язык окон и сообщений (по умолчанию язык системы; русский,\n" \
      "                  если это не английский)\n" \
      "  --              всё, что после, — имя файла\n" \
      "\n" \
      "Код выхода: 0 при успехе, 1 когда файл, папка или настройка отклонены,\n" \
      "преобразование не удалось или не удаётся писать в стандартный вывод, 2 когда\n" \
      "неверна командная строка, 130 или 143, когда SIGINT или SIGTERM остановили\n" \
      "преобразование после страницы.\n" \
      "Без дисплея программа сама использует платформу Qt offscreen.\n")
// clang-format on

namespace messages {

// The numbers come from the order of the rows in PAGELUX_MESSAGES: CannotCreateFile is 1,
// CannotOpenFile 2, NotRegularFile 4. Table() expands the same list in the same order, which is
// what lets Text reach a row by its number without a search. An enumerator written here by hand,
// outside the list, would have no row and would shift the two apart. A row put in the middle
// renumbers those after it, so a number is good only within one build; the name is the steadier
// way to refer to a message.
enum class Id : int {
    // Zero is kept for a message that has no row. Text answers it with the message's own plain
    // text, and MessageOf takes it as the sign that an exception carries only a fixed text. It
    // also makes the first row of the list number 1, which the index in Text (the number less one)
    // and the assertion below both count on.
    None = 0,
// Only the name is used here; both texts are dropped, so the enumeration costs nothing for them.
// The comma at the end belongs to the macro because the list itself has no separators between its
// rows, and it is also what lets Count follow the last row directly.
#define PAGELUX_MESSAGE_ID(name, english, russian) name,
    // The one macro serves as both X and P, since a plural row needs a number in the same sequence
    // as the others; Table() passes two different macros, as there the kind of row decides the
    // plural flag. Count comes straight after the last row, so it is one more than the number of
    // rows: with three rows they would be 1 to 3 and Count 4. Text uses it as the first number out
    // of range, so nothing may be put between the list and Count.
    PAGELUX_MESSAGES(PAGELUX_MESSAGE_ID, PAGELUX_MESSAGE_ID)
#undef PAGELUX_MESSAGE_ID
        Count
};

// The platform layer raises its file messages by its own numbers, and Text looks them up in this
// table as if they were the program's. The first three rows must therefore stay first and in this
// order: with a row put before them, a failure to open a file would be shown with another
// message's words. The last condition holds the border between the two ranges, so the program's
// own rows begin exactly where the platform layer says they may, at NotRegularFile. A broken order
// stops the build here and never reaches a user.
static_assert(int(Id::CannotCreateFile) == platform::mCannotCreateFile &&
                  int(Id::CannotOpenFile) == platform::mCannotOpenFile &&
                  int(Id::CannotWriteFile) == platform::mCannotWriteFile &&
                  int(Id::CannotWriteFile) + 1 == platform::mFirstProgramMessage,
              "the platform layer's messages keep its numbers");

// The code tells the two apart by a single test, and not the same one everywhere: MessagesLocale
// and PluralForm ask for English and treat any other value as Russian, while Text asks for Russian
// and treats any other value as English. A third language would thus compile and come out mixed,
// English words with Russian plural rules. It needs a branch in each of those functions, a text
// column in Row and one more argument in every row of the list.
enum class Language { English, Russian };

// Table() fills this by position from a braced list, so the order of the fields is part of the
// contract. The two texts have the same type, and swapping them here alone would still compile and
// show each user the other language. The pointers lead to string literals, which live as long as
// the program; that is why Text may hold views into them and nobody frees them.
struct Row {
    // Equal to the row's place in the table plus one. Text goes by the place and does not compare
    // this field, so a table put in another order would give wrong texts without any failure.
    Id id;
    // Made from the identifier in the list by the preprocessor, so it follows a renaming by
    // itself: the row CannotOpenFile holds "CannotOpenFile". Text does not read it, and it is not
    // translated.
    const char* name;     // the identity's name, for tests and reports
    // Holds the placeholders %1 to %9, one digit each: "%10" would be read as %1 followed by a 0.
    // In a plural row the first form is for exactly 1 and the second for every other count, 0
    // included, so PagesWritten gives "1 page written" and "0 pages written". Error() renders this
    // column for what(), whatever language the user has, so a text left empty here would leave the
    // exception without words.
    const char* english;  // UTF-8
    // Gets the same arguments under the same numbers as the English text, so %2 must mean the same
    // thing in both, though a sentence may use them in another order or add words of its own:
    // Unexpected is a bare "%1" in English and has a lead-in here. A plural row needs three forms
    // in the order one, few, many. For 1 and 21 the first is taken, for 3 and 24 the second, for
    // 5, 11 and 20 the third; with only two written, the counts for "many" would get the "few"
    // form.
    const char* russian;
    // Decides whether '|' parts the text or is simply a character in it. HelpEditor and HelpEnd
    // are X rows and show "--lang ru|en" whole; as P rows they would be cut at the bar and only
    // one piece printed. A row with this flag must take its number as the first argument, since
    // that is where Text looks for the count, even when other arguments come earlier in the
    // sentence.
    bool plural;  // a P row: forms parted by '|'
};

// Every row, in identity order.
const std::vector<Row>& Table();

// A message to raise or to give as another one's argument.
platform::TMessage Message(Id id, std::vector<platform::TMessage> args = {}, int systemError = 0);

// What an exception says, as a message: the one it was raised with, or its
// fixed text (the GIF library's) for one without an identity.
platform::TMessage MessageOf(const platform::Exception& error);

// The message's text in the language; a message with no identity (a plain
// text, or the GIF library's fixed English texts) is its Text.
std::string Text(const platform::TMessage& message, Language language);

// The system's reason for errno in the language: the C library's own text
// where it has the language's locale, else the program's own for the
// common file errors, else English.
std::string SystemReason(int error, Language language);

// The exception to throw: Error<platform::EConvertError>(Id::PageSize, {w, h}).
template <typename Exception = platform::Exception>
Exception Error(Id id, std::vector<platform::TMessage> args = {}, int systemError = 0) {
    // The arguments are handed over here and must not be used afterwards; from now on they are
    // read through the message. The system error is an int taken by the caller at the time of
    // failure, so later library calls that change errno do not alter the reason. It has to be
    // passed explicitly: left at 0, no reason is added, and a row such as CannotOpenFile would
    // show its %2 as it stands.
    platform::TMessage message = Message(id, std::move(args), systemError);
    // Made while the message is still whole, as the next line gives it away. Arguments that are
    // messages themselves come out in English too, and so does the system's reason: CannotOpenFile
    // with the argument a.txt and ENOENT reads: Cannot open file "a.txt". No such file or
    // directory. The work is done at each call, even if the exception is later shown only in
    // Russian, so this belongs on failure paths and not in a loop that expects to fail often.
    std::string english = Text(message, Language::English);
    // The exception is returned, not thrown: the caller writes the throw, and a call without it
    // has no effect. Any type given as Exception must have a constructor that takes the message
    // and then its English text. Both parts are needed: the text serves code that knows only
    // what(), while MessageOf gets the message back from the exception so that Text can render it
    // again, arguments and reason included, in the user's language.
    return Exception(std::move(message), std::move(english));
}

}  // namespace messages
