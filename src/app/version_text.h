// What `psse --version` prints: "psse VERSION" first (help2man reads that
// line), then how this psse was built and the chain paths it may take here.
#pragma once

#include <string>

namespace psse {

std::string version_text();

}  // namespace psse
