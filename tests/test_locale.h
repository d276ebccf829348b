// Switches the process to a locale whose decimal separator is a comma, as a
// window toolkit may do from the user's settings, and restores the previous
// locale however the test ends.
#pragma once

#include <clocale>
#include <string>

namespace psse::test_support {

class comma_locale {
 public:
  comma_locale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"}) {
      if (std::setlocale(LC_ALL, name) != nullptr &&
          std::string(std::localeconv()->decimal_point) == ",") {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_ALL, saved_.c_str());
  }
  ~comma_locale() { std::setlocale(LC_ALL, saved_.c_str()); }
  comma_locale(const comma_locale&) = delete;
  comma_locale& operator=(const comma_locale&) = delete;

  // False when no such locale is installed.
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace psse::test_support
