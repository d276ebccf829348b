/*
 * Checks that a set of files appears as a new folder whole or not at all. Each test takes a
 * picture of a temporary folder as a map from relative path to bytes and compares it with the
 * expected map, so stray files and leftover folders show as well as wrong bytes. Faults and kills
 * are injected through the file operations passed to write_new_folder, at call 1, then 2, and so
 * on until a run gets through without meeting one.
 */
#include "app/files/new_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/files/file_faults.h"
#include "config/failure.h"
#include "test_folder.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using psse::test_support::failing_at;
using psse::test_support::in_child;
using psse::test_support::killing_at;
using psse::test_support::read_file;
using psse::test_support::test_folder;
using psse::test_support::write_file;

// Every entry under a folder, hidden ones included, with its bytes.
using contents = std::map<std::string, std::string>;

contents contents_of(const fs::path& dir) {
  contents c;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    c[fs::relative(e.path(), dir).string()] = e.is_directory() ? "<folder>" : read_file(e.path());
  }
  return c;
}

// The lengths differ and one file is empty, so a file cut short, mixed up or left out shows in the
// comparison.
const std::vector<new_file> files = {
    {"a.txt", "first file\n"}, {"b.txt", "second file,\nlonger\n"}, {"empty.txt", ""}};

contents as_written(const std::string& prefix = "") {
  contents c;
  for (const new_file& f : files) c[prefix + f.name] = std::string(f.bytes);
  return c;
}

TEST(NewFolder, IsMadeWithTheFoldersAboveItOrFillsAnEmptyOne) {
  test_folder work;
  write_new_folder(work.path() / "x" / "y" / "new", files);
  contents expected = as_written("x/y/new/");
  // The recursive picture lists folders as entries too, so the ones made on the way must be
  // expected by name.
  expected["x"] = expected["x/y"] = expected["x/y/new"] = "<folder>";
  EXPECT_EQ(contents_of(work.path()), expected);

  const fs::path empty = work.path() / "empty";
  fs::create_directory(empty);
  write_new_folder(empty, files);
  EXPECT_EQ(contents_of(empty), as_written());
}

// Something in the folder's place is bad input, named, and left alone.
TEST(NewFolder, RefusesWhatIsInItsPlace) {
  test_folder work;
  fs::create_directory(work.path() / "full");
  write_file(work.path() / "full" / ".hidden", "kept\n");
  write_file(work.path() / "plain", "a file\n");
  // A check that follows links would report a dangling link as absent, yet the name is taken and
  // must be refused like the others.
  fs::create_symlink(work.path() / "nowhere", work.path() / "dangling");
  fs::create_symlink(work.path() / "plain", work.path() / "to-file");
  const contents before = contents_of(work.path());
  for (const char* name : {"full", "plain", "dangling", "to-file"}) {
    try {
      write_new_folder(work.path() / name, files);
      ADD_FAILURE() << name << " was written";
    } catch (const failure& e) {
      EXPECT_EQ(e.kind(), failure_kind::bad_input) << name;
      EXPECT_TRUE(std::string(e.what()).starts_with((work.path() / name).string() + ": "))
          << e.what();
    }
  }
  EXPECT_EQ(contents_of(work.path()), before);
  try {
    // Kept out of the loop above because there is no path for the message to begin with.
    write_new_folder("", files);
    ADD_FAILURE() << "an empty name was written";
  } catch (const failure& e) {
    EXPECT_EQ(e.kind(), failure_kind::bad_input);
  }
}

// A failing call anywhere leaves the place as it was: no folder (not even
// the ones above it that were made), or the empty folder; a write failure
// is a system failure.
TEST(NewFolder, FailureAtAnyCallLeavesNothing) {
  for (const bool into_empty : {false, true}) {
    for (const char* call : {"open", "write", "fsync", "close", "rename"}) {
      for (int at = 1;; ++at) {
        // A fresh folder for each attempt, so that nothing left by one fault can help or hinder
        // the next.
        test_folder work;
        const fs::path folder = work.path() / "above" / "new";
        if (into_empty) fs::create_directories(folder);
        int seen = 0;
        bool written = false;
        try {
          write_new_folder(folder, files, failing_at(call, at, EIO, seen));
          written = true;
        } catch (const failure& e) {
          EXPECT_EQ(e.kind(), failure_kind::system) << call << " " << at;
        }
        // A fault may be met and the folder still be written; then it must be whole. Only a thrown
        // failure requires the place to be as before.
        if (written) {
          EXPECT_EQ(contents_of(folder), as_written()) << call << " " << at;
        } else if (into_empty) {
          EXPECT_EQ(contents_of(work.path()),
                    (contents{{"above", "<folder>"}, {"above/new", "<folder>"}}))
              << call << " " << at;
        } else {
          EXPECT_EQ(contents_of(work.path()), contents{}) << call << " " << at;
        }
        // With 5 bytes a write, the 11 and 20 bytes of the first two files need at least 3 and 4
        // writes, so "write" meets a fault for at = 1 to 7 at least. The first attempt that counts
        // fewer calls than `at` ran without a fault and ends the loop.
        if (seen < at) break;  // the call was made fewer times: no fault met
      }
    }
  }
}

// Killed at any call, the new folder is not there or is whole.
TEST(NewFolder, KilledAtAnyCallLeavesNoHalfFolder) {
  for (int at = 1;; ++at) {
    test_folder work;
    const fs::path folder = work.path() / "new";
    // The kill must strike a child, as SIGKILL cannot be caught and would end the test program.
    // Calls of every kind share one count here, so one loop covers them all.
    const int status = in_child([&] {
      write_new_folder(folder, files, killing_at(at));
      return 0;
    });
    // Only the folder's own name is looked at: a killed process cannot clean up, so leftovers
    // beside it are allowed.
    if (fs::exists(folder)) {
      EXPECT_EQ(contents_of(folder), as_written()) << at;
    }
    if (status == 0) break;
    EXPECT_EQ(status, -SIGKILL) << at;
  }
}

}  // namespace
}  // namespace psse
