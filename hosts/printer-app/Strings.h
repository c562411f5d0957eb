// The application's own texts for the web pages and for clients that localise printer
// attributes: the names of the driver's settings and their values, in English and Russian.
#pragma once

namespace corvantile::printerapp {

// One strings file. MakeSystem walks the table, hands PAPPL the three members of an entry and then
// removes the resource again by its path. The members point at string literals, which live as long
// as the program, so an entry owns nothing and nothing has to be freed.
struct LocalizedStrings {
  const char* path;
  const char* language;
  // Lines of the form "key" = "text"; where a key such as media-tracking names an attribute and
  // media-tracking.gap names one value of it.
  const char* text;
};

// The raw strings need a delimiter of their own: a text such as "Gap between labels (mm)" has a
// closing parenthesis right before a quote, which would end a plain raw literal there. The two
// entries do not hold the same keys: "copies" and "Jobs", for example, stand in the Russian one
// alone.
inline constexpr LocalizedStrings kLocalizedStrings[] = {
    {"/en.strings", "en", R"strings(
"label-gap" = "Gap between labels (mm)";
"forward-paper" = "Paper moved forward after each label (mm, negative: back)";
"backup-paper" = "Paper moved back before each label (mm, negative: forward)";
"print-darkness" = "Darkness";
"printer-darkness" = "Darkness";
"print-speed" = "Print speed";
"media-type.labels" = "Labels with gaps";
"media-type.continuous" = "Continuous stock";
"media-tracking.gap" = "Gaps between labels";
"media-tracking.continuous" = "Continuous";
"media-source.main-roll" = "Label roll";
"label-mode-configured.tear-off" = "Tear off";
"/" = "<p>Label printers of the EZ series (EZ2, EZ4) and the Citizen CLP-521. Add a printer with its driver and its device: a network printer (socket://HOST:9100), a USB printer or a named port (port://LPT1).</p>";
)strings"},
    {"/ru.strings", "ru", R"strings(
"label-gap" = "Зазор между этикетками (мм)";
"forward-paper" = "Подача бумаги вперёд после этикетки (мм, отрицательное — назад)";
"backup-paper" = "Подача бумаги назад перед этикеткой (мм, отрицательное — вперёд)";
"print-darkness" = "Плотность печати";
"printer-darkness" = "Плотность печати";
"print-speed" = "Скорость печати";
"media" = "Этикетка";
"media-type" = "Тип носителя";
"media-type.labels" = "Этикетки с зазором";
"media-type.continuous" = "Непрерывная лента";
"media-tracking" = "Разметка ленты";
"media-tracking.gap" = "Зазоры между этикетками";
"media-tracking.continuous" = "Непрерывная";
"media-source.main-roll" = "Рулон этикеток";
"label-mode-configured" = "Режим выдачи";
"label-mode-configured.tear-off" = "Отрыв";
"orientation-requested" = "Ориентация";
"print-scaling" = "Масштаб";
"copies" = "Копии";
"Printers" = "Принтеры";
"Jobs" = "Задания";
"Media" = "Носители";
"Printing Defaults" = "Параметры печати";
"Add Printer" = "Добавить принтер";
"Status" = "Состояние";
"Supplies" = "Расходные материалы";
"Labels" = "Этикетки";
"/" = "<p>Принтеры этикеток серии EZ (EZ2, EZ4) и Citizen CLP-521. Добавьте принтер, выбрав драйвер и устройство: сетевой принтер (socket://АДРЕС:9100), принтер USB или именованный порт (port://LPT1).</p>";
)strings"},
};

}  // namespace corvantile::printerapp
