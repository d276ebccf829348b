#include "app/files/result_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/files/file_faults.h"
#include "test_folder.h"

namespace psse {
namespace {

namespace fs = std::filesystem;
using psse::test_support::bytes_a_write;
using psse::test_support::failing_at;
using psse::test_support::hooked;
using psse::test_support::in_child;
using psse::test_support::killing_at;
using psse::test_support::read_file;
using psse::test_support::test_folder;
using psse::test_support::with_short_writes;
using psse::test_support::write_file;

// Every entry of a folder, hidden ones included, with its bytes.
using contents = std::map<std::string, std::string>;

constexpr const char* a_folder = "<folder>";

contents contents_of(const fs::path& dir) {
  contents c;
  for (const auto& e : fs::directory_iterator(dir)) {
    c[e.path().filename().string()] = e.is_directory() ? a_folder : read_file(e.path());
  }
  return c;
}

void replace_contents(const fs::path& dir, const contents& c) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& [name, bytes] : c) {
    if (bytes == a_folder) {
      fs::create_directory(dir / name);
    } else {
      write_file(dir / name, bytes);
    }
  }
}

contents with(contents c, const contents& more) {
  c.insert(more.begin(), more.end());
  return c;
}

class ResultSet : public ::testing::Test {
 protected:
  const test_folder folder;
  const result_folder results{folder.path(), {"info.txt", "a.bmp", "b.bmp", "c.png"}};
  // Of different lengths, so that a file cut short or a mix shows.
  const std::vector<result_file> first = {
      {"info.txt", "k = 1\r\n"}, {"a.bmp", "BM-a-1"}, {"b.bmp", "BM-b-1"}};
  const std::vector<result_file> second = {
      {"info.txt", "k = 22\r\n"}, {"a.bmp", "BM-a-22"}, {"b.bmp", "BM-b-222"}};

  static contents as_contents(const std::vector<result_file>& set) {
    contents c;
    for (const result_file& f : set) c[f.name] = f.bytes;
    return c;
  }
  contents now() const { return contents_of(folder.path()); }
  std::string path_of(const std::string& name) const { return (folder.path() / name).string(); }
  bool committed() const { return fs::exists(folder.path() / ".psse-commit"); }
  void start_from_first() const {
    replace_contents(folder.path(), {});
    ASSERT_EQ(write_result_set(results, first), std::vector<std::string>{});
  }
};

TEST_F(ResultSet, SavesReplaceTheWholeSetAndLeaveNothingElse) {
  EXPECT_TRUE(write_result_set(results, first).empty());
  EXPECT_EQ(now(), as_contents(first));
  EXPECT_TRUE(write_result_set(results, second).empty());
  EXPECT_EQ(now(), as_contents(second));
}

TEST_F(ResultSet, ShortAndInterruptedCallsStillSaveTheWholeSet) {
  start_from_first();
  int calls = 0;
  // Every other open, write and fsync is interrupted before it starts.
  const file_ops ops = with_short_writes(hooked([&](const std::string& call) {
    if (call != "open" && call != "write" && call != "fsync") return false;
    if (++calls % 2 == 0) return false;
    errno = EINTR;
    return true;
  }));
  EXPECT_TRUE(write_result_set(results, second, ops).empty());
  EXPECT_EQ(now(), as_contents(second));
}

// A kill at any call of a save, then at any call of the recovery after it:
// the folder holds one whole set, the new one once the record was in place,
// and after a recovery nothing but that set.
TEST_F(ResultSet, KillAtAnyMomentLeavesOneWholeSet) {
  for (int at = 1;; ++at) {
    ASSERT_LT(at, 200) << "the save never ran through";
    start_from_first();
    const int status =
        in_child([&] { return write_result_set(results, second, killing_at(at)).empty() ? 0 : 1; });
    if (status == 0) {  // the save ran through before call `at`
      EXPECT_EQ(now(), as_contents(second));
      break;
    }
    ASSERT_EQ(status, -SIGKILL) << "kill at call " << at;
    const contents killed = now();
    contents seen = killed;
    std::erase_if(seen, [&](const auto& entry) { return entry.first.front() == '.'; });
    const bool roll_forward = committed();
    if (!roll_forward) {
      EXPECT_TRUE(seen == as_contents(first) || seen == as_contents(second)) << "kill at " << at;
    }
    const contents expected =
        roll_forward || seen == as_contents(second) ? as_contents(second) : as_contents(first);
    for (int again = 1;; ++again) {
      ASSERT_LT(again, 200) << "the recovery never ran through";
      replace_contents(folder.path(), killed);
      const int recovery =
          in_child([&] { return finish_result_set(results, killing_at(again)).empty() ? 0 : 1; });
      ASSERT_TRUE(recovery == 0 || recovery == -SIGKILL) << recovery;
      if (recovery != 0) {
        EXPECT_TRUE(finish_result_set(results).empty());
      }
      ASSERT_EQ(now(), expected) << "kill at " << at << ", then in the recovery at " << again;
      if (recovery == 0) break;
    }
    EXPECT_TRUE(write_result_set(results, first).empty());
    EXPECT_EQ(now(), as_contents(first));
  }
}

// One call of a save fails, for every call of the kind: the error names a
// file and the system's reason; without a record the folder holds one whole
// set and nothing else, and with one the recovery puts the new set in place.
struct fault {
  const char* call;
  int error;
};

TEST_F(ResultSet, FailedCallLeavesOneWholeSetAndNamesTheFile) {
  const fault faults[] = {{"write", ENOSPC}, {"write", EIO},    {"open", ENOSPC}, {"fsync", EIO},
                          {"close", EIO},    {"rename", EXDEV}, {"unlink", EIO}};
  for (const fault& f : faults) {
    SCOPED_TRACE(std::string(f.call) + " failing with " + std::strerror(f.error));
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 100) << "the save never ran through";
      start_from_first();
      int seen = 0;
      const std::vector<std::string> errors =
          write_result_set(results, second, failing_at(f.call, n, f.error, seen));
      if (seen < n) {  // the save made fewer such calls
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(now(), as_contents(second));
        break;
      }
      ASSERT_EQ(errors.size(), 1u) << "call " << n;
      EXPECT_EQ(errors[0].find(folder.path().string()), 0u) << errors[0];
      EXPECT_NE(errors[0].find(std::strerror(f.error)), std::string::npos) << errors[0];
      if (committed()) {
        EXPECT_TRUE(finish_result_set(results).empty());
        EXPECT_EQ(now(), as_contents(second)) << "call " << n;
      } else {
        EXPECT_TRUE(now() == as_contents(first) || now() == as_contents(second)) << "call " << n;
      }
    }
  }
}

// Every write comes before the commit: a failing one always leaves the
// previous set, and the error names the file being written.
TEST_F(ResultSet, FullDiskAtAnyWriteKeepsThePreviousSet) {
  // Each file takes ceil(size / 5) writes; the record's come last.
  std::vector<std::string> written_at_write;
  for (const result_file& f : second) {
    const std::size_t writes = (f.bytes.size() + bytes_a_write - 1) / bytes_a_write;
    written_at_write.insert(written_at_write.end(), writes, f.name);
  }
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "the save never ran through";
    start_from_first();
    int writes = 0;
    const std::vector<std::string> errors =
        write_result_set(results, second, failing_at("write", n, ENOSPC, writes));
    if (writes < n) {
      EXPECT_TRUE(errors.empty());
      break;
    }
    EXPECT_EQ(now(), as_contents(first)) << "write " << n;
    const std::size_t at = static_cast<std::size_t>(n - 1);
    const std::string file = at < written_at_write.size() ? written_at_write[at] : ".psse-commit";
    EXPECT_EQ(errors, std::vector<std::string>{path_of(file) +
                                               ": cannot be written: No space left on device"});
  }
}

TEST_F(ResultSet, RecoveryRemovesOnlyWhatAnInterruptedSaveLeft) {
  start_from_first();
  const contents leftovers = {{".info.txt.psse-tmp", "k = 2"},
                              {".c.png.psse-tmp", "PNG"},
                              {".psse-commit.psse-tmp", "psse result set 1\n"},
                              {"a.bmp.partial", "BM-old"},
                              {"c.png.partial", "PNG-old"}};
  const contents users = {{"notes.txt", "mine"},      {".notes.txt.psse-tmp", "mine"},
                          {"a.bmp.psse-tmp", "mine"}, {"a.bmp.partial.keep", "mine"},
                          {"x.bmp.partial", "mine"},  {".psse-commit.keep", "mine"}};
  replace_contents(folder.path(), with(with(as_contents(first), leftovers), users));
  EXPECT_TRUE(finish_result_set(results).empty());
  EXPECT_EQ(now(), with(as_contents(first), users));
}

// A record is only ever seen whole; anything else at its name commits
// nothing: the unfinished files go, the previous set stays, and it is said.
TEST_F(ResultSet, RecordThatIsNoneCommitsNothing) {
  const std::string bad_records[] = {
      "",
      "psse result set 1\na.bmp\n",
      "psse result set 1\na.bmp\nen",
      "psse result set 2\na.bmp\nend\n",
      "psse result set 1\r\na.bmp\r\nend\r\n",
      "psse result set 1\n../a.bmp\nend\n",
      "psse result set 1\nnotes.txt\nend\n",
      "psse result set 1\na.bmp\nend\nb.bmp\n",
      std::string("psse result set 1\0\na.bmp\nend\n", 29),
      "psse result set 1\n" + std::string(100000, 'a') + "\nend\n",
  };
  for (const std::string& record : bad_records) {
    SCOPED_TRACE(record.substr(0, 40));
    start_from_first();
    contents unfinished = {{".psse-commit", record}};
    for (const result_file& f : second) unfinished["." + f.name + ".psse-tmp"] = f.bytes;
    replace_contents(folder.path(), with(as_contents(first), unfinished));
    const std::vector<std::string> problems = finish_result_set(results);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].find(path_of(".psse-commit") + ": not a commit record ("), 0u)
        << problems[0];
    EXPECT_EQ(now(), as_contents(first));
  }
}

// Folders where the save needs a file stop it before anything is written.
TEST_F(ResultSet, FolderInTheWayStopsTheSaveAndIsNamed) {
  struct obstacle {
    std::string where;
    std::string save_error;
    bool recovery_complains;
  };
  const obstacle obstacles[] = {
      {"b.bmp", path_of("b.bmp") + ": cannot be replaced: Is a directory", false},
      {".a.bmp.psse-tmp", path_of("a.bmp") + ": cannot be written: Is a directory", false},
      {".psse-commit",
       path_of(".psse-commit") + ": an earlier save is unfinished; nothing was written", true},
  };
  for (const obstacle& o : obstacles) {
    SCOPED_TRACE(o.where);
    start_from_first();
    contents before = as_contents(first);
    before[o.where] = a_folder;
    replace_contents(folder.path(), before);
    EXPECT_EQ(finish_result_set(results).empty(), !o.recovery_complains);
    EXPECT_EQ(write_result_set(results, second), std::vector<std::string>{o.save_error});
    EXPECT_EQ(now(), before);
  }
}

}  // namespace
}  // namespace psse
