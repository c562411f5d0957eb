// Runs call scripts against one object, every statement a call by name through the client helper.
#pragma once

#include <ostream>
#include <string>

#include "corvantile/Client.h"
#include "quendrik/Script.h"

namespace corvantile::host {

struct RunOptions {
  bool keepGoing = false;  // report a failed statement and go on with the next
};

class Runner {
 public:
  Runner(Object& object, std::ostream& out, std::ostream& err)
      : object_(object), out_(out), err_(err) {}

  // Runs a whole script; false when a statement failed (the first one unless keepGoing).
  bool Run(const std::string& scriptName, std::string_view utf8, const RunOptions& options);

  // Runs one statement; an empty string on success, the failure's description otherwise.
  std::string Execute(const Statement& statement);

 private:
  Object& object_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace corvantile::host
