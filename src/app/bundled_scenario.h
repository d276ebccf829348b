// The bundled experiment's configuration files (examples/basin/auv.txt,
// controller.txt and observer.txt), their bytes built into the program so
// that `psse new` needs no source tree. The definition is generated from
// the files at build time (embed_files.cmake).
#pragma once

#include <span>
#include <string_view>

namespace psse {

struct bundled_file {
  std::string_view name;
  std::string_view bytes;
};

std::span<const bundled_file> bundled_scenario();

}  // namespace psse
