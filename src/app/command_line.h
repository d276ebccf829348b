// What every command of the command line shares: the commands as classes,
// how an option is spelled there, how its texts become the run request's
// values, and how a failure becomes a message and an exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <string>

namespace psse {

// One subcommand (or the window, the command without one).
class command {
 public:
  virtual ~command() = default;
  // Whether the command line named this command.
  virtual bool chosen() const = 0;
  // Does what the command line asks: its exit status.
  virtual int run(std::ostream& out, std::ostream& err) = 0;
};

// "--max-steps" for the request's max_steps; "--set" for its overrides.
std::string cli_spelling(const std::string& option);

// Runs the action; a failure is said on `err` in the command line's
// spelling. The exit status: 0, or the failure's.
int exit_status_of(const std::function<void()>& action, std::ostream& err);

inline constexpr const char* threads_help =
    "Threads of the estimator in each run: the same numbers and pictures, sooner on several "
    "cores";
inline constexpr const char* threads_auto_help =
    "Threads of the estimator in each run: the same numbers and pictures, sooner on several "
    "cores; auto: the cores this process may use, up to what the window's length gains from";

}  // namespace psse
