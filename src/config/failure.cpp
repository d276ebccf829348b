/*
 * Builds the failures' messages and maps each kind to a process exit status.
 */
#include "config/failure.h"

#include <csignal>
#include <utility>

namespace psse {

failure::failure(failure_kind kind, const std::string& message, std::string path)
    : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}

int exit_status(failure_kind kind) {
  switch (kind) {
    case failure_kind::bad_input:
      return 2;
    case failure_kind::system:
      return 1;
    case failure_kind::interrupted:
      return 128 + SIGINT;
  }
  return 1;
}

// The base is built first, so the message copies both strings before they are moved into the
// members.
option_error::option_error(std::string option, std::string allowed)
    : failure(failure_kind::bad_input, option + ": " + allowed),
      option_(std::move(option)),
      allowed_(std::move(allowed)) {}

}  // namespace psse
