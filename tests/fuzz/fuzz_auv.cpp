// "auv.txt" as the vehicle reads it: a vehicle at its initial state that
// has consumed its 333 draws, or a config_error that names the file and the
// line and leaves the random stream untouched.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "config/config_reader.h"
#include "fuzz_support.h"
#include "vehicle/auv.h"
#include "vehicle/random_generator.h"

namespace {

constexpr int discarded_draws = 333;

void check_vehicle(const psse::auv& a, const psse::random_generator& rng) {
  using psse::fuzz::check;
  psse::random_generator expected;
  for (int i = 0; i < discarded_draws; ++i) expected.draw();
  check(rng.state == expected.state, "a new vehicle did not consume exactly 333 draws");
  check(std::isfinite(a.omega_sonar) && std::isfinite(a.p2) && std::isfinite(a.p3) &&
            std::isfinite(a.p4),
        "a coefficient that is not finite");
  check(a.x == 2.0 && a.y == 2.0 && a.theta == -1.0 && a.v == 0.0 && a.alpha == 0.0,
        "a new vehicle away from its initial state");
  psse::fuzz::check_map(a.map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = psse::fuzz::as_text(data, size);
  const psse::fuzz::scratch_folder folder;
  folder.write(psse::auv_file, text);
  psse::random_generator rng;
  try {
    const psse::auv vehicle(folder.path(), rng);
    check_vehicle(vehicle, rng);
  } catch (const psse::config_error& e) {
    psse::fuzz::check_refusal(e, psse::auv_file, text);
    psse::fuzz::check(rng.state == psse::random_generator{}.state,
                      "a refused vehicle consumed draws");
  }
  return 0;
}
