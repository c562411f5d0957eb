// Where a thermal job goes, as the printer sees it: it names the kind of destination and the
// destination, and hands the bytes to the sink it is given. Which port, spooler or file that
// means is the business of the sinks behind the interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "core/Files.h"

namespace corvantile {

// The destination keywords, compared trimmed and with ASCII letters upper-cased.
enum class Destination { Port, Raw, FileAppend, FileRewrite, Unknown };
Destination SelectDestination(std::string_view destinationType);

// One job's way out.
class OutputSink {
 public:
  using Announce = std::function<void(std::string_view destinationPart)>;

  virtual ~OutputSink() = default;
  // Sends the job: its header, its block as many times as it repeats, its trailer, written one
  // after the other, so that the copies of a label never stand in memory together. Once the
  // destination is open (and before anything is written to it) the sink calls announce with the
  // job log's destination part (", destination : ..."). True when everything arrived; otherwise
  // the failure is recorded in the error state.
  virtual bool Send(const RepeatedBytes& job, const Announce& announce) = 0;
  // A job of one piece.
  bool Send(std::string_view bytes, const Announce& announce) {
    return Send(RepeatedBytes::Whole(bytes), announce);
  }
};

class OutputSinks {
 public:
  virtual ~OutputSinks() = default;
  // The sink for a known destination kind (never Unknown): the port name, the printer name or
  // the file name (Windows-1251) as the printer settled it. Failures are recorded in errors.
  virtual std::unique_ptr<OutputSink> Open(Destination kind, const std::string& name,
                                           TErrorInfo& errors) = 0;
};

}  // namespace corvantile
