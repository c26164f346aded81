<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>BackgroundWork</name>
    <message>
        <source>Выполняется…</source>
        <translation>Working…</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>BestFigures</name>
    <message>
        <source>Ошибка 1-го рода %1, 2-го рода %2, шагов %3.</source>
        <translation>Type I error %1, type II error %2, %3 moves.</translation>
    </message>
    <message>
        <source>Это итоговый прямоугольник счёта: зелёный скрывает красный.</source>
        <translation>It is the run&apos;s own final rectangle: the green hides the red.</translation>
    </message>
</context>
<context>
    <name>BestRectangleWindow</name>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Результатов ещё нет: нажмите «Считать».</source>
        <translation>No results yet: press Calculate.</translation>
    </message>
    <message>
        <source>Лучшего прямоугольника нет.</source>
        <translation>There is no best rectangle.</translation>
    </message>
</context>
<context>
    <name>FileMessage</name>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>часть пути не папка</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>файловая система только для чтения</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>Файл: %1. Причина: точек в нём %2, а контуру их нужно не меньше %3.</source>
        <translation>File: %1. Cause: it holds %2 points, and a contour needs at least %3.</translation>
    </message>
    <message>
        <source>Файл не выбран: нажмите «Открыть».</source>
        <translation>No file chosen: press Open.</translation>
    </message>
    <message>
        <source>Файл: %1, строка %2.</source>
        <translation>File: %1, line %2.</translation>
    </message>
    <message>
        <source>Файл: %1.</source>
        <translation>File: %1.</translation>
    </message>
    <message>
        <source>Причина: %1.</source>
        <translation>Cause: %1.</translation>
    </message>
    <message>
        <source>Файл %1 уже существует. Заменить его?</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
</context>
<context>
    <name>FrontierWindow</name>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Граница ошибок</source>
        <translation>Error frontier</translation>
    </message>
    <message>
        <source>Результатов ещё нет: нажмите «Считать».</source>
        <translation>No results yet: press Calculate.</translation>
    </message>
</context>
<context>
    <name>OfferImage</name>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>Выводить промежуточный шаг?</source>
        <translation>Draw the intermediate moves?</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Creat data </source>
        <translation>Creat data </translation>
    </message>
    <message>
        <source>Считать</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>Вы&amp;xод</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Рисовать</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>График</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>Выберите тип данных</source>
        <translation>Choose the type of data</translation>
    </message>
    <message>
        <source>x2/a2+y2/b2=1</source>
        <translation>x2/a2+y2/b2=1</translation>
    </message>
    <message>
        <source>Введите a</source>
        <translation>Enter a</translation>
    </message>
    <message>
        <source>Введите b</source>
        <translation>Enter b</translation>
    </message>
    <message>
        <source>Количество точек n</source>
        <translation>Number of points n</translation>
    </message>
    <message>
        <source>Эллипс</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Из файла</source>
        <translation>From file</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Введите данные</source>
        <translation>Enter the data</translation>
    </message>
    <message>
        <source>Шаг</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>Минимум ошибки 2-го рода</source>
        <translation>Type II error threshold</translation>
    </message>
    <message>
        <source>Ошибка 1-го рода</source>
        <translation>Type I error</translation>
    </message>
    <message>
        <source>Ошибка 2-го рода</source>
        <translation>Type II error</translation>
    </message>
    <message>
        <source>Количество шагов</source>
        <translation>Number of moves</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Копировать результаты</source>
        <translation>Copy the results</translation>
    </message>
    <message>
        <source>Оценка: %1    Точно: %2</source>
        <translation>Estimate: %1    Exact: %2</translation>
    </message>
    <message>
        <source>Подробно…</source>
        <translation>Details…</translation>
    </message>
    <message>
        <source>Сохранить записи (CSV)…</source>
        <translation>Save the records (CSV)…</translation>
    </message>
    <message>
        <source>Граница ошибок…</source>
        <translation>Error frontier…</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Результатов ещё нет: нажмите «Считать».</source>
        <translation>No results yet: press Calculate.</translation>
    </message>
    <message>
        <source>Ошибка 1-го рода: оценка %1, точно %2</source>
        <translation>Type I error: estimate %1, exact %2</translation>
    </message>
    <message>
        <source>Ошибка 2-го рода: оценка %1, точно %2</source>
        <translation>Type II error: estimate %1, exact %2</translation>
    </message>
    <message>
        <source>Количество шагов: %1</source>
        <translation>Number of moves: %1</translation>
    </message>
    <message>
        <source>Прямоугольник: %1</source>
        <translation>Rectangle: %1</translation>
    </message>
    <message>
        <source>В координатах файла: %1</source>
        <translation>In the file&apos;s coordinates: %1</translation>
    </message>
    <message>
        <source>Аппроксимация замкнутого контура прямоугольником</source>
        <translation>Approximates a closed contour by a rectangle</translation>
    </message>
    <message>
        <source>Лицензия: %1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <source>Лучший прямоугольник не найден: %1</source>
        <translation>No best rectangle found: %1</translation>
    </message>
    <message>
        <source>Лучшего прямоугольника нет.</source>
        <translation>There is no best rectangle.</translation>
    </message>
    <message>
        <source>Лучший прямоугольник: [%1; %2] × [%3; %4]</source>
        <translation>Best rectangle: [%1; %2] × [%3; %4]</translation>
    </message>
    <message>
        <source>Лучший прямоугольник вообще…</source>
        <translation>Best rectangle at all…</translation>
    </message>
    <message>
        <source>Лучшего прямоугольника нет: ни один не укладывается в порог.</source>
        <translation>There is no best rectangle: none is within the threshold.</translation>
    </message>
    <message>
        <source>Лучший прямоугольник вообще: [%1; %2] × [%3; %4]</source>
        <translation>Best rectangle at all: [%1; %2] × [%3; %4]</translation>
    </message>
    <message>
        <source>Ошибка 1-го рода %1, 2-го рода %2; ни один прямоугольник в пороге не ниже %3.</source>
        <translation>Type I error %1, type II error %2; no rectangle within the threshold goes below %3.</translation>
    </message>
    <message>
        <source>Лучшая ориентация…</source>
        <translation>Best orientation…</translation>
    </message>
    <message>
        <source>Лучшей ориентации нет: ни один прямоугольник не укладывается в порог.</source>
        <translation>There is no best orientation: no rectangle is within the threshold.</translation>
    </message>
    <message>
        <source>Лучшая ориентация: %1° (углов: %2)</source>
        <translation>Best orientation: %1° (%2 angles tried)</translation>
    </message>
    <message>
        <source>Ошибка 1-го рода %1, 2-го рода %2, шагов %3.</source>
        <translation>Type I error %1, type II error %2, %3 moves.</translation>
    </message>
    <message>
        <source>Вершины: %1</source>
        <translation>Corners: %1</translation>
    </message>
    <message>
        <source>Угол…</source>
        <translation>Angle…</translation>
    </message>
    <message>
        <source>Угол</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Угол поворота рамки, градусы против часовой стрелки:</source>
        <translation>Angle of the frame, degrees counter-clockwise:</translation>
    </message>
    <message>
        <source>Угол: %1°</source>
        <translation>Angle: %1°</translation>
    </message>
    <message>
        <source>Считать под этим углом?</source>
        <translation>Calculate at this angle?</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Лучший прямоугольник</source>
        <translation>The best rectangle</translation>
    </message>
    <message>
        <source>Лучший прямоугольник рисуется без поворота рамки; под углом его даёт «Лучшая ориентация» (Ctrl+O) главного окна.</source>
        <translation>The best rectangle is drawn in the frame without a turn; at an angle, the main window’s “Best orientation” (Ctrl+O) gives it.</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Form3</source>
        <translation>Form3</translation>
    </message>
    <message>
        <source>Сохранить в размере rectfit-cli…</source>
        <translation>Save at the size rectfit-cli draws…</translation>
    </message>
</context>
<context>
    <name>WarningLine</name>
    <message>
        <source>Точная ошибка 2-го рода итогового прямоугольника %1 выше порога %2.</source>
        <translation>The exact type II error of the final rectangle is %1, above the threshold %2.</translation>
    </message>
    <message>
        <source>Оценка ошибки 1-го рода %1 отличается от точной %2 больше чем на %3.</source>
        <translation>The estimated type I error %1 differs from the exact %2 by more than %3.</translation>
    </message>
    <message>
        <source>Оценка ошибки 2-го рода %1 отличается от точной %2 больше чем на %3.</source>
        <translation>The estimated type II error %1 differs from the exact %2 by more than %3.</translation>
    </message>
    <message>
        <source>Оценка ошибки 1-го рода %1 лежит вне [0; 1].</source>
        <translation>The estimated type I error %1 lies outside [0, 1].</translation>
    </message>
    <message>
        <source>Оценка ошибки 2-го рода %1 лежит вне [0; 1].</source>
        <translation>The estimated type II error %1 lies outside [0, 1].</translation>
    </message>
    <message>
        <source>Счёт закончился прямоугольником без площади: ширина %1, высота %2.</source>
        <translation>The run ended with a rectangle of width %1 and height %2, which has no area.</translation>
    </message>
    <message>
        <source>Контур лежит вдали от осей (наименьший x %1, наименьший y %2), и результаты зависят от его положения.</source>
        <translation>The contour lies off the axes (least x %1, least y %2), so its figures depend on where it lies.</translation>
    </message>
    <message>
        <source>Последняя точка (%1; %2) не совпадает с первой (%3; %4): оценки не учитывают замыкающий отрезок.</source>
        <translation>The last point (%1, %2) is not the first (%3, %4), so the estimates leave out the closing segment.</translation>
    </message>
    <message>
        <source>Счёт взял только внешнее кольцо части %1 фигуры (частей: %2, колец: %3); точные ошибки — всей фигуры.</source>
        <translation>The run took the exterior of part %1 alone of a shape (parts: %2, rings: %3); the exact figures are the whole shape&apos;s.</translation>
    </message>
    <message>
        <source>Координаты — градусы долготы и широты, и площади в квадратных градусах; сначала переведите слой в равновеликую проекцию.</source>
        <translation>The coordinates are degrees of longitude and latitude, so areas are in square degrees; project the layer to an equal-area CRS first.</translation>
    </message>
    <message>
        <source>Контур пересекает сам себя или не ограничивает площади: точных ошибок и лучшего прямоугольника нет.</source>
        <translation>The contour crosses itself or encloses no area, so there are no exact figures and no best rectangle.</translation>
    </message>
    <message>
        <source>лучший прямоугольник</source>
        <translation>the best rectangle</translation>
    </message>
    <message>
        <source>счёт от осей</source>
        <translation>run from the axes</translation>
    </message>
    <message>
        <source>Лучшего прямоугольника нет: ни один не укладывается в порог.</source>
        <translation>There is no best rectangle: none is within the threshold.</translation>
    </message>
</context>
<context>
    <name>WindowErrors</name>
    <message>
        <source>выберите шаг крупнее в поле «Шаг»</source>
        <translation>choose a coarser step in the field “Step”</translation>
    </message>
    <message>
        <source>, например %1</source>
        <translation>, such as %1</translation>
    </message>
</context>
</TS>
