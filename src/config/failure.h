// What went wrong, in one of the few kinds a caller must tell apart. Each
// front end maps the kind once: the commands to an exit status, the Python
// module to an exception.
#pragma once

#include <stdexcept>
#include <string>

namespace psse {

enum class failure_kind {
  bad_input,    // usage, a configuration, a malformed input file: exit 2, ValueError
  system,       // reading or writing failed, or another system error: exit 1, OSError
  interrupted,  // stopped by Ctrl-C: exit 130, KeyboardInterrupt
};

class failure : public std::runtime_error {
 public:
  // `path`: the file the failure is about, where there is one.
  failure(failure_kind kind, const std::string& message, std::string path = {});
  failure_kind kind() const { return kind_; }
  const std::string& path() const { return path_; }

 private:
  failure_kind kind_;
  std::string path_;
};

// 2, 1 or 130, as shells report a command stopped by Ctrl-C.
int exit_status(failure_kind kind);

// An option given a value it does not take. The option is named as the run
// request names it (max_steps); every front end spells it its own way
// (--max-steps) before the colon and what is allowed.
class option_error : public failure {
 public:
  option_error(std::string option, std::string allowed);
  const std::string& option() const { return option_; }
  const std::string& allowed() const { return allowed_; }
  std::string spelled(const std::string& spelling) const { return spelling + ": " + allowed_; }

 private:
  std::string option_;
  std::string allowed_;
};

}  // namespace psse
