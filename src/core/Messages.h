// The Russian texts the library writes into the error description, and the window captions the
// reference names, each defined once: the code and the generated reference both read them here. A
// text ending in " : " (or ": ") is followed by the failure's own message; a port or printer text
// by its name.
#pragma once

#include <string_view>

namespace corvantile::messages {

// The description (error type 2) of a label made while no printer is installed.
inline constexpr std::string_view kNoPrintersText =
    "в системе не найдены установленные принтеры, методы печати на windows принтер будут "
    "недоступны";
// Drawing on the label.
inline constexpr std::string_view kTextFailed = "ошибка печати текста : ";
inline constexpr std::string_view kImageBadName =
    "ошибка печати изображения, некорректное имя файла ";
inline constexpr std::string_view kImageFailed = "ошибка вывода изображения : ";
inline constexpr std::string_view kBarcodeFailed = "ошибка печати штрих-кода : ";
// Saving the label.
inline constexpr std::string_view kSaveNoName =
    "ошибка сохранения этикетки в файл, не задано имя файла";
inline constexpr std::string_view kSaveFailed = "ошибка сохранения этикетки в файл : ";
// Follows kSaveFailed when SaveLabelAs is given a form it does not know, then the form's name.
inline constexpr std::string_view kUnknownSaveFormat =
    "unknown format (PNG, SVG, PDF, BMP, PCX, WMF or EMF): ";
// Thermal jobs and their destinations.
inline constexpr std::string_view kBadDestinationType = "не верно задан параметр Тип_вывода";
inline constexpr std::string_view kPortOpenFailed = "не удалось открыть порт ";
inline constexpr std::string_view kPortWriteFailed = "не удалось записать данные в порт ";
inline constexpr std::string_view kPrinterOpenFailed = "не удалось получить доступ к принтеру ";
inline constexpr std::string_view kPrinterWriteFailed = "не удалось записать данные в принтер ";
inline constexpr std::string_view kException = " произошла исключительная ситуация : ";
inline constexpr std::string_view kScriptFileFailed = "ошибка при сохранении файла скрипта";
inline constexpr std::string_view kEZ2TooWide =
    "не верно задана ширина этикетки, для термопринтера EZ2/BZB2 максимально допустимая ширина "
    "этикетки составляет 58 мм.";
// Page documents.
inline constexpr std::string_view kNewDocumentFailed = "ошибка создания нового документа : ";
inline constexpr std::string_view kAddLabelFailed = "ошибка вывода  этикетки в документ: ";
inline constexpr std::string_view kDocumentTextFailed = "ошибка печати текста в документе : ";
inline constexpr std::string_view kLoadFailed = "ошибка загрузки документа : ";
inline constexpr std::string_view kSaveDocumentFailed = "ошибка сохранения документа : ";

// Captions of the windows the reference names.
inline constexpr std::string_view kSaveButton = "Сохранить";
inline constexpr std::string_view kCancelButton = "Отмена";
inline constexpr std::string_view kAboutCaption = "Quendrik - О Программе ...";

}  // namespace corvantile::messages
