#include "vehicle/controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/config_reader.h"
#include "interval/interval.h"

namespace psse {

namespace {

constexpr int max_entries = 1000000;
// Beyond this width the estimate says too little to steer by.
constexpr double max_steering_width = 5.0;
// Added to the estimated distance to a waypoint before the reach test, so
// that a reach r counts only strictly within r * r - 0.001.
constexpr double distance_margin = 0.001;
// Each thruster's share when going straight: steering puts the whole
// 2 * cruise_thrust on one side and nothing on the other.
constexpr double cruise_thrust = 0.1;

// The letter as the user sees it, or its code when it has no glyph.
std::string shown_letter(char letter) {
  const auto code = static_cast<unsigned char>(letter);
  if (code > 32 && code < 127) return std::string("\"") + letter + '"';
  return "of code " + std::to_string(code);
}

entry_kind kind_of_letter(char letter) {
  if (letter == 'g') return entry_kind::waypoint;
  if (letter == 'u') return entry_kind::timed;
  return entry_kind::unknown;
}

}  // namespace

controller::controller(const std::filesystem::path& folder) {
  config_warnings ignored;
  *this = controller(folder, ignored);
}

controller::controller(const std::filesystem::path& folder, std::vector<std::string>& warnings) {
  config_reader in(folder / controller_file);
  nb_entries = in.read_int("nb_entries", 0, max_entries);
  // Storage grows with the lines actually read, never from the count.
  for (int i = 1; i <= nb_entries; ++i) {
    const std::string what = "entry " + std::to_string(i);
    in.require_line(what + " (a letter and 3 numbers)");
    // The letter is the line's very first character, whatever it is.
    const char letter = in.line()[0];
    kind.push_back(kind_of_letter(letter));
    std::size_t pos = 1;
    val1.push_back(in.scan_double(pos, what + " val1"));
    val2.push_back(in.scan_double(pos, what + " val2"));
    val3.push_back(in.scan_double(pos, what + " val3"));
    if (kind.back() == entry_kind::unknown) {
      warnings.push_back(in.warning(what + " has the letter " + shown_letter(letter) +
                                    ", neither g (waypoint) nor u (timed command): it is steered "
                                    "to like a waypoint but not drawn"));
    }
  }
  if (nb_entries == 0) {
    warnings.push_back(in.warning("no entry: every run ends after its start-up phase", true));
  } else if (std::find(kind.begin(), kind.end(), entry_kind::waypoint) == kind.end()) {
    warnings.push_back(in.warning("no waypoint (no entry with the letter g)", true));
  }
}

bool controller::reaches(int i, double x, double y) const {
  const double dx = val1[i] - x;
  const double dy = val2[i] - y;
  const double s = std::sqrt(dx * dx + dy * dy) + distance_margin;
  // The reach is squared and the distance is not: the controller files
  // give their reaches for this test (0.7 reaches within 0.489), and which
  // step reaches a waypoint decides every step after it.
  return val3[i] * val3[i] > s;
}

void controller::command(double dt, box X, double& u1, double& u2) {
  // Past the last entry there is nothing to follow: stand still.
  if (finished()) {
    u1 = 0.0;
    u2 = 0.0;
    return;
  }
  const int i = current;
  if (kind[i] == entry_kind::timed) {
    elapsed = elapsed + dt;
    u1 = val1[i];
    u2 = val2[i];
    if (elapsed > val3[i]) {
      elapsed = 0.0;
      current = i + 1;
    }
    return;
  }

  if (width(X) > max_steering_width) {
    u1 = 0.0;
    u2 = 0.0;
    return;
  }
  const double x_hat = center(X[1]);
  const double y_hat = center(X[2]);
  const double theta_hat = center(X[3]);
  const double dx = val1[i] - x_hat;
  const double dy = val2[i] - y_hat;
  // +1 when the waypoint lies to the left, straight ahead or behind.
  const double sigma = std::cos(theta_hat) * dy - std::sin(theta_hat) * dx >= 0 ? 1.0 : -1.0;
  if (reaches(i, x_hat, y_hat)) current = i + 1;
  u1 = cruise_thrust - cruise_thrust * sigma;
  u2 = cruise_thrust + cruise_thrust * sigma;
}

int waypoints_between(const controller& ctrl, int from, int to) {
  int n = 0;
  for (int i = from; i < to && i < ctrl.nb_entries; ++i) n += ctrl.kind[i] == entry_kind::waypoint;
  return n;
}

}  // namespace psse
