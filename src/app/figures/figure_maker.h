// Figures of a run or a campaign, made by the Python package's figures
// module with matplotlib: one plotting code path, which `psse figures`,
// `psse run --figures` and `psse campaign --figures` all call.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace psse {

struct figure_request {
  std::filesystem::path input;                  // a trace (CSV file) or a campaign folder
  std::optional<std::filesystem::path> config;  // a trace's configuration folder, for its map
  std::filesystem::path out;
  std::vector<std::string> formats{"png"};  // of png, svg, pdf
};

// The formats the figures can be written in.
const std::vector<std::string>& figure_formats();
// "png,svg" as its formats.
std::vector<std::string> split_formats(const std::string& list);

// The file that names the campaign a folder holds: a folder without one is
// not a campaign's.
inline constexpr const char* campaign_description = "campaign.txt";

// The interpreter that runs the figures module and the folder to put first
// on its module path (empty: the interpreter finds the package itself).
struct figures_python {
  std::string interpreter;
  std::string module_path;
};

// Where the package is for the program at `program`: installed beside it
// (PREFIX/bin/psse with the package under PREFIX/<the build's Python
// install folder>), in the virtual environment it was installed into (an
// interpreter python3 beside it), else the build tree's. An installed copy
// never looks into the build tree, which may be gone.
figures_python figures_python_for(const std::filesystem::path& program);

// Runs the figures module and waits for it: its exit status, or 1 when it
// could not be started (the reason on err). The module prints the files it
// wrote, and its own errors, on this process's standard output and error:
// out and err are flushed first.
int make_figures(const figure_request& request, std::ostream& out, std::ostream& err);

}  // namespace psse
