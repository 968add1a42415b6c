<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en">
<context>
    <name>BatchMode</name>
    <message numerus="yes">
        <source>%n pages written</source>
        <translation><numerusform>%n page written</numerusform><numerusform>%n pages written</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>Stopped, %n pages written</source>
        <translation><numerusform>Stopped, %n page written</numerusform><numerusform>Stopped, %n pages written</numerusform></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>invalid pause '%1' (milliseconds)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>the pause %1 is out of range (0 to %2 milliseconds)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>only one file can be converted at a time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>--convert needs a FILE</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid language '%1' (ru or en)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>only one file can be opened at a time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Try 'pagelux --help'.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid encoding '%1' (%2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid page size '%1' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid palette '%1' (cube216, gray256, gray16, gray4 or bw)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid margin '%1' (pixels, 0 or more)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid line spacing '%1' (percent, 50 to 400)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid font size '%1' (points, 4 to 144)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>invalid reflow '%1' (auto, on or off)</source>
        <translation type="unfinished" />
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
        <translation>Usage:
  pagelux [--lang ru|en] [FILE]
      Opens the editor, with FILE loaded when given. Format
      the text, choose the page size, series name, folder and pause in the
      settings window, and press "Convert" to write the pages.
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
</translation>
    </message>
</context>
<context>
    <name>FileKind</name>
    <message>
        <source>an RTF document</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a GIF image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a PNG image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a JPEG image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a BMP image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a TIFF image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a WebP image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a PDF document</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a ZIP archive</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a gzip archive</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>a program</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>binary data</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>No such file or directory</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Permission denied</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Is a directory</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Not a directory</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No space left on device</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Read-only file system</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Input/output error</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File name too long</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot open file "%1". It is %2, not a text Pagelux reads</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Cannot create file "%1". %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>'%1' is not a valid integer value</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The page size %1 x %2 cannot be converted: width and height must be from 1 to 65535 pixels</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The series name "%1" cannot start a file name: it must not contain "/"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No file manager could show the folder "%1"</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TAdvDirectoryEdit</name>
    <message>
        <source>Select Directory</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TAdvOfficeColorSelector</name>
    <message>
        <source>Automatic</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>More Colors...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Colors</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Текстовые документы (.txt, .rtf)</source>
        <translation>Text documents (.txt, .rtf)</translation>
    </message>
    <message>
        <source>Сохранить текст</source>
        <translation>Save the text</translation>
    </message>
    <message>
        <source>Текст с форматированием (.rtf)</source>
        <translation>Formatted text (.rtf)</translation>
    </message>
    <message>
        <source>Текст без форматирования (.txt)</source>
        <translation>Plain text (.txt)</translation>
    </message>
    <message>
        <source>The text has formatting (fonts, styles, colours or alignment) that plain text cannot keep.
Save it as plain text all the same?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The text has been changed. Save it?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Underline</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Align left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Centre</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Align right</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open the page folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Show the folder of the pages just written in the file manager</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Font size in points</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Background colour</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Text colour</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Menu: open, recent files, save, page folder, quit (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recent files</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Pagelux - Безымянный.rtf</source>
        <translation>Pagelux - Untitled.rtf</translation>
    </message>
    <message>
        <source>Books (.fb2, .epub, .html, .md)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Reopen with encoding</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Размер изображений: </source>
        <translation>Picture size: </translation>
    </message>
    <message>
        <source>240 x 320 (полный экран телефона)</source>
        <translation>240 x 320 (a phone's full screen)</translation>
    </message>
    <message>
        <source>226 x 218 (окно просмотра Image Viewer)</source>
        <translation>226 x 218 (the Image Viewer window)</translation>
    </message>
    <message>
        <source>Другой</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>х</source>
        <translation>x</translation>
    </message>
    <message>
        <source>Имя серии снимков:</source>
        <translation>Series name:</translation>
    </message>
    <message>
        <source>Папка сохранения:</source>
        <translation>Save folder:</translation>
    </message>
    <message>
        <source>Скорость:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>1 стр. за </source>
        <translation>1 page per </translation>
    </message>
    <message>
        <source>мсек.</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Преобразовать</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Записано страниц: %1</source>
        <translation>Pages written: %1</translation>
    </message>
    <message>
        <source>Saves the page size, series name and folder in %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Остановить</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Страница %1 из %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Остановлено, записано страниц: %1</source>
        <translation>Stopped, pages written: %1</translation>
    </message>
    <message>
        <source>Не выбрано</source>
        <translation>None</translation>
    </message>
    <message>
        <source>216 цветов</source>
        <translation>216 colours</translation>
    </message>
    <message>
        <source>256 оттенков серого</source>
        <translation>256 greys</translation>
    </message>
    <message>
        <source>16 оттенков серого</source>
        <translation>16 greys</translation>
    </message>
    <message>
        <source>4 оттенка серого</source>
        <translation>4 greys</translation>
    </message>
    <message>
        <source>Чёрно-белая</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>Чёткий текст без сглаживания</source>
        <translation>Crisp text without antialiasing</translation>
    </message>
    <message>
        <source>Переносы слов</source>
        <translation>Hyphenation</translation>
    </message>
    <message>
        <source>Книга CBZ из страниц</source>
        <translation>A CBZ book of the pages</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Основные</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>Дополнительно:</source>
        <translation>More:</translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Палитра:</source>
        <translation>Palette:</translation>
    </message>
    <message>
        <source>Поля:</source>
        <translation>Margins:</translation>
    </message>
    <message>
        <source>пикс.</source>
        <translation>px</translation>
    </message>
    <message>
        <source>Интервал:</source>
        <translation>Spacing:</translation>
    </message>
</context>
</TS>