<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en">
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
        <source>File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recent files</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Books (.fb2, .epub, .html, .md)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Reopen with encoding</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>All supported (texts and books)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>All files</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Безымянный.rtf</source>
        <translation>Untitled.rtf</translation>
    </message>
    <message>
        <source>Сохранять переводы строк</source>
        <translation>Keep line breaks</translation>
    </message>
    <message>
        <source>Read the text again with every line break it has</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save As...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Menu: new, open, recent files, save, save as, page folder, quit (%1)</source>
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
    <message>
        <source>Начать с %1</source>
        <translation>Start again at %1</translation>
    </message>
    <message>
        <source>Шрифт:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>как у страницы</source>
        <translation>the page's own</translation>
    </message>
    <message>
        <source>Body text size in points; the lowest value keeps the page's own size</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>пт</source>
        <translation>pt</translation>
    </message>
    <message>
        <source>Следующий номер: %1</source>
        <translation>Next page: %1</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Продолжить нумерацию</source>
        <translation>Go on numbering</translation>
    </message>
</context>
</TS>