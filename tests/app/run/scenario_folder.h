// Configuration folders for whole runs, written into a fresh temporary
// folder per test and removed afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "test_folder.h"

namespace psse::test_support {

// The bundled experiment's folder in the source tree.
inline std::filesystem::path bundled_scenario() {
  return std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin";
}

class scenario_folder : public test_folder {
 public:
  // A copy of the bundled experiment.
  void copy_bundled() {
    for (const char* f : {"auv.txt", "controller.txt", "observer.txt"}) {
      std::filesystem::copy_file(bundled_scenario() / f, path() / f,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // A small experiment in the 10 x 10 square basin: window m, tolerance q,
  // budgets 5 and 1, and the given controller entries.
  void write_small(int m, int q, const std::string& controller_entries, int entry_count) {
    write("auv.txt", "12\n1\n7.5\n10\n0\n0 0 10 0\n10 0 10 10\n10 10 0 10\n0 10 0 0\n");
    write("observer.txt", std::to_string(m) + "\n" + std::to_string(q) +
                              "\n5\n1\n12\n1\n7.5\n10\n0\n10\n0\n10\n-3.2\n3.2\n0\n0.5\n0\n"
                              "0 0 10 0\n10 0 10 10\n10 10 0 10\n0 10 0 0\n");
    write("controller.txt", std::to_string(entry_count) + "\n" + controller_entries);
  }
};

}  // namespace psse::test_support
