// The status text shown beside the panes; the window connects the hook.
#pragma once

#include <functional>
#include <string>

namespace psse {

struct memo {
  std::string text = "Memo1";
  std::function<void()> refresh_hook;

  void refresh() const {
    if (refresh_hook) refresh_hook();
  }
};

}  // namespace psse
