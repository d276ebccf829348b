// The waypoint controller: follows the entries of "controller.txt", either
// waypoints to reach ("g") or controls to apply for a duration ("u"),
// steering from the observer's estimate only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "interval/box.h"

namespace psse {

// What an entry asks for, read once from its letter.
enum class entry_kind : unsigned char {
  waypoint,  // "g": steered to, drawn and counted as a waypoint
  timed,     // "u": controls applied for a duration
  unknown,   // any other letter: steered to like a waypoint, never drawn nor counted
};

struct controller {
  double elapsed = 0;  // time spent in the current timed entry
  int current = 0;     // entry being executed
  int nb_entries = 0;
  std::vector<double> val1;  // waypoint x, or u1
  std::vector<double> val2;  // waypoint y, or u2
  std::vector<double> val3;  // reach value, or duration in seconds
  std::vector<entry_kind> kind;

  // A controller with no entries.
  controller() = default;
  // Reads "controller.txt" in `folder`; throws config_error on a bad file.
  explicit controller(const std::filesystem::path& folder);
  // The same, adding a warning for an entry letter other than g and u, and
  // for a list without a waypoint.
  controller(const std::filesystem::path& folder, std::vector<std::string>& warnings);

  bool finished() const { return current >= nb_entries; }

  // The next controls from the estimate X (not empty); may move to the next
  // entry; timed entries advance by the step dt.
  void command(double dt, box X, double& u1, double& u2);
  // The reach test of waypoint entry i, for a position: the command's own,
  // from the estimate's centre.
  bool reaches(int i, double x, double y) const;
};

// The waypoint entries among entries from … to - 1.
int waypoints_between(const controller& ctrl, int from, int to);

inline constexpr const char* controller_file = "controller.txt";

}  // namespace psse
