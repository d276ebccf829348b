// `psse campaign merge`: the shards of one campaign, run on several
// machines, put together into the folder a single machine would have made.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace psse {

// Exit status: 0 merged, 2 the folders are not the complete shards of one
// campaign (the message says which and why), 1 a file cannot be written.
int merge_campaigns(const std::vector<std::filesystem::path>& shards,
                    const std::filesystem::path& out, std::ostream& table, std::ostream& err);

}  // namespace psse
