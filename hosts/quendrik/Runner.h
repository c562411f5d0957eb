// Runs call scripts against one object, every statement a call by name through the client helper:
// a script once, or once for every record of a table (a batch).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "corvantile/Client.h"
#include "quendrik/Records.h"
#include "quendrik/Script.h"

namespace corvantile::host {

struct RunOptions {
  bool keepGoing = false;  // report a failed statement and go on with the next
  // Read ErrorType after every call and report each call that recorded a failure; the run then
  // fails, but goes on.
  bool reportErrors = false;
};

struct BatchOptions {
  bool stopOnError = false;  // end the batch with the first record that failed
  bool progress = false;     // draw a progress line on the error stream (a terminal)
};

// What a batch did.
struct BatchResult {
  size_t records = 0;          // records the batch ran
  std::vector<size_t> failed;  // the records (from 1) in which a call failed
  bool stopped = false;        // ended early by stopOnError
};

// Whether a member clears the error state as its first step; nothing when the server cannot
// tell.
using ClearsFirstRule = std::function<std::optional<bool>(const std::string& member)>;

// The progress of a batch on a terminal: records done of all, the rate and the time left,
// redrawn in place at most four times a second.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, size_t total, bool enabled);
  void Update(size_t done);
  // Takes the line away (before a report, and at the end).
  void Clear();

 private:
  std::ostream& err_;
  size_t total_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
};

// A script checked for a batch: every line parsed, every member and field known.
struct CheckedScript {
  struct Line {
    size_t number;  // from 1
    Statement statement;
  };
  std::vector<Line> lines;
};

class Runner {
 public:
  Runner(Object& object, std::ostream& out, std::ostream& err, ClearsFirstRule clearsFirst = {});

  // Runs a whole script; false when a statement failed (the first one unless keepGoing), or
  // with reportErrors when a call recorded a failure.
  bool Run(const std::string& scriptName, std::string_view utf8, const RunOptions& options);

  // Checks a script for a batch over a table's fields before anything runs: each problem is
  // reported as SCRIPT:LINE: text; nothing when there was one.
  std::optional<CheckedScript> Check(const std::string& scriptName, std::string_view utf8,
                                     const RecordTable& table);
  // Runs a checked script once for each row, reporting failed calls with their record.
  BatchResult RunBatch(const std::string& scriptName, const CheckedScript& script,
                       const RecordTable& table, const BatchOptions& options);

  // Runs one statement; an empty string on success, the failure's description otherwise.
  std::string Execute(const Statement& statement);

 private:
  // The failure the call just made recorded in the object's error state, if any.
  std::optional<std::string> RecordedFailure(const std::u16string& member);
  // Reports a failure at a line of the script, taking the progress line away first.
  void Report(const std::string& where, const std::string& failure);

  Object& object_;
  std::ostream& out_;
  std::ostream& err_;
  ClearsFirstRule clearsFirst_;
  ProgressLine* progress_ = nullptr;
  // The error state after the last call: ErrorType and ErrorDescription.
  int32_t lastType_ = 0;
  std::string lastDescription_;
};

}  // namespace corvantile::host
