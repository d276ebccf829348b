/*
 * Copies the bundled configuration files into a folder named on the command line, then prints the
 * command that runs it. The constructor binds the argument to folder_, so run needs a finished
 * parse; when the write fails, its status is returned and no hint is printed.
 */
#include "app/new_command.h"

#include <ostream>
#include <vector>

#include "app/bundled_scenario.h"
#include "app/files/new_folder.h"

namespace psse {

namespace {

// The folder as a shell reads it back: quoted unless it is plain.
std::string shell_word(const std::string& text) {
  // An empty text is not plain: it becomes '' and so stays one word.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-+./,:@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void write_bundled_scenario(const std::string& folder) {
  std::vector<new_file> files;
  for (const bundled_file& f : bundled_scenario()) files.push_back({std::string(f.name), f.bytes});
  write_new_folder(folder, files);
}

new_command::new_command(CLI::App& app) {
  command_ = app.add_subcommand(
      "new",
      "Write the bundled experiment's auv.txt, controller.txt and observer.txt into a new (or "
      "empty) folder, to start your own from");
  command_->add_option("folder", folder_, "The folder to make (or an empty one)")->required();
}

int new_command::run(std::ostream& out, std::ostream& err) {
  const int status = exit_status_of([&] { write_bundled_scenario(folder_); }, err);
  if (status != 0) return status;
  out << "Wrote auv.txt, controller.txt and observer.txt into " << folder_ << "\n"
      << "Try it: psse run --dir " << shell_word(folder_) << "\n";
  return 0;
}

}  // namespace psse
