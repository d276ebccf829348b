// Text helpers shared by the tests that read messages or write
// configuration files.
#pragma once

#include <string>
#include <vector>

namespace psse::test_support {

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines as a file's text, each ended by LF.
inline std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& s : lines) text += s + "\n";
  return text;
}

}  // namespace psse::test_support
