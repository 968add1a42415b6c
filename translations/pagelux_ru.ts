<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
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
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Recent files</source>
        <translation>Недавние файлы</translation>
    </message>
    <message>
        <source>Books (.fb2, .epub, .html, .md)</source>
        <translation>Книги (.fb2, .epub, .html, .md)</translation>
    </message>
    <message>
        <source>Reopen with encoding</source>
        <translation>Открыть заново в кодировке</translation>
    </message>
    <message>
        <source>All supported (texts and books)</source>
        <translation>Все поддерживаемые (тексты и книги)</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Безымянный.rtf</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сохранять переводы строк</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Read the text again with every line break it has</source>
        <translation>Прочитать текст заново со всеми его переводами строк</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Сохранить как...</translation>
    </message>
    <message>
        <source>Menu: new, open, recent files, save, save as, page folder, quit (%1)</source>
        <translation>Меню: создать, открыть, недавние файлы, сохранить, сохранить как, папка страниц, выход (%1)</translation>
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
    <message>
        <source>Начать с %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Шрифт:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>как у страницы</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Body text size in points; the lowest value keeps the page's own size</source>
        <translation>Размер основного текста в пунктах; наименьшее значение оставляет размер страницы</translation>
    </message>
    <message>
        <source>пт</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Следующий номер: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Заменить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Продолжить нумерацию</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>