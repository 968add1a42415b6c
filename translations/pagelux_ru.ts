<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>BatchMode</name>
    <message numerus="yes">
        <source>%n pages written</source>
        <translation><numerusform>Записана %n страница</numerusform><numerusform>Записано %n страницы</numerusform><numerusform>Записано %n страниц</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>Stopped, %n pages written</source>
        <translation><numerusform>Остановлено, записана %n страница</numerusform><numerusform>Остановлено, записано %n страницы</numerusform><numerusform>Остановлено, записано %n страниц</numerusform></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>invalid pause '%1' (milliseconds)</source>
        <translation>неверная пауза «%1» (в миллисекундах)</translation>
    </message>
    <message>
        <source>the pause %1 is out of range (0 to %2 milliseconds)</source>
        <translation>пауза %1 вне допустимых пределов (от 0 до %2 мс)</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>неизвестный параметр %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>параметру %1 нужно значение</translation>
    </message>
    <message>
        <source>only one file can be converted at a time</source>
        <translation>за один раз можно преобразовать только один файл</translation>
    </message>
    <message>
        <source>--convert needs a FILE</source>
        <translation>параметру --convert нужен ФАЙЛ</translation>
    </message>
    <message>
        <source>invalid language '%1' (ru or en)</source>
        <translation>неизвестный язык «%1» (ru или en)</translation>
    </message>
    <message>
        <source>only one file can be opened at a time</source>
        <translation>за один раз можно открыть только один файл</translation>
    </message>
    <message>
        <source>Try 'pagelux --help'.</source>
        <translation>Справка: «pagelux --help».</translation>
    </message>
    <message>
        <source>invalid encoding '%1' (%2)</source>
        <translation>неизвестная кодировка «%1» (%2)</translation>
    </message>
    <message>
        <source>invalid page size '%1' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)</source>
        <translation>неверный размер страницы «%1» (240x320, 226x218, ШИРИНАxВЫСОТА или имя из --size list)</translation>
    </message>
    <message>
        <source>invalid palette '%1' (cube216, gray256, gray16, gray4 or bw)</source>
        <translation>неизвестная палитра «%1» (cube216, gray256, gray16, gray4 или bw)</translation>
    </message>
    <message>
        <source>invalid margin '%1' (pixels, 0 or more)</source>
        <translation>неверные поля «%1» (в точках, 0 или больше)</translation>
    </message>
    <message>
        <source>invalid line spacing '%1' (percent, 50 to 400)</source>
        <translation>неверный интервал «%1» (в процентах, от 50 до 400)</translation>
    </message>
    <message>
        <source>invalid font size '%1' (points, 4 to 144)</source>
        <translation>неверный размер шрифта «%1» (в пунктах, от 4 до 144)</translation>
    </message>
    <message>
        <source>invalid reflow '%1' (auto, on or off)</source>
        <translation>неверное значение --reflow «%1» (auto, on или off)</translation>
    </message>
    <message>
        <source>Usage:
  pagelux [--lang ru|en] [FILE]
      Opens the editor, with FILE loaded when given. Format
      the text, choose the page size, series name, folder and pause in the
      settings window, and press "Преобразовать" to write the pages.
  pagelux --convert FILE [--size 240x320|226x218|WxH|NAME] [--series NAME]
                         [--folder DIR] [--delay MS] [--encoding NAME]
                         [--palette cube216|gray256|gray16|gray4|bw] [--crisp]
                         [--margin PX] [--spacing PERCENT] [--font-size PT]
                         [--hyphenate] [--cbz] [--reflow auto|on|off]
      Converts FILE to numbered GIF pages without a person: 240 x 320 pages,
      named after the file, in the current folder, with no pause, unless the
      options say otherwise. config.ini is not touched. Prints each page file
      and then the number of pages. FILE is a text, RTF, FB2, EPUB, HTML
      or Markdown file.
  pagelux --size list
      Prints the device sizes --size takes by name, with a book's body
      text size on each.
  pagelux --screenshots DIR
      Writes pictures of both windows into DIR.
  pagelux --help | -h       Shows this text.
  pagelux --version | -V    Shows the version.

Options:
  --size WxH      page width and height in pixels, 1 to 65535 each, or a
                  device's name (qvga, eink6, ...: see --size list)
  --series NAME   series name, the start of every page file's name
  --folder DIR    folder of the page files
  --delay MS      pause after each page, 0 to 60000 milliseconds
  --encoding NAME code page of a text (utf-8, utf-16, windows-1251, koi8-r,
                  cp866), instead of the one told from its letters
  --palette NAME  the pages' colours: cube216 (216 colours, the default),
                  gray256, gray16 or gray4 greys, bw (black and white)
  --crisp         text without antialiasing
  --margin PX     pixels kept clear on every side of the text
  --spacing PCT   line height in percent, 50 to 400
  --font-size PT  body text size in points, 4 to 144 (default: a book's
                  reading size for the device size, see --size list; a
                  text's own sizes); the other sizes keep their proportion
  --hyphenate     break words with a hyphen: Russian, English, and the
                  languages a book declares where /usr/share/hyphen has them
  --cbz           also SERIES.cbz, a comic-book archive of the pages
  --reflow WHEN   join the hand-wrapped lines of a plain text into
                  paragraphs: auto (where it looks wrapped, the default),
                  on (every paragraph of prose), off (keep every line)
  --lang ru|en    language of the windows and messages (default: the
                  system's; Russian unless it is English)
  --              everything after it is a file name

Exit status: 0 on success, 1 when a file, folder or setting is refused or
the conversion fails, 2 when the command line is wrong, 130 or 143 when
SIGINT or SIGTERM stopped a conversion after a page.
Without a display the program uses Qt's offscreen platform by itself.
</source>
        <translation>Использование:
  pagelux [--lang ru|en] [ФАЙЛ]
      Открывает редактор, с ФАЙЛОМ, если он указан. Оформите
      текст, выберите размер страницы, имя серии, папку и паузу в окне
      настроек и нажмите «Преобразовать», чтобы записать страницы.
  pagelux --convert ФАЙЛ [--size 240x320|226x218|ШxВ|ИМЯ] [--series ИМЯ]
                         [--folder ПАПКА] [--delay МС] [--encoding ИМЯ]
                         [--palette cube216|gray256|gray16|gray4|bw] [--crisp]
                         [--margin ТЧК] [--spacing ПРОЦЕНТ] [--font-size ПТ]
                         [--hyphenate] [--cbz] [--reflow auto|on|off]
      Преобразует ФАЙЛ в пронумерованные страницы GIF без участия человека:
      страницы 240 x 320, названные по файлу, в текущей папке, без паузы, если
      параметры не говорят иначе. config.ini не затрагивается. Выводит каждый
      файл страницы, а затем число страниц. ФАЙЛ — текст, RTF, FB2, EPUB, HTML
      или Markdown.
  pagelux --size list
      Выводит размеры устройств, которые --size принимает по имени, с
      размером основного текста книги на каждом.
  pagelux --screenshots ПАПКА
      Записывает снимки обоих окон в ПАПКУ.
  pagelux --help | -h       Показывает этот текст.
  pagelux --version | -V    Показывает версию.

Параметры:
  --size ШxВ      ширина и высота страницы в точках, каждая от 1 до 65535,
                  или имя устройства (qvga, eink6, ...: см. --size list)
  --series ИМЯ    имя серии, начало имени каждого файла страницы
  --folder ПАПКА  папка файлов страниц
  --delay МС      пауза после каждой страницы, от 0 до 60000 миллисекунд
  --encoding ИМЯ  кодировка текста (utf-8, utf-16, windows-1251, koi8-r,
                  cp866) вместо той, что определена по его буквам
  --palette ИМЯ   цвета страниц: cube216 (216 цветов, по умолчанию),
                  gray256, gray16 или gray4 оттенков серого, bw (чёрно-белые)
  --crisp         текст без сглаживания
  --margin ТЧК    поля вокруг текста в точках
  --spacing ПРЦ   межстрочный интервал в процентах, от 50 до 400
  --font-size ПТ  размер основного текста в пунктах, от 4 до 144 (по
                  умолчанию: размер для чтения книги на устройстве, см.
                  --size list; у текста — его собственные размеры); остальные
                  размеры сохраняют пропорцию
  --hyphenate     переносы слов: русских, английских и языков, объявленных
                  книгой, где для них есть словари в /usr/share/hyphen
  --cbz           также SERIES.cbz, архив страниц для читалок комиксов
  --reflow КОГДА  соединять строки простого текста, разбитые вручную, в
                  абзацы: auto (где текст выглядит разбитым, по умолчанию),
                  on (каждый абзац прозы), off (сохранять каждую строку)
  --lang ru|en    язык окон и сообщений (по умолчанию язык системы; русский,
                  если это не английский)
  --              всё, что после, — имя файла

Код выхода: 0 при успехе, 1 когда файл, папка или настройка отклонены или
преобразование не удалось, 2 когда неверна командная строка, 130 или 143,
когда SIGINT или SIGTERM остановили преобразование после страницы.
Без дисплея программа сама использует платформу Qt offscreen.
</translation>
    </message>
</context>
<context>
    <name>FileKind</name>
    <message>
        <source>an RTF document</source>
        <translation>документ RTF</translation>
    </message>
    <message>
        <source>a GIF image</source>
        <translation>изображение GIF</translation>
    </message>
    <message>
        <source>a PNG image</source>
        <translation>изображение PNG</translation>
    </message>
    <message>
        <source>a JPEG image</source>
        <translation>изображение JPEG</translation>
    </message>
    <message>
        <source>a BMP image</source>
        <translation>изображение BMP</translation>
    </message>
    <message>
        <source>a TIFF image</source>
        <translation>изображение TIFF</translation>
    </message>
    <message>
        <source>a WebP image</source>
        <translation>изображение WebP</translation>
    </message>
    <message>
        <source>a PDF document</source>
        <translation>документ PDF</translation>
    </message>
    <message>
        <source>a ZIP archive</source>
        <translation>архив ZIP</translation>
    </message>
    <message>
        <source>a gzip archive</source>
        <translation>архив gzip</translation>
    </message>
    <message>
        <source>a program</source>
        <translation>программа</translation>
    </message>
    <message>
        <source>binary data</source>
        <translation>двоичные данные</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>No such file or directory</source>
        <translation>Нет такого файла или каталога</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Отказано в доступе</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это каталог</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Это не каталог</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На устройстве не осталось места</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена дисковая квота</translation>
    </message>
    <message>
        <source>Cannot open file "%1". It is %2, not a text Pagelux reads</source>
        <translation>Не удаётся открыть файл «%1». Это %2, а не текст, который читает Pagelux</translation>
    </message>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation>Не удаётся открыть файл «%1». %2</translation>
    </message>
    <message>
        <source>Cannot create file "%1". %2</source>
        <translation>Не удаётся создать файл «%1». %2</translation>
    </message>
    <message>
        <source>'%1' is not a valid integer value</source>
        <translation>«%1» не является целым числом</translation>
    </message>
    <message>
        <source>The page size %1 x %2 cannot be converted: width and height must be from 1 to 65535 pixels</source>
        <translation>Страницы размером %1 x %2 не создать: ширина и высота должны быть от 1 до 65535 точек</translation>
    </message>
    <message>
        <source>The series name "%1" cannot start a file name: it must not contain "/"</source>
        <translation>Имя серии «%1» не может начинать имя файла: в нём не должно быть «/»</translation>
    </message>
    <message>
        <source>No file manager could show the folder "%1"</source>
        <translation>Ни один файловый менеджер не смог показать папку «%1»</translation>
    </message>
</context>
<context>
    <name>TAdvDirectoryEdit</name>
    <message>
        <source>Select Directory</source>
        <translation>Выбор папки</translation>
    </message>
</context>
<context>
    <name>TAdvOfficeColorSelector</name>
    <message>
        <source>Automatic</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>More Colors...</source>
        <translation>Другие цвета...</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Цвета</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Текстовые документы (.txt, .rtf)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сохранить текст</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Текст с форматированием (.rtf)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Текст без форматирования (.txt)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The text has formatting (fonts, styles, colours or alignment) that plain text cannot keep.
Save it as plain text all the same?</source>
        <translation>В тексте есть оформление (шрифты, начертание, цвета или выравнивание), которое простой текст не сохранит.
Всё равно сохранить как простой текст?</translation>
    </message>
    <message>
        <source>The text has been changed. Save it?</source>
        <translation>Текст изменён. Сохранить его?</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Полужирный</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Курсив</translation>
    </message>
    <message>
        <source>Underline</source>
        <translation>Подчёркнутый</translation>
    </message>
    <message>
        <source>Align left</source>
        <translation>По левому краю</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>По центру</translation>
    </message>
    <message>
        <source>Align right</source>
        <translation>По правому краю</translation>
    </message>
    <message>
        <source>Open the page folder</source>
        <translation>Открыть папку страниц</translation>
    </message>
    <message>
        <source>Show the folder of the pages just written in the file manager</source>
        <translation>Показать папку только что записанных страниц в файловом менеджере</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>Font size in points</source>
        <translation>Размер шрифта в пунктах</translation>
    </message>
    <message>
        <source>Background colour</source>
        <translation>Цвет фона</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>Menu: open, recent files, save, page folder, quit (%1)</source>
        <translation>Меню: открыть, недавние файлы, сохранить, папка страниц, выход (%1)</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Recent files</source>
        <translation>Недавние файлы</translation>
    </message>
    <message>
        <source>Pagelux - Безымянный.rtf</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Books (.fb2, .epub, .html, .md)</source>
        <translation>Книги (.fb2, .epub, .html, .md)</translation>
    </message>
    <message>
        <source>Reopen with encoding</source>
        <translation>Открыть заново в кодировке</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Размер изображений: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>240 x 320 (полный экран телефона)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>226 x 218 (окно просмотра Image Viewer)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Другой</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>х</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Имя серии снимков:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Папка сохранения:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>1 стр. за </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>мсек.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Применить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Преобразовать</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Записано страниц: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Saves the page size, series name and folder in %1</source>
        <translation>Сохраняет размер страницы, имя серии и папку в %1</translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Страница %1 из %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Остановлено, записано страниц: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не выбрано</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>216 цветов</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>256 оттенков серого</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>16 оттенков серого</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>4 оттенка серого</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Чёрно-белая</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Чёткий текст без сглаживания</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Переносы слов</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Книга CBZ из страниц</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Дополнительно</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Основные</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Дополнительно:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Устройство:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Палитра:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Поля:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>пикс.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Интервал:</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>