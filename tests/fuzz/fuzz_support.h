// What the fuzz targets share: a fresh folder for the files of one input,
// the checks every outcome must pass, and the split of one input into the
// three configuration files.
#pragma once

#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "estimation/basin_map.h"

namespace psse::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A fault of the program under test, not of its input: libFuzzer saves
// the input that led here.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) finding(what);
}

// In memory when the machine has /dev/shm: an input costs a folder, a few
// small files and their removal.
class scratch_folder {
 public:
  scratch_folder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string name = (base / "psse_fuzz_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) finding("cannot create a scratch folder");
    path_ = name;
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const char* name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) finding("cannot write a scratch file");
  }

 private:
  std::filesystem::path path_;
};

// A refusal must name the file and a line that exists in it (or the line
// just after its end, for a file that ends too early; 0 for the file as a
// whole).
inline void check_refusal(const config_error& e, std::string_view file, std::string_view text) {
  check(std::string_view(e.what()).find(file) != std::string_view::npos,
        "the message does not name the file");
  long long lines = 1;
  for (char c : text) lines += c == '\n';
  check(e.line() >= 0 && e.line() <= lines + 1, "the message names a line outside the file");
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool all_finite(const std::vector<double>& values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

inline void check_map(const basin_map& map) {
  const std::size_t walls = map.wall_x1.size();
  check(map.wall_y1.size() == walls && map.wall_x2.size() == walls && map.wall_y2.size() == walls,
        "the wall lists differ in length");
  const std::size_t circles = map.circle_x.size();
  check(map.circle_y.size() == circles && map.circle_r.size() == circles,
        "the circle lists differ in length");
  check(all_finite(map.wall_x1) && all_finite(map.wall_y1) && all_finite(map.wall_x2) &&
            all_finite(map.wall_y2) && all_finite(map.circle_x) && all_finite(map.circle_y) &&
            all_finite(map.circle_r),
        "the map holds a number that is not finite");
}

// The experiment target's input: "observer.txt", "controller.txt" and
// "auv.txt" one after the other, separated by a line "%%%%" (a comment to
// the reader, so a part that swallows a broken separator still reads). Each
// part keeps its last line end.
struct experiment_files {
  std::string_view observer;
  std::string_view controller;
  std::string_view auv;
};

inline constexpr std::string_view part_separator = "\n%%%%\n";

inline std::optional<experiment_files> split_experiment_input(std::string_view input) {
  const std::size_t first = input.find(part_separator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second_start = first + part_separator.size();
  const std::size_t second = input.find(part_separator, second_start);
  if (second == std::string_view::npos) return std::nullopt;
  const std::size_t third_start = second + part_separator.size();
  return experiment_files{input.substr(0, first + 1),
                          input.substr(second_start, second + 1 - second_start),
                          input.substr(third_start)};
}

}  // namespace psse::fuzz
