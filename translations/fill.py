#!/usr/bin/python3
"""Fills the two translation files after lupdate has collected the texts.

    /usr/lib/qt6/bin/lupdate -no-obsolete -locations none -source-language en src/app \\
        -ts translations/pagelux_ru.ts translations/pagelux_en.ts
    /usr/bin/python3 translations/fill.py

These are the windows' captions, tooltips and dialog texts: Russian in the
source (English for the tool bar's), pagelux_en.ts gives them in English and
pagelux_ru.ts the English ones in Russian. A text missing here stays
unfinished and shows in its source form. The messages (errors, questions,
batch mode's output and help) are not here: they are the message table's
rows, in both languages (src/app/shared/Messages.h).
"""
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))

RU = {
    'Select Directory': 'Выбор папки',
    'Automatic': 'Автоматически',
    'More Colors...': 'Другие цвета...',
    'Colors': 'Цвета',
    'Open': 'Открыть',
    'Save': 'Сохранить',
    'Settings': 'Настройки',
    'Quit': 'Выход',
    'Bold': 'Полужирный',
    'Italic': 'Курсив',
    'Underline': 'Подчёркнутый',
    'Align left': 'По левому краю',
    'Centre': 'По центру',
    'Align right': 'По правому краю',
    'Open the page folder': 'Открыть папку страниц',
    'Show the folder of the pages just written in the file manager': 'Показать папку только что записанных страниц в файловом менеджере',
    'Font': 'Шрифт',
    'Font size in points': 'Размер шрифта в пунктах',
    'Background colour': 'Цвет фона',
    'Text colour': 'Цвет текста',
    'Menu: new, open, recent files, save, save as, page folder, quit (%1)': 'Меню: создать, открыть, недавние файлы, сохранить, сохранить как, папка страниц, выход (%1)',
    'File': 'Файл',
    'Saves the page size, series name and folder in %1': 'Сохраняет размер страницы, имя серии и папку в %1',
    'Recent files': 'Недавние файлы',
    'Books (.fb2, .epub, .html, .md)': 'Книги (.fb2, .epub, .html, .md)',
    'Reopen with encoding': 'Открыть заново в кодировке',
    'New': 'Создать',
    'Save As...': 'Сохранить как...',
    'All supported (texts and books)': 'Все поддерживаемые (тексты и книги)',
    'All files': 'Все файлы',
    'Read the text again with every line break it has': 'Прочитать текст заново со всеми его переводами строк',
    "Body text size in points; the lowest value keeps the page's own size": 'Размер основного текста в пунктах; наименьшее значение оставляет размер страницы',
}

EN = {
    'Текстовые документы (.txt, .rtf)': 'Text documents (.txt, .rtf)',
    'Сохранить текст': 'Save the text',
    'Текст с форматированием (.rtf)': 'Formatted text (.rtf)',
    'Текст без форматирования (.txt)': 'Plain text (.txt)',
    'Безымянный.rtf': 'Untitled.rtf',
    'Настройки': 'Settings',
    'Размер изображений: ': 'Picture size: ',
    '240 x 320 (полный экран телефона)': "240 x 320 (a phone's full screen)",
    '226 x 218 (окно просмотра Image Viewer)': '226 x 218 (the Image Viewer window)',
    'Другой': 'Other',
    'х': 'x',
    'Имя серии снимков:': 'Series name:',
    'Папка сохранения:': 'Save folder:',
    'Скорость:': 'Speed:',
    '1 стр. за ': '1 page per ',
    'мсек.': 'ms',
    'Применить': 'Apply',
    'Преобразовать': 'Convert',
    'Записано страниц: %1': 'Pages written: %1',
    'Остановить': 'Stop',
    'Страница %1 из %2': 'Page %1 of %2',
    'Остановлено, записано страниц: %1': 'Stopped, pages written: %1',
    'Дополнительно': 'More',
    'Основные': 'Main',
    'Дополнительно:': 'More:',
    'Устройство:': 'Device:',
    'Не выбрано': 'None',
    'Палитра:': 'Palette:',
    '216 цветов': '216 colours',
    '256 оттенков серого': '256 greys',
    '16 оттенков серого': '16 greys',
    '4 оттенка серого': '4 greys',
    'Чёрно-белая': 'Black and white',
    'Поля:': 'Margins:',
    'пикс.': 'px',
    'Интервал:': 'Spacing:',
    'Чёткий текст без сглаживания': 'Crisp text without antialiasing',
    'Переносы слов': 'Hyphenation',
    'Книга CBZ из страниц': 'A CBZ book of the pages',
    'Начать с %1': 'Start again at %1',
    'Следующий номер: %1': 'Next page: %1',
    'Заменить': 'Replace',
    'Продолжить нумерацию': 'Go on numbering',
    'Шрифт:': 'Font:',
    'как у страницы': "the page's own",
    'пт': 'pt',
    'Сохранять переводы строк': 'Keep line breaks',
}


def fill(path, table):
    tree = ET.parse(path)
    for message in tree.iter("message"):
        source = message.find("source").text
        translation = message.find("translation")
        for child in list(translation):
            translation.remove(child)
        value = table.get(source)
        if value is None:
            translation.text = None
            translation.set("type", "unfinished")
            continue
        translation.attrib.pop("type", None)
        translation.text = value
    tree.write(path, encoding="utf-8", xml_declaration=True)


fill(os.path.join(HERE, "pagelux_ru.ts"), RU)
fill(os.path.join(HERE, "pagelux_en.ts"), EN)
