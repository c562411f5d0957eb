// The interface reference for users, made from the member table and the barcode catalogue: one
// document model rendered as Markdown (reference.md) and as the man page corvantile(3). What the
// two tables do not hold (destination keywords, character sets, environment) is kept here as
// small tables, which the tests hold against the code that acts on them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/Catalogue.h"

namespace corvantile::reference {

// DrawBarcode's BarCodeType n from 1 to this selects catalogue ordinal n - 1.
inline constexpr int kSelectableBarCodeTypes = kDrawBarcodeTypes;

inline constexpr std::array<std::string_view, 4> kStyleWords = {"BOLD", "ITALIC", "UNDERLINE",
                                                                "STRIKEOUT"};
// The Windows character-set codes taken as given; any other becomes kDefaultCharSet.
inline constexpr std::array<int, 19> kCharSets = {0,   1,   2,   77,  128, 129, 130, 134, 136, 161,
                                                  162, 163, 177, 178, 186, 204, 222, 238, 255};
inline constexpr int kDefaultCharSet = 204;

struct DestinationKeyword {
  std::string_view keyword;
  std::string_view destination;  // what Destination names for it
  bool print;                    // accepted by EZPrintLabel
  bool paper;                    // accepted by the paper-motion members
};
inline constexpr std::array<DestinationKeyword, 4> kDestinations = {{
    {"PORT",
     "the port number: LPT followed by Destination as text (2 and \"2\" both give LPT2), "
     "opened through the port mapping below; it becomes the stored port of the Port property "
     "and of later jobs",
     true, true},
    {"RAW",
     "the name of a CUPS printer, upper-cased (CUPS ignores case); the bytes go unfiltered as "
     "a raw job named \"Quendrik document\"",
     true, true},
    {"FILE_APPEND",
     "a file name, case kept; the script is appended, the file made if missing. A job that "
     "fails takes back what it added, but a process killed while appending (kill -9, power "
     "loss) can leave part of the job at the end of the file",
     true, false},
    {"FILE_REWRITE",
     "a file name, case kept; the file is replaced by the script once it is all written, so a "
     "job that fails or is killed keeps the file that was there (devices and FIFOs are written "
     "in place)",
     true, false},
}};

struct EnvironmentVariable {
  std::string_view name;
  std::string_view meaning;
};
inline constexpr std::array<EnvironmentVariable, 8> kEnvironment = {{
    {"QUENDRIK_UI",
     "headless: no window is shown even with a display; modal windows close at once as if "
     "cancelled and message boxes are written to standard error"},
    {"DISPLAY, WAYLAND_DISPLAY",
     "when neither is set the library runs headless, on Qt's offscreen platform"},
    {"QUENDRIK_PORT_<NAME>",
     "the device of the port <NAME>, for example QUENDRIK_PORT_LPT1=/dev/usb/lp0 or "
     "QUENDRIK_PORT_LPT2=socket://192.0.2.7:9100; it comes before the settings file"},
    {"QUENDRIK_REGISTRY",
     "the classes-root file (INI) that registration writes and hosts read to find "
     "Corvantile.LabelImage; by default $XDG_CONFIG_HOME/Morvexant/ClassesRoot.ini"},
    {"XDG_CONFIG_HOME",
     "where the user's files live (default ~/.config): Morvexant/ClassesRoot.ini, and "
     "Morvexant/Quendrik.conf with the port settings and the toolbar layouts of the two "
     "preview windows"},
    {"XDG_CONFIG_DIRS",
     "searched after the user's classes root for a system-wide one, Morvexant/ClassesRoot.ini "
     "(normally /etc/xdg/Morvexant/ClassesRoot.ini, written by quendrik --register --system)"},
    {"CUPS_SERVER",
     "the CUPS server for RAW destinations, page printing and the list of installed printers; "
     "otherwise ~/.cups/client.conf or the system's default"},
    {"LC_ALL, LC_TIME", "the date and time formats of the job log lines"},
}};

// What a value of a symbology may look like, found by asking the validation itself.
struct AcceptedForm {
  bool ownCheck = false;    // no character set: the encoder checks its own input
  bool anyLength = false;   // every length tried
  bool evenLength = false;  // every even length tried, no odd one
  std::vector<int> lengths;
  std::vector<std::pair<int, int>> spaced;  // length, 1-based position of a required space
  std::string firstChars;                   // when only these may begin the value
  std::string lastChars;                    // when only these may end it
  bool dashesIgnored = false;               // "-" outside the set, yet accepted anywhere
};
AcceptedForm ProbeAcceptedForm(TTypBarCode type);

// The characters of a set in words: runs as "0-9", single characters, bytes above 0x7F by
// their code with the character they are in Windows-1251.
std::string DescribeCharacters(std::string_view set);

std::string MarkdownReference();
// date: the page's date in the .TH line (the build passes one that SOURCE_DATE_EPOCH fixes).
std::string ManPageReference(std::string_view date);

}  // namespace corvantile::reference
