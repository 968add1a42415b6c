#!/usr/bin/python3
"""Fills the two translation files after lupdate has collected the texts.

    /usr/lib/qt6/bin/lupdate -locations none src/app -ts translations/pagelux_ru.ts translations/pagelux_en.ts
    /usr/bin/python3 translations/fill.py

The windows' captions are Russian and the messages English in the source;
pagelux_ru.ts gives the messages in Russian, pagelux_en.ts the captions in
English. A text missing here stays unfinished and shows in its source form.
"""
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))

HELP_EN_SOURCE = None  # read from the .ts file: the English help is its own source

RU = {
    "%n pages written": ["Записана %n страница", "Записано %n страницы", "Записано %n страниц"],
    "invalid page size '%1' (240x320, 226x218 or WIDTHxHEIGHT)":
        "неверный размер страницы «%1» (240x320, 226x218 или ШИРИНАxВЫСОТА)",
    "invalid pause '%1' (milliseconds)": "неверная пауза «%1» (в миллисекундах)",
    "the pause %1 is out of range (0 to %2 milliseconds)": "пауза %1 вне допустимых пределов (от 0 до %2 мс)",
    "unknown option %1": "неизвестный параметр %1",
    "%1 needs a value": "параметру %1 нужно значение",
    "only one file can be converted at a time": "за один раз можно преобразовать только один файл",
    "--convert needs a FILE": "параметру --convert нужен ФАЙЛ",
    "invalid language '%1' (ru or en)": "неизвестный язык «%1» (ru или en)",
    "only one file can be opened at a time": "за один раз можно открыть только один файл",
    "Try 'pagelux --help'.": "Справка: «pagelux --help».",
    "an RTF document": "документ RTF",
    "a GIF image": "изображение GIF",
    "a PNG image": "изображение PNG",
    "a JPEG image": "изображение JPEG",
    "a BMP image": "изображение BMP",
    "a TIFF image": "изображение TIFF",
    "a WebP image": "изображение WebP",
    "a PDF document": "документ PDF",
    "a ZIP archive": "архив ZIP",
    "a gzip archive": "архив gzip",
    "a program": "программа",
    "binary data": "двоичные данные",
    "No such file or directory": "Нет такого файла или каталога",
    "Permission denied": "Отказано в доступе",
    "Is a directory": "Это каталог",
    "Not a directory": "Это не каталог",
    "No space left on device": "На устройстве не осталось места",
    "Read-only file system": "Файловая система доступна только для чтения",
    "Input/output error": "Ошибка ввода-вывода",
    "File name too long": "Слишком длинное имя файла",
    "Disk quota exceeded": "Превышена дисковая квота",
    'Cannot open file "%1". It is %2, not a text Pagelux reads':
        "Не удаётся открыть файл «%1». Это %2, а не текст, который читает Pagelux",
    'Cannot open file "%1". %2': "Не удаётся открыть файл «%1». %2",
    'Cannot create file "%1". %2': "Не удаётся создать файл «%1». %2",
    "'%1' is not a valid integer value": "«%1» не является целым числом",
    "The page size %1 x %2 cannot be converted: width and height must be from 1 to 65535 pixels":
        "Страницы размером %1 x %2 не создать: ширина и высота должны быть от 1 до 65535 точек",
    'The series name "%1" cannot start a file name: it must not contain "/"':
        "Имя серии «%1» не может начинать имя файла: в нём не должно быть «/»",
    'No file manager could show the folder "%1"': "Ни один файловый менеджер не смог показать папку «%1»",
    "Select Directory": "Выбор папки",
    "Automatic": "Автоматически",
    "More Colors...": "Другие цвета...",
    "Colors": "Цвета",
    "The text has formatting (fonts, styles, colours or alignment) that plain text cannot keep.\n"
    "Save it as plain text all the same?":
        "В тексте есть оформление (шрифты, начертание, цвета или выравнивание), которое простой текст не сохранит.\n"
        "Всё равно сохранить как простой текст?",
    "The text has been changed. Save it?": "Текст изменён. Сохранить его?",
    "Open": "Открыть",
    "Save": "Сохранить",
    "Settings": "Настройки",
    "Quit": "Выход",
    "Bold": "Полужирный",
    "Italic": "Курсив",
    "Underline": "Подчёркнутый",
    "Align left": "По левому краю",
    "Centre": "По центру",
    "Align right": "По правому краю",
    "Open the page folder": "Открыть папку страниц",
    "Show the folder of the pages just written in the file manager":
        "Показать папку только что записанных страниц в файловом менеджере",
    "Font": "Шрифт",
    "Font size in points": "Размер шрифта в пунктах",
    "Background colour": "Цвет фона",
    "Text colour": "Цвет текста",
    "Menu: open, recent files, save, page folder, quit (%1)":
        "Меню: открыть, недавние файлы, сохранить, папка страниц, выход (%1)",
    "File": "Файл",
    "Saves the page size, series name and folder in %1": "Сохраняет размер страницы, имя серии и папку в %1",
    "Recent files": "Недавние файлы",
    "Books (.fb2, .epub, .html, .md)": "Книги (.fb2, .epub, .html, .md)",
    "Reopen with encoding": "Открыть заново в кодировке",
    "invalid encoding '%1' (%2)": "неизвестная кодировка «%1» (%2)",
    "invalid page size '%1' (240x320, 226x218, WIDTHxHEIGHT or a name from --size list)":
        "неверный размер страницы «%1» (240x320, 226x218, ШИРИНАxВЫСОТА или имя из --size list)",
    "invalid palette '%1' (cube216, gray256, gray16, gray4 or bw)":
        "неизвестная палитра «%1» (cube216, gray256, gray16, gray4 или bw)",
    "invalid margin '%1' (pixels, 0 or more)": "неверные поля «%1» (в точках, 0 или больше)",
    "invalid line spacing '%1' (percent, 50 to 400)": "неверный интервал «%1» (в процентах, от 50 до 400)",
    "invalid font size '%1' (points, 4 to 144)": "неверный размер шрифта «%1» (в пунктах, от 4 до 144)",
    "invalid reflow '%1' (auto, on or off)": "неверное значение --reflow «%1» (auto, on или off)",
    "Stopped, %n pages written": ["Остановлено, записана %n страница", "Остановлено, записано %n страницы",
                                  "Остановлено, записано %n страниц"],
}

RU_HELP = """Использование:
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
"""

EN = {
    "%n pages written": ["%n page written", "%n pages written"],
    "Текстовые документы (.txt, .rtf)": "Text documents (.txt, .rtf)",
    "Сохранить текст": "Save the text",
    "Текст с форматированием (.rtf)": "Formatted text (.rtf)",
    "Текст без форматирования (.txt)": "Plain text (.txt)",
    "Pagelux - Безымянный.rtf": "Pagelux - Untitled.rtf",
    "Настройки": "Settings",
    "Размер изображений: ": "Picture size: ",
    "240 x 320 (полный экран телефона)": "240 x 320 (a phone's full screen)",
    "226 x 218 (окно просмотра Image Viewer)": "226 x 218 (the Image Viewer window)",
    "Другой": "Other",
    "х": "x",
    "Имя серии снимков:": "Series name:",
    "Папка сохранения:": "Save folder:",
    "Скорость:": "Speed:",
    "1 стр. за ": "1 page per ",
    "мсек.": "ms",
    "Применить": "Apply",
    "Преобразовать": "Convert",
    "Записано страниц: %1": "Pages written: %1",
    "Остановить": "Stop",
    "Страница %1 из %2": "Page %1 of %2",
    "Остановлено, записано страниц: %1": "Stopped, pages written: %1",
    "Stopped, %n pages written": ["Stopped, %n page written", "Stopped, %n pages written"],
    "Дополнительно": "More",
    "Основные": "Main",
    "Дополнительно:": "More:",
    "Устройство:": "Device:",
    "Не выбрано": "None",
    "Палитра:": "Palette:",
    "216 цветов": "216 colours",
    "256 оттенков серого": "256 greys",
    "16 оттенков серого": "16 greys",
    "4 оттенка серого": "4 greys",
    "Чёрно-белая": "Black and white",
    "Поля:": "Margins:",
    "пикс.": "px",
    "Интервал:": "Spacing:",
    "Чёткий текст без сглаживания": "Crisp text without antialiasing",
    "Переносы слов": "Hyphenation",
    "Книга CBZ из страниц": "A CBZ book of the pages",
}


def fill(path, table, help_text=None):
    tree = ET.parse(path)
    for message in tree.iter("message"):
        source = message.find("source").text
        translation = message.find("translation")
        for child in list(translation):
            translation.remove(child)
        value = table.get(source)
        if source.startswith("Usage:\n") and help_text is not None:
            value = help_text(source)
        if value is None:
            translation.text = None
            translation.set("type", "unfinished")
            continue
        translation.attrib.pop("type", None)
        if isinstance(value, list):
            translation.text = None
            for form in value:
                ET.SubElement(translation, "numerusform").text = form
        else:
            translation.text = value
    tree.write(path, encoding="utf-8", xml_declaration=True)


fill(os.path.join(HERE, "pagelux_ru.ts"), RU, lambda source: RU_HELP)
fill(os.path.join(HERE, "pagelux_en.ts"), EN, lambda source: source.replace('"Преобразовать"', '"Convert"'))
