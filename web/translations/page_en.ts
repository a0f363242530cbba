<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- SPDX-License-Identifier: GPL-3.0-or-later -->
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>vistrel::page</name>
    <message>
        <source>Грань и её виды</source>
        <translation>The face and its views</translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Движок ещё запускается</source>
        <translation>The engine is still starting</translation>
    </message>
    <message>
        <source>Движок не запустился: %1</source>
        <translation>The engine did not start: %1</translation>
    </message>
    <message>
        <source>Файла %1 ещё нет</source>
        <translation>There is no %1 yet</translation>
    </message>
    <message>
        <source>Записан файл %1</source>
        <translation>Written: %1</translation>
    </message>
    <message>
        <source>Q/A (или 7/6) — шаг вперёд и назад, O/P (или 5/8) — поворот влево и вправо</source>
        <translation>Q/A (or 7/6) step forward and back, O/P (or 5/8) turn left and right</translation>
    </message>
    <message>
        <source>Взять грань из примера</source>
        <translation>Take the sample face</translation>
    </message>
    <message>
        <source>Шаг вперёд (Q)</source>
        <translation>Step forward (Q)</translation>
    </message>
    <message>
        <source>Шаг назад (A)</source>
        <translation>Step back (A)</translation>
    </message>
    <message>
        <source>Поворот влево (O)</source>
        <translation>Turn left (O)</translation>
    </message>
    <message>
        <source>Поворот вправо (P)</source>
        <translation>Turn right (P)</translation>
    </message>
    <message>
        <source>Пройти лабиринт</source>
        <translation>Walk the maze</translation>
    </message>
    <message>
        <source>Экран Спектрума</source>
        <translation>Spectrum screen</translation>
    </message>
    <message>
        <source>Грань и листинги</source>
        <translation>The face and the listings</translation>
    </message>
    <message>
        <source>стена</source>
        <translation>wall</translation>
    </message>
    <message>
        <source>стена %1</source>
        <translation>wall %1</translation>
    </message>
    <message>
        <source>проход</source>
        <translation>open</translation>
    </message>
    <message>
        <source>старт, лицом на %1</source>
        <translation>start, facing %1</translation>
    </message>
    <message>
        <source>предмет %1</source>
        <translation>object %1</translation>
    </message>
    <message>
        <source>не клетка карты: %1</source>
        <translation>not a map cell: %1</translation>
    </message>
    <message>
        <source>север</source>
        <translation>north</translation>
    </message>
    <message>
        <source>восток</source>
        <translation>east</translation>
    </message>
    <message>
        <source>юг</source>
        <translation>south</translation>
    </message>
    <message>
        <source>запад</source>
        <translation>west</translation>
    </message>
    <message>
        <source>Щелчок по клетке делает её</source>
        <translation>A click on a cell makes it</translation>
    </message>
    <message>
        <source>Стена</source>
        <translation>Wall</translation>
    </message>
    <message>
        <source>Проход</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Старт (ещё щелчок поворачивает)</source>
        <translation>Start (another click turns it)</translation>
    </message>
    <message>
        <source>Клеток в ряду:</source>
        <translation>Cells in a row:</translation>
    </message>
    <message>
        <source>Рядов:</source>
        <translation>Rows:</translation>
    </message>
    <message>
        <source>ряд %1, клетка %2: %3</source>
        <translation>row %1, cell %2: %3</translation>
    </message>
    <message>
        <source>Файл не снимок Спектрума (.z80 или .sna)</source>
        <translation>The file is not a Spectrum snapshot (.z80 or .sna)</translation>
    </message>
    <message>
        <source>Снимок не для 48K Спектрума</source>
        <translation>The snapshot is not of a 48K Spectrum</translation>
    </message>
    <message>
        <source>Снимок повреждён</source>
        <translation>The snapshot is damaged</translation>
    </message>
    <message>
        <source>Загрузить снимок в Спектрум (.z80, .sna)</source>
        <translation>Load a snapshot into the Spectrum (.z80, .sna)</translation>
    </message>
    <message>
        <source>Настройки лабиринта</source>
        <translation>Maze options</translation>
    </message>
    <message>
        <source>Настройки файлов</source>
        <translation>File options</translation>
    </message>
    <message>
        <source>Убрать: %1</source>
        <translation>Remove: %1</translation>
    </message>
    <message>
        <source>чернила: %1, бумага: %2</source>
        <translation>ink %1, paper %2</translation>
    </message>
    <message>
        <source>, яркость</source>
        <translation>, bright</translation>
    </message>
    <message>
        <source>, мигание</source>
        <translation>, flashing</translation>
    </message>
    <message>
        <source>чёрный</source>
        <translation>black</translation>
    </message>
    <message>
        <source>синий</source>
        <translation>blue</translation>
    </message>
    <message>
        <source>красный</source>
        <translation>red</translation>
    </message>
    <message>
        <source>пурпурный</source>
        <translation>magenta</translation>
    </message>
    <message>
        <source>зелёный</source>
        <translation>green</translation>
    </message>
    <message>
        <source>голубой</source>
        <translation>cyan</translation>
    </message>
    <message>
        <source>жёлтый</source>
        <translation>yellow</translation>
    </message>
    <message>
        <source>белый</source>
        <translation>white</translation>
    </message>
    <message>
        <source>Грань стены</source>
        <translation>Wall face</translation>
    </message>
    <message>
        <source>грань %1</source>
        <translation>face %1</translation>
    </message>
</context>
</TS>
