// The psse program run as a process, as a user runs it: its exit status
// and what it wrote on standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run/scenario_folder.h"

extern char** environ;

namespace psse::test_support {

struct process_result {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string err;
};

// Starts psse with the arguments, standard error into `err_file` and
// standard output into `out_file`; -1 when it cannot be started.
inline pid_t spawn_psse(const std::vector<std::string>& args, const std::filesystem::path& err_file,
                        const std::filesystem::path& out_file = "/dev/null") {
  std::vector<std::string> all = {PSSE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

inline process_result wait_for_psse(pid_t pid, const std::filesystem::path& err_file) {
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err_file)};
}

inline process_result run_psse(const std::vector<std::string>& args,
                               const std::filesystem::path& err_file,
                               const std::filesystem::path& out_file = "/dev/null") {
  return wait_for_psse(spawn_psse(args, err_file, out_file), err_file);
}

}  // namespace psse::test_support
