// Writing a run's result files as one set: after a failure, or a kill at
// any moment, the folder holds the whole previous set or the whole new one,
// never a set of pictures that mixes two runs, and once the next run has
// started no temporary file. (A kill between the commit and the last rename
// leaves the new set partly under its temporary names, with the record
// that says so; the next run puts them in place before anything else.)
//
// A save, all in one folder:
//  1. every file goes to ".<name>.psse-tmp", written and synced; the folder
//     is synced;
//  2. the commit record ".psse-commit", naming the set, is written to
//     ".psse-commit.psse-tmp", synced and renamed into place, and the folder
//     synced: that rename is the commit;
//  3. every temporary is renamed onto its name, the folder synced;
//  4. the record is removed, the folder synced.
// A failure before the commit removes the temporaries: the previous set
// stays. From the commit on the new set is the one: finish_result_set,
// which a run calls before anything else, renames those of the record's
// temporaries that still exist and then removes the record. Without a
// record it removes what an interrupted save left: the temporaries of the
// known names, and the "<name>.partial" files of earlier versions.
// The record is only ever seen whole, since it is renamed into place; one
// that does not read as a record names no set, so nothing is committed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/files/staged_file.h"

namespace psse {

struct result_folder {
  std::filesystem::path path;
  std::vector<std::string> known_names;  // every name a set in it may hold
};

struct result_file {
  std::string name;  // one of the folder's known names
  std::string bytes;
};

// Saves the files into the folder as one set; returns the failures, each
// naming its file and why (empty when saved). After a failure before the
// commit the previous set is as it was and no temporary is left; after one
// past it, the record stays for finish_result_set to complete the save.
// Refuses to start while a record is in the folder.
std::vector<std::string> write_result_set(const result_folder& folder,
                                          const std::vector<result_file>& files,
                                          const file_ops& ops = posix_file_ops());

// Completes, or clears, what an interrupted save left in the folder. Only
// the record and the temporaries and ".partial" files of the known names
// are touched. Returns the problems, each naming its file.
std::vector<std::string> finish_result_set(const result_folder& folder,
                                           const file_ops& ops = posix_file_ops());

}  // namespace psse
