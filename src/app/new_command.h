// `psse new FOLDER`: a copy of the bundled experiment's configuration, to
// start one's own from.
#pragma once

#include <iosfwd>
#include <string>

#include "app/command_line.h"

namespace psse {

// The bundled experiment's auv.txt, controller.txt and observer.txt, as
// the program carries them, written into `folder` (see write_new_folder).
void write_bundled_scenario(const std::string& folder);

class new_command : public command {
 public:
  explicit new_command(CLI::App& app);
  bool chosen() const override { return command_->parsed(); }
  // Exit status: 0 written, 2 something in the folder's place, 1 a folder
  // that cannot be written.
  int run(std::ostream& out, std::ostream& err) override;

 private:
  CLI::App* command_ = nullptr;
  std::string folder_;
};

}  // namespace psse
