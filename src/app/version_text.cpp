/*
 * Builds the version report from the build constants and the vector paths found at run time. The
 * default path is chosen from the same list that is printed, and the text ends without a line end.
 */
#include "app/version_text.h"

#include <vector>

#include "app/files/build_info.h"
#include "observer/simd_dispatch.h"

namespace psse {

std::string version_text() {
  std::string text = std::string("psse ") + psse_version + "\n";
  text += std::string("build type: ") + psse_build_type + "\n";
  text += std::string("compiler: ") + psse_compiler + "\n";
  const std::vector<chain_path> here = chain_paths_here();
  text += "vector paths here:";
  for (chain_path p : here) text += std::string(" ") + chain_path_name(p);
  text += std::string("\na run takes: ") + chain_path_name(default_chain_path(here)) +
          " (PSSE_SIMD=PATH takes another of those)";
  return text;
}

}  // namespace psse
