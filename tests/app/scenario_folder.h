// Configuration folders for whole runs, written into a fresh temporary
// folder per test and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace psse::testing {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// The bundled experiment's folder in the source tree.
inline std::filesystem::path bundled_scenario() {
  return std::filesystem::path(PSSE_SOURCE_DIR) / "examples" / "basin";
}

class scenario_folder {
 public:
  scenario_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::random_device rd;
    path_ =
        std::filesystem::temp_directory_path() / ("psse_" + std::string(info->test_suite_name()) +
                                                  "_" + info->name() + "_" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~scenario_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scenario_folder(const scenario_folder&) = delete;
  scenario_folder& operator=(const scenario_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A copy of the bundled experiment.
  void copy_bundled() {
    for (const char* f : {"auv.txt", "controller.txt", "observer.txt"}) {
      std::filesystem::copy_file(bundled_scenario() / f, path_ / f,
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

  void write(const std::string& name, const std::string& text) const {
    write_file(path_ / name, text);
  }
  std::string read(const std::string& name) const { return read_file(path_ / name); }

 private:
  std::filesystem::path path_;
};

}  // namespace psse::testing
