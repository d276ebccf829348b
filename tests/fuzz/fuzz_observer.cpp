// "observer.txt" as the observer reads it: a complete observer or a
// config_error that names the file and the line.
#include <cstddef>
#include <cstdint>

#include "config/config_reader.h"
#include "fuzz_support.h"
#include "observer/observer.h"

namespace {

void check_observer(const psse::observer& o) {
  using psse::fuzz::check;
  check(o.m >= 0 && o.q >= 0, "a negative window length or tolerance");
  psse::fuzz::check_map(o.map);
  for (int i = 1; i <= 4; ++i) {
    const psse::interval& b = o.bounds[i];
    check(!b.empty && std::isfinite(b.inf) && std::isfinite(b.sup) && b.inf <= b.sup,
          "a bound that is empty, reversed or not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = psse::fuzz::as_text(data, size);
  const psse::fuzz::scratch_folder folder;
  folder.write(psse::observer_file, text);
  try {
    check_observer(psse::observer(folder.path()));
  } catch (const psse::config_error& e) {
    psse::fuzz::check_refusal(e, psse::observer_file, text);
  }
  return 0;
}
