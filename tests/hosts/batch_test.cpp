// quendrik's batches and its reports of the failures calls record: the table a batch reads, the
// check before anything runs, the reports, the progress line and files that a killed batch leaves
// whole.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "core/Codec.h"
#include "quendrik/Records.h"
#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using host::ReadRecords;
using host::RecordError;
using host::RecordFormat;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunCapture;
using testing::TempDir;

// Puts the header first and the data rows after it, the layout of TableCase::rows, so that one
// comparison covers the names, the fields and the number of rows.
std::vector<std::vector<std::string>> Utf8Rows(const host::RecordTable& table) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header;
  for (const auto& name : table.header)
    header.push_back(Utf16ToUtf8(name));
  rows.push_back(header);
  for (const auto& row : table.rows) {
    std::vector<std::string> fields;
    for (const auto& field : row)
      fields.push_back(Utf16ToUtf8(field));
    rows.push_back(fields);
  }
  return rows;
}

// --- the table ------------------------------------------------------------------------------

struct TableCase {
  const char* name;
  RecordFormat format;
  std::string bytes;
  std::vector<std::vector<std::string>> rows;  // header first; empty when it is refused
  size_t errorLine = 0;
  // A part of the message; the test searches for it and does not compare the whole text.
  const char* error = "";
};

TEST(BatchRecords, FormsOfTheTable) {
  using V = std::vector<std::vector<std::string>>;
  // The byte-order mark case relies on the n of "name" not being a hex digit: \xBF takes in every
  // hex digit that follows, so a name starting with a to f would have to go into a string literal
  // of its own.
  const TableCase cases[] = {
      {"plain", RecordFormat::Csv, "a,b\n1,2\n3,4\n", V{{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"no final line break", RecordFormat::Csv, "a,b\n1,2", V{{"a", "b"}, {"1", "2"}}},
      {"CRLF", RecordFormat::Csv, "a,b\r\n1,2\r\n", V{{"a", "b"}, {"1", "2"}}},
      {"byte-order mark", RecordFormat::Csv, "\xEF\xBB\xBFname\nx\n", V{{"name"}, {"x"}}},
      {"quoted commas and quotes", RecordFormat::Csv, "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n",
       V{{"a", "b"}, {"x, y", "say \"hi\""}}},
      {"line breaks inside quotes", RecordFormat::Csv, "a,b\n\"one\ntwo\",\"3\r\n4\"\n",
       V{{"a", "b"}, {"one\ntwo", "3\r\n4"}}},
      {"empty fields", RecordFormat::Csv, "a,b,c\n,,\n\"\",x,\n",
       V{{"a", "b", "c"}, {"", "", ""}, {"", "x", ""}}},
      {"blank lines are no records", RecordFormat::Csv, "a\n\nx\n\n", V{{"a"}, {"x"}}},
      {"UTF-8", RecordFormat::Csv, "город\nМурманск\n", V{{"город"}, {"Мурманск"}}},
      {"a quote inside an unquoted field", RecordFormat::Csv, "a\n5\" disk\n",
       V{{"a"}, {"5\" disk"}}},
      {"tab-separated", RecordFormat::Tsv, "a\tb\r\nx, y\t\"q\"\n",
       V{{"a", "b"}, {"x, y", "\"q\""}}},
      {"ragged row", RecordFormat::Csv, "a,b\n1,2\n3\n", {}, 3, "record 2 has 1 fields"},
      {"a row too long", RecordFormat::Csv, "a\n1,2\n", {}, 2, "record 1 has 2 fields"},
      {"ragged row after a quoted line break",
       RecordFormat::Csv,
       "a,b\n\"1\n2\",3\n4\n",
       {},
       4,
       "record 2 has 1 fields"},
      {"duplicate name", RecordFormat::Csv, "a,b,a\n1,2,3\n", {}, 1, "names the field \"a\" twice"},
      {"empty name",
       RecordFormat::Csv,
       "a,,c\n1,2,3\n",
       {},
       1,
       "field 2 of the header has no name"},
      {"unterminated quote", RecordFormat::Csv, "a\n\"open\nrest\n", {}, 2, "no closing quote"},
      {"text after a closing quote",
       RecordFormat::Csv,
       "a\n\"x\"y\n",
       {},
       2,
       "text after the closing quote"},
      {"no header", RecordFormat::Csv, "\n\n", {}, 1, "no header row"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled rows mean that the input must be read. A table that is read has at least its header
    // here, so empty rows are free to mark the refused inputs.
    if (!c.rows.empty()) {
      EXPECT_EQ(Utf8Rows(ReadRecords(c.bytes, c.format)), c.rows);
      continue;
    }
    try {
      ReadRecords(c.bytes, c.format);
      // Records the failure without throwing, so the cases after this one still run.
      ADD_FAILURE() << "read without an error";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.line(), c.errorLine);
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // The extension counts in any case, but it has to be an extension: "tsv" without a dot is a
  // plain name and falls back to CSV.
  EXPECT_EQ(host::RecordFormatForName("x/DATA.TSV"), RecordFormat::Tsv);
  EXPECT_EQ(host::RecordFormatForName("tsv"), RecordFormat::Csv);
}

// --- quendrik --data and --errors ---------------------------------------------------------

class BatchTest : public testing::ServerTest {
 protected:
  ProcessResult Quendrik(std::vector<std::string> args) {
    // The program and the library under test go in front, so a test passes only the options it is
    // about. The vector is taken by value, and the insertion leaves the caller's list alone.
    args.insert(args.begin(), {QUENDRIK_PATH, "--library", CORVANTILE_LIBRARY_PATH});
    return RunCapture(args);
  }
  ProcessResult Batch(const std::string& csv, const std::string& script,
                      std::vector<std::string> extra = {}) {
    // The command becomes --data data.csv, then the extra options, then the script. The file names
    // are fixed, so a second call in one test uses the same two paths again.
    std::vector<std::string> args = {"--data", dir_.write("data.csv", csv)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir_.write("s.qs", script));
    return Quendrik(args);
  }
  // What stderr says after the folder's name, line by line.
  std::string Reported(const ProcessResult& r) {
    std::string text = r.err;
    // Each pass erases one occurrence with its slash, so the text shrinks until none is left.
    // "<folder>/s.qs:3: ..." becomes "s.qs:3: ...", which the tests can spell out although the
    // folder's name is not known to them.
    for (size_t at; (at = text.find(dir_.path() + "/")) != std::string::npos;)
      text.erase(at, dir_.path().size() + 1);
    return text;
  }

  // GoogleTest builds a new fixture object for each test, so the tests do not share this folder.
  TempDir dir_;
};

// The script receives each record's fields as they were written, in strings and as numbers.
TEST_F(BatchTest, FieldsReachTheCalls) {
  // Record 1 puts quotes, a comma and a line break into a quoted script string without ending it.
  // In record 2 the value $x stays as it is: $$ gives one dollar sign in the script's own text,
  // but a field's value is not expanded again. Outside quotes ${n} is a number, so Port receives 7
  // and then -2.5.
  const ProcessResult r =
      Batch("text,n\n\"a, \"\"b\"\"\nc\",7\n$x,-2.5\n",
            "LogFile = \"[${text}] $$ ${n}\"\nPrint LogFile\nPort = ${n}\nPrint Port\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A real is rounded half to even on its way into a long: -2.5 stores LPT1 (0 or less).
  EXPECT_EQ(r.out, "[a, \"b\"\nc] $ 7\n7\n[$x] $ -2.5\n1\n");
  EXPECT_EQ(Reported(r), "quendrik: 2 of 2 records printed\n");
}

TEST_F(BatchTest, TheScriptIsCheckedBeforeAnythingRuns) {
  const std::string out = dir_.file("never.bmp");
  const ProcessResult r =
      Batch("name,qty\nx,1\n",
            "BeginLabel 58, 40\n"
            "SaveLabelToFile \"" +
                out +
                "\"\n"
                "DrawText 1, 1, 50, 10, \"${nmae}\", \"Liberation Sans\", 10, \"\", "
                "204, 0, 1, 1, 0, 0\n"
                "EZPrintLabel ${qty, \"FILE_REWRITE\", \"x\"\n"
                "DrawCircle 1, 2, 3\n"
                "Print ${qty}\n");
  // A script or a table that is refused gives 2; calls that fail while the batch runs give 1, as
  // the tests below expect.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(out));  // nothing ran, not even the lines before
  const std::string reported = Reported(r);
  EXPECT_NE(reported.find("s.qs:3: unknown field \"nmae\" (the data has \"name\", \"qty\")"),
            std::string::npos)
      << reported;
  // The message quotes only the beginning of the text after the open brace, cut off with dots.
  EXPECT_NE(reported.find("s.qs:4: syntax error: the field '${qty, \"FILE_REWRITE...' has no "
                          "closing brace"),
            std::string::npos)
      << reported;
  EXPECT_NE(reported.find("s.qs:5: DrawCircle: "), std::string::npos) << reported;
  EXPECT_NE(reported.find("s.qs:6: syntax error: expected a member name after Print"),
            std::string::npos)
      << reported;

  const ProcessResult bad = Batch("a,b\n1\n", "Print Width\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(Reported(bad).find("data.csv:2: record 1 has 1 fields, the header 2"),
            std::string::npos)
      << bad.err;
}

// Five calls as a new user writes them, each recording a failure: without --errors the run
// says nothing and succeeds, as it always did; with it, each is reported with its line.
TEST_F(BatchTest, ErrorsReportsEveryCallThatRecordedAFailure) {
  // The variables are set in the test's own process for quendrik to inherit. The folder
  // no-such-device is not created, so opening the port fails whatever devices the machine has.
  setenv("QUENDRIK_PORT_LPT9", dir_.file("no-such-device/lp0").c_str(), 1);
  // Points CUPS at a socket that does not exist, which keeps the result independent of a print
  // server running on the machine.
  setenv("CUPS_SERVER", dir_.file("no-cupsd.sock").c_str(), 1);
  // This folder is not created either, so the two files to write and the image to read under it
  // all fail.
  const std::string missing = dir_.file("missing");
  const std::string script =
      "BeginLabel 58, 40\n"
      "EZPrintLabel 1, \"PORT\", \"9\"\n"
      "EZPrintLabel 1, \"RAW\", \"no-such-queue\"\n"
      "EZPrintLabel 1, \"FILE_REWRITE\", \"" +
      missing +
      "/a.prn\"\n"
      "DrawImage \"" +
      missing +
      "/logo.bmp\", 1, 1, 20, 20, 0\n"
      "SaveLabelToFile \"" +
      missing +
      "/a.bmp\"\n"
      "EZPrintLabel 1, \"PORT\", \"9\"\n"
      "Print ErrorType\n";
  const std::string path = dir_.write("s.qs", script);
  // The same script without the option must succeed with nothing on stderr, although its calls
  // fail in the same way.
  const ProcessResult quiet = Quendrik({path});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  const ProcessResult r = Quendrik({"--errors", path});
  // Unset before the first ASSERT, which could leave the test early and let programs started by
  // later tests inherit the values.
  unsetenv("QUENDRIK_PORT_LPT9");
  unsetenv("CUPS_SERVER");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1\n");  // the error state is the script's as before
  std::vector<std::string> lines;
  std::istringstream in(Reported(r));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // This has to be an ASSERT: the loop below indexes expected, which has six entries, by the
  // number of lines found.
  ASSERT_EQ(lines.size(), 6u) << r.err;
  const char* expected[] = {"s.qs:2: не удалось открыть порт LPT9",
                            "s.qs:3: не удалось получить доступ к принтеру NO-SUCH-QUEUE",
                            "s.qs:4: ", "s.qs:5: ", "s.qs:6: ошибка сохранения этикетки в файл",
                            // the same failure again is a failure of its own
                            "s.qs:7: не удалось открыть порт LPT9"};
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  // A position such as "s.qs:4: " is 8 characters long, so a line with nothing after it fails this
  // check.
  for (const std::string& line : lines)
    EXPECT_GT(line.size(), 10u) << "a report without the description: " << line;
}

TEST_F(BatchTest, AFailedRecordDoesNotEndTheBatch) {
  // Records 1 and 4 are good. Record 2 names a folder that does not exist, so both of its files
  // fail; the copies of record 3 are not a number.
  const std::string csv = "file,copies\nok1,1\nmissing/x,1\nok3,two\nok4,1\n";
  const std::string script =
      "BeginLabel 30, 20\n"
      "EZPrintLabel ${copies}, \"FILE_REWRITE\", \"" +
      dir_.path() +
      "/${file}.prn\"\n"
      "SaveLabelAs \"" +
      dir_.path() + "/${file}.pcx\", \"PCX\"\n";
  const ProcessResult r = Batch(csv, script);
  EXPECT_EQ(r.status, 1);
  const std::string reported = Reported(r);
  EXPECT_NE(reported.find("s.qs:2: record 2: "), std::string::npos) << reported;
  EXPECT_NE(reported.find("s.qs:3: record 2: ошибка сохранения этикетки в файл"), std::string::npos)
      << reported;
  // A field that cannot be turned into a number is found only when its record runs, so the batch
  // has already started and the status is 1, not 2.
  EXPECT_NE(reported.find("s.qs:2: record 3: the field \"copies\" is not a number: \"two\""),
            std::string::npos)
      << reported;
  EXPECT_NE(reported.find("quendrik: 2 of 4 records printed; failed: records 2, 3"),
            std::string::npos)
      << reported;
  for (const char* name : {"ok1", "ok4"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_.file(std::string(name) + ".prn"))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir_.file(std::string(name) + ".pcx"))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ok3.prn")));  // its record ended there

  // The first run left this file behind. Without removing it, the last check could not tell
  // whether the stopped batch had reached record 4.
  std::filesystem::remove(dir_.file("ok4.prn"));
  // Only record 1 succeeds before the stop, so the summary counts 1 of 4 and names record 2 both
  // as the failed one and as the one it stopped after.
  const ProcessResult stop = Batch(csv, script, {"--stop-on-error"});
  EXPECT_EQ(stop.status, 1);
  EXPECT_NE(Reported(stop).find("quendrik: 1 of 4 records printed; failed: record 2; stopped "
                                "after record 2"),
            std::string::npos)
      << stop.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ok4.prn")));
}

// The progress line is drawn on a terminal only, in place, and ends taken away.
TEST_F(BatchTest, ProgressOnATerminalOnly) {
  std::string csv = "n\n";
  for (int i = 0; i < 40; ++i)
    csv += std::to_string(i) + "\n";
  // Each record takes a little while, so the line is drawn more than once.
  const std::string script =
      "BeginLabel 100, 150\nDrawEllipse 1, 1, 99, 149, ${n}\n"
      "SaveLabelAs \"" +
      dir_.path() + "/p.bmp\", \"BMP\"\n";
  const std::string data = dir_.write("data.csv", csv), path = dir_.write("s.qs", script);

  // Here stderr is captured and is no terminal, so the exact comparison allows the summary and not
  // a single drawing of the progress line.
  const ProcessResult piped = Quendrik({"--data", data, path});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "quendrik: 40 of 40 records printed\n");

  int master = -1;
  // forkpty makes a new pseudo-terminal the child's stdin, stdout and stderr, so quendrik finds
  // itself on a terminal; what it writes to either stream is read from master.
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(QUENDRIK_PATH, QUENDRIK_PATH, "--library", CORVANTILE_LIBRARY_PATH, "--data",
          data.c_str(), path.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit ends the copied test process at once, without running
    // the exit handlers it took over from its parent.
    _exit(127);
  }
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buffer[4096];
  // The output is read to its end before waitpid: a child that fills the terminal's buffer would
  // block in its write and never exit.
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child closed the terminal
    seen.append(buffer, static_cast<size_t>(got));
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed at the deadline ended by a signal and has no exit status, so the test stops
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  EXPECT_NE(seen.find("\rrecords 40 of 40 (100 %)"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
  // The carriage return and ESC [K go back to the first column and erase the line, so no rest of
  // the longer progress text stays behind the summary.
  EXPECT_NE(seen.find("\r\033[Kquendrik: 40 of 40 records printed"), std::string::npos) << seen;

  // The option takes away the summary as well, not just the progress.
  const ProcessResult quiet = Quendrik({"--data", data, "--quiet", path});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// A batch killed at any moment leaves each of its files with the old content or the whole new
// one: the contents are written beside the targets, synced together and only then renamed.
TEST_F(BatchTest, AKilledBatchLeavesNoPartOfAFile) {
  constexpr int kFiles = 300;
  // Each record has a text of its own, LABEL-100000 to LABEL-100299, so the barcodes differ from
  // file to file and a file holding another record's label would be noticed.
  std::string csv = "n,value\n";
  for (int i = 0; i < kFiles; ++i)
    csv += std::to_string(i) + ",LABEL-" + std::to_string(100000 + i) + "\n";
  const std::string data = dir_.write("data.csv", csv);
  std::filesystem::create_directories(dir_.file("new"));
  std::filesystem::create_directories(dir_.file("out"));
  // The folder's name is also the script's name, and the two scripts differ in nothing else. That
  // is why the files in new/ can serve as the exact bytes expected in out/.
  auto script = [&](const std::string& folder) {
    return dir_.write(folder + ".qs",
                      "BeginLabel 40, 20\n"
                      "DrawBarcode 2, 2, 38, 18, 0, 8, \"${value}\", 0, 1, "
                      "\"Liberation Sans\", 8, \"\", 204\n"
                      "SaveLabelAs \"" +
                          dir_.file(folder) + "/${n}.pcx\", \"PCX\"\n");
  };
  const std::string reference = script("new"), killed = script("out");
  // The new contents, from a batch that ran to its end.
  const auto started = std::chrono::steady_clock::now();
  // Both the contents and the time of this run are used below, so the test cannot go on without
  // it.
  ASSERT_EQ(Quendrik({"--data", data, reference}).status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  std::vector<std::string> fresh;
  for (int i = 0; i < kFiles; ++i)
    fresh.push_back(ReadFile(dir_.file("new/" + std::to_string(i) + ".pcx")));

  // The seed is fixed, but the moments of the kills still differ between runs, because the draws
  // are scaled by the time just measured.
  std::mt19937 random(20261231);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  // Counted in files over all rounds. If each kill fell before the renames, or each after them,
  // the content checks would pass without having tested anything, so both counts must end above
  // zero.
  int renamed = 0, kept = 0;
  // Eight kills at random moments; then, while an outcome has not been seen (a loaded machine
  // may run the killed batches slower or faster than the reference), up to sixteen more, early
  // or late as the missing outcome needs.
  for (int round = 0; round < 24 && (round < 8 || renamed == 0 || kept == 0); ++round) {
    SCOPED_TRACE(round);
    // With a span of 1000000 microseconds the first eight waits lie between 250000 and 1250000. If
    // no old file was seen, the kills came too late and the waits shrink: 250000 in round 8,
    // 166666 in round 9. Otherwise no new file was seen, and they grow to two, three and then at
    // most four times the span.
    const long long wait =
        round < 8   ? std::uniform_int_distribution<long long>(span / 4, span * 5 / 4)(random)
        : kept == 0 ? span / (2 * (round - 6))
                    : span * std::min(round - 6, 4);
    // An earlier round may have replaced some of the files, so every round starts again from old
    // contents, a different one for each file.
    for (int i = 0; i < kFiles; ++i)
      dir_.write("out/" + std::to_string(i) + ".pcx", "old " + std::to_string(i));
    // Forked here and not run through RunCapture, because the test needs the process id to kill it
    // midway.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(QUENDRIK_PATH, QUENDRIK_PATH, "--library", CORVANTILE_LIBRARY_PATH, "--quiet", "--data",
            data.c_str(), killed.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    // SIGKILL cannot be caught, so quendrik has no chance to tidy up. A child that has already
    // finished stays a zombie until waitpid, so its id cannot belong to another process yet.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone before the files are read and before the next round
    // writes them again.
    waitpid(child, &status, 0);
    for (int i = 0; i < kFiles; ++i) {
      const std::string content = ReadFile(dir_.file("out/" + std::to_string(i) + ".pcx"));
      if (content == fresh[i]) {
        ++renamed;
      } else {
        // A file that is not the whole new one must be exactly the old one; anything else, an
        // empty file included, ends the test.
        ASSERT_EQ(content, "old " + std::to_string(i)) << "file " << i << " holds a part";
        ++kept;
      }
    }
  }
  // The kills fell before, inside and after the renames: both outcomes were seen.
  EXPECT_GT(renamed, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(BatchTest, OptionsThatDoNotGoTogether) {
  const std::string s = dir_.write("s.qs", "Print Width\n");
  const std::string d = dir_.write("d.csv", "a\n1\n");
  // The first list spells out its type so that the loop can deduce its element type; the other
  // lists are then converted to it. Among them are batch options without --data, two scripts and
  // an option the program does not know.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--stop-on-error", s},
                                               {"--quiet", s},
                                               {"--data", d, s, s},
                                               {"--data", d, "--keep-going", s},
                                               {"--errors", "--typelib"}}) {
    const ProcessResult r = Quendrik(args);
    EXPECT_EQ(r.status, 2) << args.front() << ": " << r.err;
  }
}

}  // namespace
}  // namespace corvantile
