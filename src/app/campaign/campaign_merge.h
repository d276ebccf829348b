// `psse campaign merge`: the shards of one campaign, run on several
// machines, put together into the folder a single machine would have made.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace psse {

// Throws failure: bad input when the folders are not the complete shards
// of one campaign (the message says which and why), system when a file
// cannot be written.
void merge_campaigns(const std::vector<std::filesystem::path>& shards,
                     const std::filesystem::path& out, std::ostream& table);

}  // namespace psse
