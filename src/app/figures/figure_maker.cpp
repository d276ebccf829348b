#include "app/figures/figure_maker.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace psse {

namespace {

// Set by the build: the interpreter the Python package was built for
// (empty when it was not), the folder holding the package in the build
// tree, and where an install puts it, relative to the prefix.
constexpr const char* built_python = PSSE_PYTHON;
constexpr const char* built_python_path = PSSE_PYTHON_PATH;
constexpr const char* installed_python_dir = PSSE_PYTHON_INSTALL_DIR;

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// This program's own file, through the link the kernel keeps; empty when
// it cannot be read.
std::filesystem::path this_program() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ",") + p;
  return text;
}

std::vector<std::string> module_arguments(const figure_request& r, const std::string& python) {
  // Any folder goes to the campaign's figures, which say what it lacks (a campaign.txt that is
  // a folder, say); only a file can be a trace.
  std::error_code ec;
  const bool campaign = std::filesystem::is_directory(r.input, ec);
  std::vector<std::string> args{python, "-m", "psse.figures", campaign ? "campaign" : "run",
                                r.input.string()};
  if (!campaign && r.config) {
    args.push_back("--dir");
    args.push_back(r.config->string());
  }
  for (const std::string& a :
       {std::string("--out"), r.out.string(), std::string("--format"), joined(r.formats)}) {
    args.push_back(a);
  }
  return args;
}

// This process's environment with the package first on the module path,
// and matplotlib kept off any display.
std::vector<std::string> module_environment(const std::string& module_path) {
  constexpr std::string_view python_path_entry = "PYTHONPATH=";
  std::vector<std::string> env;
  std::string path = module_path;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with(python_path_entry)) {
      const std::string_view inherited = entry.substr(python_path_entry.size());
      if (!inherited.empty()) path.append(path.empty() ? "" : ":").append(inherited);
    } else if (!entry.starts_with("MPLBACKEND=")) {
      env.emplace_back(entry);
    }
  }
  if (!path.empty()) env.push_back(std::string(python_path_entry) + path);
  env.push_back("MPLBACKEND=Agg");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

figures_python figures_python_for(const std::filesystem::path& program) {
  const std::filesystem::path bin = program.parent_path();
  const std::filesystem::path installed = bin.parent_path() / installed_python_dir;
  if (!program.empty() && is_file(installed / "__init__.py")) {
    return {built_python, installed.parent_path().string()};
  }
  if (!program.empty() && is_file(bin / "python3")) return {(bin / "python3").string(), ""};
  return {built_python, built_python_path};
}

std::vector<std::string> split_formats(const std::string& list) {
  std::vector<std::string> formats;
  std::stringstream in(list);
  for (std::string f; std::getline(in, f, ',');) formats.push_back(f);
  return formats;
}

const std::vector<std::string>& figure_formats() {
  static const std::vector<std::string> formats{"png", "svg", "pdf"};
  return formats;
}

int make_figures(const figure_request& request, std::ostream& out, std::ostream& err) {
  if (std::strlen(built_python) == 0) {
    err << "psse: this build has no Python package, so no figures (configure with "
           "PSSE_BUILD_PYTHON=ON)\n";
    return 1;
  }
  const figures_python where = figures_python_for(this_program());
  const std::string& python = where.interpreter;
  std::vector<std::string> args = module_arguments(request, python);
  std::vector<std::string> env = module_environment(where.module_path);
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  out.flush();
  err.flush();
  pid_t child = 0;
  // The interpreter is started directly, never through a shell: no path or
  // name given here can change what runs.
  if (const int e = posix_spawn(&child, python.c_str(), nullptr, nullptr, argv.data(), envp.data());
      e != 0) {
    err << "psse: cannot start " << python << ": " << std::strerror(e) << "\n";
    return 1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      err << "psse: lost the figures' process: " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  err << "psse: the figures' process was ended by signal " << WTERMSIG(status) << "\n";
  return 1;
}

}  // namespace psse
