// "controller.txt" as the controller reads it: one entry for every entry
// announced, or a config_error that names the file and the line.
#include <cstddef>
#include <cstdint>

#include "config/config_reader.h"
#include "fuzz_support.h"
#include "vehicle/controller.h"

namespace {

void check_controller(const psse::controller& c) {
  using psse::fuzz::check;
  // A negative count converts to a huge value here, which is well defined; the sign test that
  // opens the condition below fails first, before any size is compared.
  const auto n = static_cast<std::size_t>(c.nb_entries);
  check(c.nb_entries >= 0 && c.kind.size() == n && c.val1.size() == n && c.val2.size() == n &&
            c.val3.size() == n,
        "the entry lists do not hold the announced entries");
  check(psse::fuzz::all_finite(c.val1) && psse::fuzz::all_finite(c.val2) &&
            psse::fuzz::all_finite(c.val3),
        "an entry holds a number that is not finite");
  check(c.current == 0 && c.elapsed == 0, "a new controller that has already moved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = psse::fuzz::as_text(data, size);
  const psse::fuzz::scratch_folder folder;
  folder.write(psse::controller_file, text);
  try {
    // The temporary controller lives until the check returns, so the reference stays valid. Only
    // config_error is caught: any other exception escapes and libFuzzer reports a crash.
    check_controller(psse::controller(folder.path()));
  } catch (const psse::config_error& e) {
    psse::fuzz::check_refusal(e, psse::controller_file, text);
  }
  // Refused texts return 0 as well, so libFuzzer may keep them in its corpus.
  return 0;
}
