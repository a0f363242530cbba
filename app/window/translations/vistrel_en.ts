<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>vistrel::about_box</name>
    <message>
        <source>О программе Vistrel</source>
        <translation>About Vistrel</translation>
    </message>
    <message>
        <source>Спрайты перспективы для игр ZX Spectrum: грань стены, её виды в глубину и их листинги для ассемблера, снимки и ленты для Спектрума.</source>
        <translation>Perspective sprites for ZX Spectrum games: a wall face, its views into the depth and their assembler listings, snapshots and tapes for the Spectrum.</translation>
    </message>
    <message>
        <source>Лицензия: GNU General Public License, версия 3 или любая более поздняя (GPL-3.0-or-later).</source>
        <translation>Licence: GNU General Public License, version 3 or any later version (GPL-3.0-or-later).</translation>
    </message>
    <message>
        <source>Исключение для вывода (Vistrel Output Exception): то, что пишет Vistrel, и Z80-подпрограммы в нём можно использовать, изменять и распространять в любой игре на любых условиях.</source>
        <translation>The Vistrel Output Exception: what Vistrel writes, and the Z80 routines in it, may be used, changed and shipped in any game, under terms of your choice.</translation>
    </message>
</context>
<context>
    <name>vistrel::file_formats</name>
    <message>
        <source>Снимок Z80</source>
        <translation>Z80 snapshot</translation>
    </message>
    <message>
        <source>Снимок SNA</source>
        <translation>SNA snapshot</translation>
    </message>
    <message>
        <source>Лента TAP</source>
        <translation>TAP tape</translation>
    </message>
    <message>
        <source>C для SDCC и z88dk, с заголовком .h</source>
        <translation>C for SDCC and z88dk, with its .h header</translation>
    </message>
    <message>
        <source>Двоичный файл с символами .sym</source>
        <translation>Binary file with its .sym symbols</translation>
    </message>
    <message>
        <source>Папка экранов Спектрума, по файлу на вид</source>
        <translation>Folder of Spectrum screens, one file a view</translation>
    </message>
    <message>
        <source>Исходный текст для pasmo</source>
        <translation>Source for pasmo</translation>
    </message>
    <message>
        <source>Включаемый файл для игры, для pasmo</source>
        <translation>Include file for a game, for pasmo</translation>
    </message>
    <message>
        <source>C для SDCC, с заголовком .h</source>
        <translation>C for SDCC, with its .h header</translation>
    </message>
    <message>
        <source>Первый вид лабиринта</source>
        <translation>Start view of the maze</translation>
    </message>
    <message>
        <source>Картинка PNG</source>
        <translation>PNG picture</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Bitmaps</translation>
    </message>
    <message>
        <source>Картинка GIF</source>
        <translation>GIF picture</translation>
    </message>
    <message>
        <source>Файл Aseprite</source>
        <translation>Aseprite file</translation>
    </message>
    <message>
        <source>Листинги</source>
        <translation>Listings</translation>
    </message>
    <message>
        <source>Карты</source>
        <translation>Maps</translation>
    </message>
    <message>
        <source>Все файлы</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>vistrel::fuse_launch</name>
    <message>
        <source>Нет папки для снимка: %1</source>
        <translation>No folder for the snapshot: %1</translation>
    </message>
    <message>
        <source>%1 не запускается</source>
        <translation>%1 does not start</translation>
    </message>
</context>
<context>
    <name>vistrel::main_form</name>
    <message>
        <source>Конвертация RGB (ввести до загрузки)</source>
        <translation>RGB conversion (set before loading)</translation>
    </message>
    <message>
        <source>Загрузить грань из bmp-файла</source>
        <translation>Load a face from a BMP file</translation>
    </message>
    <message>
        <source>Ширина спрайта грани в файле:</source>
        <translation>Face width in the file:</translation>
    </message>
    <message>
        <source>Высота спрайта грани в файле:</source>
        <translation>Face height in the file:</translation>
    </message>
    <message>
        <source>Желаемая ширина грани:</source>
        <translation>Wanted face width:</translation>
    </message>
    <message>
        <source>Желаемая высота грани:</source>
        <translation>Wanted face height:</translation>
    </message>
    <message>
        <source>Уровней в глубину:</source>
        <translation>Depth levels:</translation>
    </message>
    <message>
        <source>Уровней в ширину:</source>
        <translation>Width levels:</translation>
    </message>
    <message>
        <source>Коэффициент глубины:</source>
        <translation>Depth coefficient:</translation>
    </message>
    <message>
        <source>Смещение по оси Z:</source>
        <translation>Offset along Z:</translation>
    </message>
    <message>
        <source>Смещение по оси X:</source>
        <translation>Offset along X:</translation>
    </message>
    <message>
        <source>Смещение по оси Y:</source>
        <translation>Offset along Y:</translation>
    </message>
    <message>
        <source>Сократить спрайты, симметричные оси Y</source>
        <translation>Reduce sprites symmetric about the Y axis</translation>
    </message>
    <message>
        <source>Сократить спрайты, симметричные оси X</source>
        <translation>Reduce sprites symmetric about the X axis</translation>
    </message>
    <message>
        <source>Сократить спрайты, симметричные осям X и Y</source>
        <translation>Reduce sprites symmetric about the X and Y axes</translation>
    </message>
    <message>
        <source>Включать байт атрибутов в спрайты</source>
        <translation>Include the attribute byte in sprites</translation>
    </message>
    <message>
        <source>Инвертировать байты изображения</source>
        <translation>Invert the picture bytes</translation>
    </message>
    <message>
        <source>Гориз. координаты спрайтов с 0</source>
        <translation>Sprite columns from 0</translation>
    </message>
    <message>
        <source>Вертик. координаты спрайтов с 0</source>
        <translation>Sprite rows from 0</translation>
    </message>
    <message>
        <source>Исходная грань</source>
        <translation>Source face</translation>
    </message>
    <message>
        <source>Перспектива 90 градусов</source>
        <translation>90 degree perspective</translation>
    </message>
    <message>
        <source>Перспектива 45 градусов</source>
        <translation>45 degree perspective</translation>
    </message>
    <message>
        <source>Показать сетку знакомест</source>
        <translation>Show the character cell grid</translation>
    </message>
    <message>
        <source>Передние грани</source>
        <translation>Front faces</translation>
    </message>
    <message>
        <source>Боковые грани</source>
        <translation>Side faces</translation>
    </message>
    <message>
        <source>Верхние грани</source>
        <translation>Top faces</translation>
    </message>
    <message>
        <source>Нижние грани</source>
        <translation>Bottom faces</translation>
    </message>
    <message>
        <source>все</source>
        <translation>all</translation>
    </message>
    <message>
        <source>Все виды</source>
        <translation>All views</translation>
    </message>
    <message>
        <source>Перспективная проекция на экран ZX Spectrum 256x192</source>
        <translation>Perspective projection onto the ZX Spectrum 256x192 screen</translation>
    </message>
    <message>
        <source>Вид %1: спрайтов %2, счётчик DEFB не помещается в один байт</source>
        <translation>View %1 lists %2 sprites; its DEFB count does not fit one byte</translation>
    </message>
    <message>
        <source>В %1 нет ни одной точки краски при порогах R %2, G %3, B %4: у грани нет точек</source>
        <translation>%1 has no ink pixel at the thresholds R %2, G %3, B %4: the face has no point</translation>
    </message>
    <message>
        <source>Точек original.txt вне размера грани в файле (%2 × %3): %1; этот размер, видимо, не от этой грани</source>
        <translation>Points of original.txt outside the face size in the file (%2 × %3): %1; that size seems not to belong to this face</translation>
    </message>
    <message>
        <source>Предыдущий вид</source>
        <translation>Previous view</translation>
    </message>
    <message>
        <source>Следующий вид</source>
        <translation>Next view</translation>
    </message>
    <message>
        <source>Все виды последней команды вместе</source>
        <translation>Every view of the last command together</translation>
    </message>
    <message>
        <source>Номер показанного вида</source>
        <translation>The number of the view shown</translation>
    </message>
    <message>
        <source>Снимок записан: %1</source>
        <translation>Snapshot written: %1</translation>
    </message>
    <message>
        <source>%1 показывает виды папки: %2</source>
        <translation>%1 shows the folder&apos;s views: %2</translation>
    </message>
    <message>
        <source>%1 — вид %2 из %3: </source>
        <translation>%1 — view %2 of %3: </translation>
    </message>
    <message>
        <source>ничего не выводит, в листинг не входит</source>
        <translation>draws nothing and is not in the listing</translation>
    </message>
    <message>
        <source>спрайтов %1, байт %2, тактов LD %3 (%4% кадра)</source>
        <translation>sprites: %1, bytes: %2, LD T-states: %3 (%4% of a frame)</translation>
    </message>
    <message>
        <source>Построение прервано: прежний листинг оставлен как был</source>
        <translation>Cancelled: the listing before is left as it was</translation>
    </message>
    <message>
        <source>Команда не выполнена: %1</source>
        <translation>The command failed: %1</translation>
    </message>
    <message>
        <source>Серия не строит ни одного вида (уровней в глубину %1, в ширину %2)</source>
        <translation>The series builds no view (depth levels %1, width levels %2)</translation>
    </message>
    <message>
        <source>Лабиринт не строит ни одного вида (уровней в глубину %1)</source>
        <translation>The maze builds no view (depth levels %1)</translation>
    </message>
    <message>
        <source>Грань стен %1 (%2) шириной %3, меньше ширины грани %4: стены стоят порознь</source>
        <translation>Wall face %1 (%2) is %3 units wide, less than the face width of %4: its walls stand apart</translation>
    </message>
    <message>
        <source>Показ лабиринта может рваться: на %1 из %2 ходов по карте он может кончиться на %3 тактов позже, чем луч дойдёт до его строк, и кадр покажет части обоих видов</source>
        <translation>The maze&apos;s show may tear: on %1 of %2 moves of the map it can end up to %3 T-states after the beam comes to its rows, so that a frame shows parts of both views</translation>
    </message>
    <message>
        <source>Видов %1, байт в листинге %2</source>
        <translation>Views: %1, bytes in the listing: %2</translation>
    </message>
    <message>
        <source>; по одному можно смотреть первые %1</source>
        <translation>; the first %1 can be shown one at a time</translation>
    </message>
    <message>
        <source>Нужен эмулятор Fuse (fuse-sdl или fuse-gtk): пакет fuse-emulator-sdl или fuse-emulator-gtk</source>
        <translation>Needs the Fuse emulator (fuse-sdl or fuse-gtk): package fuse-emulator-sdl or fuse-emulator-gtk</translation>
    </message>
    <message>
        <source>Лабиринт записан: %1</source>
        <translation>Maze written: %1</translation>
    </message>
    <message>
        <source>Виды экспортированы: %1</source>
        <translation>Views exported: %1</translation>
    </message>
    <message>
        <source>Лист видов записан: %1</source>
        <translation>Contact sheet written: %1</translation>
    </message>
    <message>
        <source>%1: процедурам нужно %2 байт кода, больше %3 байт памяти 48K Спектрума над экраном (5B00h–FFFFh)</source>
        <translation>%1: the routines need %2 bytes of code, more than the %3 bytes of RAM above the screen of a 48K Spectrum (5B00h–FFFFh)</translation>
    </message>
    <message>
        <source>Скомпилированные виды записаны: %1 — процедур %2, байт кода %3</source>
        <translation>Compiled views written: %1 — %2 routines, %3 bytes of code</translation>
    </message>
    <message>
        <source>Сначала загрузите грань («Загрузить грань из bmp-файла») или запустите Vistrel в папке, где лежит original.txt.</source>
        <translation>Load a face first (“Load a face from a BMP file”), or start Vistrel in the folder that holds original.txt.</translation>
    </message>
    <message>
        <source>Вещественные числа читаются с десятичным разделителем «%1» региональных настроек: напишите %2.</source>
        <translation>Real values are read with the decimal separator ‘%1’ of your regional settings: write %2.</translation>
    </message>
    <message>
        <source>Серия не строит ни одного вида: не отмечен ни один вид граней</source>
        <translation>The series builds no view: no face kind is ticked</translation>
    </message>
    <message>
        <source>Порог краски для байта 0 пикселя. В bmp-файле байты пикселя идут в порядке синий, зелёный, красный, так что ползунок R проверяет синий</source>
        <translation>Ink threshold of the pixel's byte 0. A bitmap stores a pixel's bytes as blue, green, red, so the slider R tests the blue one</translation>
    </message>
    <message>
        <source>Порог краски для байта 1 пикселя: зелёного</source>
        <translation>Ink threshold of the pixel's byte 1: green</translation>
    </message>
    <message>
        <source>Порог краски для байта 2 пикселя. В bmp-файле байты пикселя идут в порядке синий, зелёный, красный, так что ползунок B проверяет красный</source>
        <translation>Ink threshold of the pixel's byte 2. A bitmap stores a pixel's bytes as blue, green, red, so the slider B tests the red one</translation>
    </message>
</context>
<context>
    <name>vistrel::main_menu</name>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Открыть грань…</source>
        <translation>Open a face…</translation>
    </message>
    <message>
        <source>Экспорт…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>&amp;Спектрум</source>
        <translation>&amp;Spectrum</translation>
    </message>
    <message>
        <source>Сделать снимок…</source>
        <translation>Make a snapshot…</translation>
    </message>
    <message>
        <source>Показать в Fuse</source>
        <translation>Show in Fuse</translation>
    </message>
    <message>
        <source>Компилировать…</source>
        <translation>Compile…</translation>
    </message>
    <message>
        <source>Таблица тактов</source>
        <translation>T-state table</translation>
    </message>
    <message>
        <source>Лабиринт…</source>
        <translation>Maze…</translation>
    </message>
    <message>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Предыдущий вид</source>
        <translation>Previous view</translation>
    </message>
    <message>
        <source>Следующий вид</source>
        <translation>Next view</translation>
    </message>
    <message>
        <source>Все виды</source>
        <translation>All views</translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Компилировать с OR в экран</source>
        <translation>Compile with OR into the screen</translation>
    </message>
    <message>
        <source>Маски спрайтов</source>
        <translation>Sprite masks</translation>
    </message>
    <message>
        <source>Маски отдельно от спрайтов</source>
        <translation>Masks apart from the sprites</translation>
    </message>
    <message>
        <source>Лист видов (PNG)…</source>
        <translation>Contact sheet (PNG)…</translation>
    </message>
</context>
<context>
    <name>vistrel::maze_options</name>
    <message>
        <source>Картинка грани стены %1:</source>
        <translation>Picture of wall face %1:</translation>
    </message>
    <message>
        <source>Атрибут грани стены %1:</source>
        <translation>Attribute of wall face %1:</translation>
    </message>
    <message>
        <source>Атрибут там, где стены нет:</source>
        <translation>Attribute where no wall shows:</translation>
    </message>
    <message>
        <source>Пол и потолок:</source>
        <translation>Floor and ceiling:</translation>
    </message>
</context>
<context>
    <name>vistrel::menu_file_dialog</name>
    <message>
        <source>Снимок для Спектрума</source>
        <translation>Snapshot for the Spectrum</translation>
    </message>
    <message>
        <source>Карта лабиринта</source>
        <translation>Maze map</translation>
    </message>
    <message>
        <source>Лабиринт</source>
        <translation>Maze</translation>
    </message>
    <message>
        <source>Скомпилированные виды</source>
        <translation>Compiled views</translation>
    </message>
    <message>
        <source>Экспорт видов</source>
        <translation>Export of the views</translation>
    </message>
    <message>
        <source>Лист видов</source>
        <translation>Contact sheet</translation>
    </message>
</context>
<context>
    <name>vistrel::progress_form</name>
    <message>
        <source>Построение перспективы...</source>
        <translation>Building the perspective...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Остановить серию; прежний листинг останется как был (Escape)</source>
        <translation>Stop the series; the listing before stays as it was (Escape)</translation>
    </message>
</context>
<context>
    <name>vistrel::report</name>
    <message>
        <source>{file}: один вид, записи по {size} байт</source>
        <translation>{file}: {views} view, records of {size} bytes</translation>
    </message>
    <message>
        <source>{file}: видов {views}, записи по {size} байт</source>
        <translation>{file}: {views} views, records of {size} bytes</translation>
    </message>
    <message>
        <source>вид</source>
        <translation>view</translation>
    </message>
    <message>
        <source>спрайтов</source>
        <translation>sprites</translation>
    </message>
    <message>
        <source>байт</source>
        <translation>bytes</translation>
    </message>
    <message>
        <source>тактов LD</source>
        <translation>LD T-states</translation>
    </message>
    <message>
        <source>кадра</source>
        <translation>frame</translation>
    </message>
    <message>
        <source>тактов OR</source>
        <translation>OR T-states</translation>
    </message>
    <message>
        <source>компил. LD</source>
        <translation>compiled LD</translation>
    </message>
    <message>
        <source>компил. OR</source>
        <translation>compiled OR</translation>
    </message>
    <message>
        <source>{entry} LD</source>
        <translation>{entry} LD</translation>
    </message>
    <message>
        <source>{entry} OR</source>
        <translation>{entry} OR</translation>
    </message>
    <message>
        <source>всего</source>
        <translation>total</translation>
    </message>
    <message>
        <source>счётчик больше 255: DEFB хранит {kept}</source>
        <translation>count above 255: its DEFB keeps {kept}</translation>
    </message>
</context>
<context>
    <name>vistrel::report_window</name>
    <message>
        <source>Таблица тактов</source>
        <translation>T-state table</translation>
    </message>
</context>
<context>
    <name>vistrel::status_line</name>
    <message>
        <source>Щёлкните, чтобы открыть список предупреждений</source>
        <translation>Click to open the list of warnings</translation>
    </message>
    <message>
        <source>Предупреждений: %1 (щёлкните, чтобы открыть список)</source>
        <translation>Warnings: %1 (click to open the list)</translation>
    </message>
</context>
<context>
    <name>vistrel::warnings_window</name>
    <message>
        <source>Предупреждения</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>…и ещё %1</source>
        <translation>…and %1 more</translation>
    </message>
    <message>
        <source>Последняя команда обошлась без предупреждений</source>
        <translation>The last command gave no warning</translation>
    </message>
</context>
</TS>
