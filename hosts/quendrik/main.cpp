// quendrik: runs call scripts against a LabelImage object, created by its ProgID through the
// classes root or from a library named on the command line; registers and unregisters the server.
#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "client/AutomationClient.h"
#include "quendrik/Runner.h"

namespace {

using corvantile::host::ServerLibrary;

// Exit statuses.
constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// What one run does; exactly one is asked for. In this order the help and the messages name them.
enum class Action { Help, Version, Register, Unregister, TypeLib, Run };

// One table gives the parser its options and the help its lines.
struct OptionEntry {
  QStringList names;
  const char* valueName;  // nullptr for a switch
  const char* description;
};

const OptionEntry kOptions[] = {
    {{"h", "help"}, nullptr, "show this help and exit"},
    {{"version"},
     nullptr,
     "show the name and version of the server library and the licence, and exit"},
    {{"library"},
     "PATH",
     "use the server library at PATH instead of the registered one (for --register and "
     "--unregister: instead of the one installed with quendrik)"},
    {{"register"}, nullptr, "register the server in the user's classes root"},
    {{"unregister"}, nullptr, "remove the server's registration from the user's classes root"},
    {{"system"},
     nullptr,
     "with --register or --unregister: use the system-wide classes root instead, "
     "Morvexant/ClassesRoot.ini in the first folder of XDG_CONFIG_DIRS (normally "
     "/etc/xdg/Morvexant/ClassesRoot.ini; the package's maintainer scripts do this as root)"},
    {{"typelib"}, nullptr, "write the type library's description (IDL) to standard output"},
    {{"keep-going"},
     nullptr,
     "report a failed statement and go on with the next one (the exit status stays 1)"},
    {{"data"},
     "FILE",
     "run the one SCRIPT once for every record of FILE, a table with a header row: CSV, or "
     "tab-separated values when the name ends in .tsv. In the script's strings ${NAME} stands "
     "for the record's field NAME and $$ for a dollar sign; an argument written ${NAME} takes "
     "the field as a number. The script and the header are checked before anything runs. Turns "
     "--errors on; a record that fails does not end the batch"},
    {{"errors"},
     nullptr,
     "read ErrorType after every call and report each call that recorded a failure as "
     "SCRIPT:LINE: [record N: ]ErrorDescription; the run goes on and exits 1"},
    {{"stop-on-error"}, nullptr, "with --data: end the batch with the first record that fails"},
    {{"quiet"}, nullptr, "with --data: no progress line and no summary when every record printed"},
    {{"no-wait"},
     nullptr,
     "end when the scripts are done, even while a page preview window they opened is still "
     "open"},
};

struct NameAndText {
  const char* name;
  const char* text;
};

const NameAndText kExitStatus[] = {
    {"0", "the scripts ran without a failed statement, or the action succeeded"},
    {"1",
     "a statement failed, a call recorded a failure (with --errors or --data), a record failed, "
     "a script or the data could not be read, the files of a batch could not be made durable, "
     "the server library could not be loaded or is not registered, or the classes root could "
     "not be read or written (nothing is written then)"},
    {"2",
     "the command line is wrong: an unknown option, a missing value, two actions at once, an "
     "option that does not go with the action, or nothing to do; or, with --data, the data is "
     "not a table or the script does not fit it (a syntax error, an unknown member or field), "
     "found before anything ran"},
};

const NameAndText kEnvironment[] = {
    {"QUENDRIK_REGISTRY",
     "the user's classes-root file, read first and written by --register "
     "(default ~/.config/Morvexant/ClassesRoot.ini); registering keeps its comments and the lines "
     "it does not understand, and a classes-root file that is not a regular file is refused"},
    {"XDG_CONFIG_DIRS",
     "folders whose Morvexant/ClassesRoot.ini are read after the user's, in order; --system "
     "writes the one in the first folder (default /etc/xdg)"},
    {"QUENDRIK_PORT_<NAME>",
     "the device behind the port name NAME (LPT1, ...): a device path such as /dev/usb/lp0, or "
     "socket://HOST[:PORT] for a network printer taking raw jobs (HOST an IPv4 address, an IPv6 "
     "address in brackets or a host name; port 9100 when left out). Without it, the key "
     "Ports/<NAME> of ~/.config/Morvexant/Quendrik.conf, else /dev/usb/lp(n-1) or /dev/lp(n-1) "
     "for LPTn"},
    {"QUENDRIK_UI",
     "headless: never show a window, even with a display (without a display none is shown; "
     "message boxes go to standard error)"},
    {"CUPS_SERVER", "the print server whose queues the RAW destinations and page printing use"},
};

const NameAndText kFiles[] = {
    {"~/.config/Morvexant/ClassesRoot.ini", "the user's classes root"},
    {"/etc/xdg/Morvexant/ClassesRoot.ini",
     "the system-wide classes root (quendrik --register --system)"},
    {"~/.config/Morvexant/Quendrik.conf", "port devices (group Ports) and window layouts"},
};

// "  NAME  text" with the text from column 24 and wrapped at 79 columns, as help2man reads it.
void WriteItem(std::ostream& out, const std::string& name, std::string_view text) {
  constexpr size_t kColumn = 24, kWidth = 79;
  std::string line = "  " + name;
  line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ')
                                     : "\n" + std::string(kColumn, ' ');
  size_t used = kColumn;
  while (!text.empty()) {
    size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    if (used > kColumn && used + 1 + word.size() > kWidth) {
      out << line << "\n";
      line = std::string(kColumn, ' ');
      used = kColumn;
    } else if (used > kColumn) {
      line += ' ';
      ++used;
    }
    line += word;
    used += word.size();
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  out << line << "\n";
}

std::string OptionLabel(const OptionEntry& option) {
  std::string label;
  for (const QString& name : option.names) {
    if (!label.empty()) label += ", ";
    label += (name.size() == 1 ? "-" : "--") + name.toStdString();
  }
  if (option.names.front().size() > 1) label = "    " + label;  // long options line up
  if (option.valueName != nullptr) label += std::string("=") + option.valueName;
  return label;
}

void WriteHelp(std::ostream& out) {
  out << "Usage: quendrik [OPTION]... SCRIPT...\n"
         "  or:  quendrik [OPTION]... --data FILE SCRIPT\n"
         "  or:  quendrik [--library PATH] --register [--system]\n"
         "  or:  quendrik [--library PATH] --unregister [--system]\n"
         "  or:  quendrik [--library PATH] --typelib\n"
         "  or:  quendrik [--library PATH] --version\n"
         "  or:  quendrik --help\n"
         "Run call scripts against a label object of the Corvantile automation server, or\n"
         "register the server.\n"
         "\n"
         "Each SCRIPT is a file of statements, one a line (\"-\" reads standard input), run\n"
         "against a new LabelImage object created by the ProgID Corvantile.LabelImage\n"
         "through the classes root, or from the library --library names. A statement is\n"
         "a method call (Member arg, arg, ... with the arguments also in parentheses), a\n"
         "property put (Member = value) or Print Member[(args)], which writes the value to\n"
         "standard output. Values are \"strings\" (\"\" for a quote), integers, reals, True,\n"
         "False, Null and Empty; ' or # begins a comment. A failed statement is reported\n"
         "as SCRIPT:LINE: Member: description on standard error and ends the run. While a\n"
         "page preview window a script opened is open, quendrik keeps it working. A long\n"
         "option may be shortened to any prefix that names only it (--vers).\n"
         "\n"
         "With --data, the script runs once for each record of the table, on one object.\n"
         "Each failed call is reported with its record and the batch goes on; at the end\n"
         "a summary tells how many records printed and which failed. On a terminal a\n"
         "progress line shows the records done, the rate and the time left. The batch's\n"
         "files are written beside their targets, made durable together and only then put\n"
         "in place: a batch that is stopped leaves each file its old or its new content.\n"
         "\n"
         "Options:\n";
  for (const OptionEntry& option : kOptions)
    WriteItem(out, OptionLabel(option), option.description);
  out << "\nExit status:\n";
  for (const auto& [name, text] : kExitStatus)
    WriteItem(out, name, text);
  out << "\nEnvironment:\n";
  for (const auto& [name, text] : kEnvironment)
    WriteItem(out, name, text);
  out << "\nFiles:\n";
  for (const auto& [name, text] : kFiles)
    WriteItem(out, name, text);
  out << "\nExamples:\n"
         "  $ quendrik --register\n"
         "  $ quendrik --data orders.csv shipping-label.qs\n"
         "  $ printf 'BeginLabel 58, 40\\nPrint Width\\n' | quendrik -\n"
         "  $ QUENDRIK_PORT_LPT1=socket://192.168.1.20 quendrik label.qs\n";
}

int UsageError(const std::string& message) {
  std::cerr << "quendrik: " << message << "\nTry 'quendrik --help' for more information.\n";
  return kUsageError;
}

// Long options may be shortened to any prefix that names one option, as GNU programs allow:
// each such argument is written out in full before the parser sees it. An ambiguous prefix is a
// usage error; an unknown one is left for the parser to report.
bool ExpandAbbreviations(QStringList& arguments, std::string& error) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString argument = arguments[i];
    if (argument == "--") break;  // the rest are scripts
    if (!argument.startsWith("--") || argument.size() == 2) continue;
    const qsizetype equals = argument.indexOf('=');
    const QString given = argument.mid(2, equals < 0 ? -1 : equals - 2);
    const OptionEntry* exact = nullptr;
    std::vector<const OptionEntry*> prefixed;
    for (const OptionEntry& option : kOptions) {
      const QString& name = option.names.back();  // the long name
      if (name == given) exact = &option;
      if (name.size() > 1 && name.startsWith(given)) prefixed.push_back(&option);
    }
    if (exact == nullptr && prefixed.size() > 1) {
      error = "option '--" + given.toStdString() + "' is ambiguous; possibilities:";
      for (const OptionEntry* option : prefixed)
        error += " '--" + option->names.back().toStdString() + "'";
      return false;
    }
    const OptionEntry* chosen = exact != nullptr       ? exact
                                : prefixed.size() == 1 ? prefixed[0]
                                                       : nullptr;
    if (chosen == nullptr) continue;
    arguments[i] = "--" + chosen->names.back() + (equals < 0 ? QString() : argument.mid(equals));
    // The value of an option that takes one may be the next argument, whatever it looks like.
    if (chosen->valueName != nullptr && equals < 0) ++i;
  }
  return true;
}

// Closes a file descriptor on every way out.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& name) : fd_(open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ScriptFile() {
    if (fd_ >= 0) close(fd_);
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The script's text, or the system's reason it cannot be read.
std::optional<std::string> ReadScript(const std::string& name, std::string& reason) {
  std::ostringstream buffer;
  if (name == "-") {
    buffer << std::cin.rdbuf();
    return buffer.str();
  }
  ScriptFile file(name);
  if (file.fd() < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(file.fd(), chunk, sizeof chunk);
    if (got == 0) return text;
    if (got > 0) {
      text.append(chunk, static_cast<size_t>(got));
    } else if (errno != EINTR) {  // a folder, for one
      reason = std::strerror(errno);
      return std::nullopt;
    }
  }
}

// Why the server's registration failed, as it said; a server that did not say could not write
// the file.
std::string RegistrationFailure(const ServerLibrary& server) {
  const std::string reason = corvantile::host::PublishedErrorText(server);
  return reason.empty() ? "cannot write " + corvantile::host::ClassesRootFile() : reason;
}

// A new object of the server; nothing, with the reason on standard error, when there is none.
std::optional<corvantile::host::Object> NewObject(
    const std::shared_ptr<const ServerLibrary>& server) {
  try {
    return corvantile::host::Object::CreateFrom(server);
  } catch (const corvantile::host::Error& e) {
    std::cerr << "quendrik: " << e.description() << "\n";
    return std::nullopt;
  }
}

// The server's rule for which members clear the error state first, when it can tell.
corvantile::host::ClearsFirstRule ClearingRule(const std::shared_ptr<const ServerLibrary>& server) {
  return [server](const std::string& member) { return server->ClearsErrorsFirst(member); };
}

// The record numbers of a summary, the first few of many.
std::string RecordList(const std::vector<size_t>& records) {
  constexpr size_t kShown = 20;
  std::string list;
  for (size_t i = 0; i < records.size() && i < kShown; ++i)
    list += (i ? ", " : "") + std::to_string(records[i]);
  if (records.size() > kShown) list += " and " + std::to_string(records.size() - kShown) + " more";
  return list;
}

struct BatchRun {
  std::string dataFile;
  bool stopOnError = false;
  bool quiet = false;
};

int RunBatch(const std::shared_ptr<const ServerLibrary>& server, const std::string& scriptName,
             const BatchRun& batch, bool wait) {
  std::string reason;
  const std::optional<std::string> text = ReadScript(scriptName, reason);
  if (!text) {
    std::cerr << "quendrik: cannot read " << scriptName << ": " << reason << "\n";
    return kFailed;
  }
  const std::optional<std::string> data = ReadScript(batch.dataFile, reason);
  if (!data) {
    std::cerr << "quendrik: cannot read " << batch.dataFile << ": " << reason << "\n";
    return kFailed;
  }
  corvantile::host::RecordTable table;
  try {
    table =
        corvantile::host::ReadRecords(*data, corvantile::host::RecordFormatForName(batch.dataFile));
  } catch (const corvantile::host::RecordError& e) {
    std::cerr << batch.dataFile << ":" << e.line() << ": " << e.what() << "\n";
    return kUsageError;
  }
  std::optional<corvantile::host::Object> object = NewObject(server);
  if (!object) return kFailed;
  corvantile::host::Runner runner(*object, std::cout, std::cerr, ClearingRule(server));
  const std::optional<corvantile::host::CheckedScript> script =
      runner.Check(scriptName, *text, table);
  if (!script) return kUsageError;

  // One sync for the batch's files instead of one a file.
  std::string error;
  const bool batched = server->BeginFileBatch();
  const corvantile::host::BatchResult result = runner.RunBatch(
      scriptName, *script, table,
      {.stopOnError = batch.stopOnError, .progress = !batch.quiet && isatty(STDERR_FILENO) == 1});
  std::cout.flush();
  bool durable = true;
  if (batched && !server->CommitFileBatch(error)) {
    std::cerr << "quendrik: the batch's files could not be saved: " << error << "\n";
    durable = false;
  }
  server->ServiceWindows(wait);
  const size_t printed = result.records - result.failed.size();
  if (!result.failed.empty() || result.stopped || !batch.quiet) {
    std::string summary = "quendrik: " + std::to_string(printed) + " of " +
                          std::to_string(table.rows.size()) + " records printed";
    if (!result.failed.empty())
      summary += "; failed: record" + std::string(result.failed.size() > 1 ? "s " : " ") +
                 RecordList(result.failed);
    if (result.stopped) summary += "; stopped after record " + std::to_string(result.failed.back());
    std::cerr << summary << "\n";
  }
  return result.failed.empty() && durable ? kSucceeded : kFailed;
}

int RunScripts(const std::shared_ptr<const ServerLibrary>& server, const QStringList& scripts,
               bool keepGoing, bool reportErrors, bool wait) {
  bool ok = true;
  for (const QString& script : scripts) {
    const std::string name = script.toLocal8Bit().toStdString();
    std::string reason;
    const std::optional<std::string> text = ReadScript(name, reason);
    if (!text) {
      std::cerr << "quendrik: cannot read " << name << ": " << reason << "\n";
      ok = false;
      if (!keepGoing) break;
      continue;
    }
    std::optional<corvantile::host::Object> object = NewObject(server);
    if (!object) return kFailed;
    corvantile::host::Runner runner(*object, std::cout, std::cerr, ClearingRule(server));
    bool ran = runner.Run(name, *text, {.keepGoing = keepGoing, .reportErrors = reportErrors});
    // A page preview the script opened stays usable until the person closes it.
    server->ServiceWindows(wait);
    if (!ran) {
      ok = false;
      if (!keepGoing) break;
    }
  }
  return ok ? kSucceeded : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  std::string abbreviation;
  if (!ExpandAbbreviations(arguments, abbreviation)) return UsageError(abbreviation);
  // No application object: the library makes its own, for its windows.
  QCommandLineParser parser;
  std::vector<QCommandLineOption> options;
  for (const OptionEntry& entry : kOptions) {
    options.emplace_back(entry.names, entry.description);
    if (entry.valueName != nullptr) options.back().setValueName(entry.valueName);
    parser.addOption(options.back());
  }
  if (!parser.parse(arguments)) return UsageError(parser.errorText().toStdString());
  auto isSet = [&parser](const char* name) { return parser.isSet(name); };
  const QStringList scripts = parser.positionalArguments();

  const std::pair<Action, const char*> kActions[] = {
      {Action::Help, "help"},         {Action::Version, "version"},
      {Action::Register, "register"}, {Action::Unregister, "unregister"},
      {Action::TypeLib, "typelib"},
  };
  std::vector<std::pair<Action, std::string>> asked;  // with the words the messages use
  for (const auto& [action, option] : kActions)
    if (isSet(option)) asked.emplace_back(action, "--" + std::string(option));
  if (!scripts.isEmpty()) asked.emplace_back(Action::Run, "scripts");
  if (asked.empty()) return UsageError("nothing to do");
  if (asked.size() > 1)
    return UsageError(asked[0].second + " and " + asked[1].second + " cannot be used together");
  const Action action = asked.front().first;

  const bool registering = action == Action::Register || action == Action::Unregister;
  if (isSet("library") && action == Action::Help)
    return UsageError("--library does not go with --help");
  if (isSet("library") && parser.value("library").isEmpty())
    return UsageError("--library needs a path");
  if (isSet("system") && !registering)
    return UsageError("--system goes only with --register or --unregister");
  for (const char* option : {"keep-going", "no-wait", "errors", "data"})
    if (isSet(option) && action != Action::Run)
      return UsageError("--" + std::string(option) + " goes only with scripts");
  for (const char* option : {"stop-on-error", "quiet"})
    if (isSet(option) && !isSet("data"))
      return UsageError("--" + std::string(option) + " goes only with --data");
  if (isSet("data") && scripts.size() != 1) return UsageError("--data takes one script");
  if (isSet("data") && isSet("keep-going"))
    return UsageError(
        "--keep-going does not go with --data (a batch goes on after a failed record)");
  if (isSet("data") && parser.value("data").isEmpty()) return UsageError("--data needs a file");

  if (action == Action::Help) {
    WriteHelp(std::cout);
    return kSucceeded;
  }

  std::string library = parser.value("library").toLocal8Bit().toStdString();
  std::string error;
  if (library.empty() && registering) {
    // Registration names the library installed with this program, never an earlier one.
    library = corvantile::host::LibraryBesideProgram();
  } else if (library.empty()) {
    HRESULT code = S_OK;
    auto registered =
        corvantile::host::ResolveProgId(corvantile::host::kLabelImageProgId, error, code);
    if (registered) {
      library = *registered;
    } else if (action != Action::Run) {
      library = corvantile::host::LibraryBesideProgram();
    } else {
      std::cerr << "quendrik: " << error
                << (code == corvantile::host::REGDB_E_READREGDB
                        ? "\n"
                        : "; run quendrik --register or pass --library\n");
      return kFailed;
    }
  }
  std::shared_ptr<const ServerLibrary> server = ServerLibrary::Open(library, error);
  if (!server) {
    std::cerr << "quendrik: " << error << "\n";
    return kFailed;
  }

  switch (action) {
    case Action::Register:
    case Action::Unregister: {
      // The server writes the classes root QUENDRIK_REGISTRY names.
      if (isSet("system"))
        setenv("QUENDRIK_REGISTRY", corvantile::host::SystemClassesRootFile().c_str(), 1);
      HRESULT hr = action == Action::Register ? server->Register() : server->Unregister();
      if (FAILED(hr)) {
        std::cerr << "quendrik: " << asked.front().second << " failed (0x" << std::hex
                  << static_cast<unsigned>(hr) << std::dec << "): " << RegistrationFailure(*server)
                  << "\n";
        return kFailed;
      }
      return kSucceeded;
    }
    case Action::TypeLib:
      std::cout << server->TypeLibraryText();
      return kSucceeded;
    case Action::Version: {
      // The line help2man reads: program (package) version.
      const auto& v = server->Version();
      std::cout << "quendrik (" << v.productName << ") " << v.fileVersion[0] << "."
                << v.fileVersion[1] << "." << v.fileVersion[2] << "." << v.fileVersion[3] << "\n"
                << "Copyright (C) " << QUENDRIK_COPYRIGHT << "\n"
                << "License Apache-2.0: Apache License, Version 2.0 "
                   "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n";
      return kSucceeded;
    }
    case Action::Run:
      if (isSet("data"))
        return RunBatch(server, scripts.front().toLocal8Bit().toStdString(),
                        {.dataFile = parser.value("data").toLocal8Bit().toStdString(),
                         .stopOnError = isSet("stop-on-error"),
                         .quiet = isSet("quiet")},
                        !isSet("no-wait"));
      return RunScripts(server, scripts, isSet("keep-going"), isSet("errors"), !isSet("no-wait"));
    case Action::Help:
      break;
  }
  return kSucceeded;
}
