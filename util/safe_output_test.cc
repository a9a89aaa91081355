// Safe outputs on a real folder, both ways (an unnamed file, and the hidden
// file of a file system without them): what is at the name until the commit
// and after it, what is left in the folder after a fault at every step, links,
// FIFOs, modes, and a name that appears while the file is written.
#include "util/safe_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

constexpr char kOld[] = "the old file\n";
constexpr char kNew[] = "the new file, written whole\n";

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

// Runs each test both ways: true, an unnamed file; false, a hidden one.
class SafeOutputTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseUnnamedOutputs(GetParam() ? 1 : 0);
    out_ = dir_.File("out");
    std::filesystem::create_directory(out_);
    path_ = out_ + "/a.txt";
  }
  void TearDown() override { UseUnnamedOutputs(1); }

  // Opens path_ with rules and writes kNew, without committing.
  void OpenAndWrite(SafeOutputRules rules = {}) {
    ASSERT_EQ(SafeOutputOpen(&target_, &stream_, path_.c_str(), rules), 1)
        << std::strerror(errno);
    StreamPutText(&stream_, kNew);
  }

  int Commit() { return SafeOutputCommit(&target_, &stream_); }

  test::TempDir dir_;
  std::string out_;
  std::string path_;
  SafeOutput target_{};
  Stream stream_{};
};

TEST_P(SafeOutputTest, TheNameShowsTheOldFileUntilTheCommitThenTheNewOne) {
  test::WriteFile(path_, kOld);
  OpenAndWrite();
  StreamFlush(&stream_);
  EXPECT_EQ(test::ReadFile(path_), kOld);
  EXPECT_EQ(test::Listing(out_).size(), GetParam() ? 1u : 2u);
  EXPECT_EQ(Commit(), kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path_), kNew);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
  EXPECT_EQ(stream_.isOpen, 0);
}

TEST_P(SafeOutputTest, ANewNameAppearsOnlyAtTheCommit) {
  OpenAndWrite();
  StreamFlush(&stream_);
  EXPECT_FALSE(test::FileExists(path_));
  EXPECT_EQ(Commit(), kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path_), kNew);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
}

TEST_P(SafeOutputTest, DiscardLeavesTheOldFileAndNothingElse) {
  test::WriteFile(path_, kOld);
  OpenAndWrite();
  SafeOutputDiscard(&target_, &stream_);
  EXPECT_EQ(test::ReadFile(path_), kOld);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
  EXPECT_EQ(stream_.isOpen, 0);
}

TEST_P(SafeOutputTest, ModeOfANewFileAndOfAReplacedOne) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const mode_t before = umask(mask);
    std::filesystem::remove(path_);
    OpenAndWrite();
    EXPECT_EQ(Commit(), kOutputCommitted);
    EXPECT_EQ(ModeOf(path_), 0666 & ~mask);
    // A replaced file keeps its permission bits, whatever the umask.
    chmod(path_.c_str(), 0640);
    OpenAndWrite();
    EXPECT_EQ(Commit(), kOutputCommitted);
    EXPECT_EQ(ModeOf(path_), 0640u);
    umask(before);
  }
}

TEST_P(SafeOutputTest, LinksAtTheName) {
  const std::string victim = dir_.File("victim");
  test::WriteFile(victim, kOld);
  chmod(victim.c_str(), 0604);
  struct Case {
    const char* label;
    std::string leadsTo;
    bool follow;
    bool followed;  // the file it leads to gets the new bytes
  } kCases[] = {
      {"never followed", victim, false, false},
      {"the user's own, followed", victim, true, true},
      {"dangling, replaced", dir_.File("nothing"), true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    test::WriteFile(victim, kOld);
    std::filesystem::remove(path_);
    ASSERT_EQ(symlink(c.leadsTo.c_str(), path_.c_str()), 0);
    SafeOutputRules rules{};
    rules.followOwnLink = c.follow;
    OpenAndWrite(rules);
    EXPECT_EQ(Commit(), kOutputCommitted);
    if (c.followed) {
      EXPECT_EQ(LinkTarget(path_), victim);
      EXPECT_EQ(test::ReadFile(victim), kNew);
      EXPECT_EQ(ModeOf(victim), 0604u);
    } else {
      EXPECT_FALSE(std::filesystem::is_symlink(path_));
      EXPECT_EQ(test::ReadFile(path_), kNew);
      EXPECT_EQ(test::ReadFile(victim), kOld);
    }
    EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
  }
}

// A link made by someone else is replaced even where the user's own would be
// followed: it may lead anywhere its maker chose.
TEST_P(SafeOutputTest, AnotherUsersLinkIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  const std::string victim = dir_.File("victim");
  test::WriteFile(victim, kOld);
  ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0);
  ASSERT_EQ(lchown(path_.c_str(), 65534, 65534), 0);
  SafeOutputRules rules{};
  rules.followOwnLink = 1;
  OpenAndWrite(rules);
  EXPECT_EQ(Commit(), kOutputCommitted);
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(test::ReadFile(path_), kNew);
  EXPECT_EQ(test::ReadFile(victim), kOld);
}

TEST_P(SafeOutputTest, AFifoIsWrittenInPlaceAndAFolderRefused) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OpenAndWrite();
  EXPECT_EQ(target_.kind, kOutputDirect);
  EXPECT_EQ(Commit(), kOutputCommitted);
  char bytes[64] = {};
  EXPECT_EQ(read(reader, bytes, sizeof bytes - 1),
            static_cast<ssize_t>(std::strlen(kNew)));
  EXPECT_STREQ(bytes, kNew);
  close(reader);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
  EXPECT_TRUE(std::filesystem::is_fifo(path_));

  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  EXPECT_EQ(SafeOutputOpen(&target_, &stream_, path_.c_str(), {}), 0);
  EXPECT_EQ(errno, EISDIR);
}

// A read-only file in a folder the user may write to: opening it for writing
// would fail, and so does the output, though a rename could replace it.
// Root may write any file, so as root the open is tried by "nobody".
TEST_P(SafeOutputTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  test::WriteFile(path_, kOld);
  chmod(path_.c_str(), 0444);
  chmod(dir_.path().c_str(), 0777);
  chmod(out_.c_str(), 0777);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (SafeOutputOpen(&target_, &stream_, path_.c_str(), {}) != 0) _exit(1);
    _exit(errno == EACCES ? 0 : 2);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::ReadFile(path_), kOld);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
}

// The file being read is never an output, by whatever name or link it is
// reached, followed or not.
TEST_P(SafeOutputTest, TheInputIsRefusedByEveryName) {
  const std::string input = out_ + "/input.bin";
  test::WriteFile(input, kOld);
  ASSERT_EQ(symlink(input.c_str(), (out_ + "/soft").c_str()), 0);
  ASSERT_EQ(link(input.c_str(), (out_ + "/hard").c_str()), 0);
  for (const std::string& name :
       {input, out_ + "/./input.bin", out_ + "/soft", out_ + "/hard"}) {
    for (const int follow : {0, 1}) {
      SCOPED_TRACE(name + (follow ? ", following" : ""));
      SafeOutputRules rules{};
      rules.followOwnLink = static_cast<int16_t>(follow);
      rules.input = input.c_str();
      EXPECT_EQ(SafeOutputOpen(&target_, &stream_, name.c_str(), rules), 0);
      EXPECT_EQ(errno, EINVAL);
    }
  }
  // Nor as the answer given when the name is asked for again.
  SafeOutputRules rules{};
  rules.keepNewName = 1;
  rules.input = input.c_str();
  OpenAndWrite(rules);
  test::WriteFile(path_, kOld);
  ASSERT_EQ(Commit(), kOutputNameTaken);
  EXPECT_EQ(SafeOutputCommitAs(&target_, &stream_, (out_ + "/hard").c_str()),
            kOutputFailed);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(test::ReadFile(input), kOld);
  EXPECT_EQ(test::Listing(out_),
            (std::set<std::string>{"input.bin", "soft", "hard", "a.txt"}));
}

// keepNewName: a file that appears at a name free at the open is kept; the
// output then takes another name, or replaces it on a second answer.
TEST_P(SafeOutputTest, ANameTakenMeanwhileIsKept) {
  SafeOutputRules rules{};
  rules.keepNewName = 1;
  OpenAndWrite(rules);
  test::WriteFile(path_, kOld);
  EXPECT_EQ(Commit(), kOutputNameTaken);
  EXPECT_EQ(test::ReadFile(path_), kOld);
  const std::string other = out_ + "/a-1.txt";
  EXPECT_EQ(SafeOutputCommitAs(&target_, &stream_, other.c_str()),
            kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path_), kOld);
  EXPECT_EQ(test::ReadFile(other), kNew);
  EXPECT_EQ(test::Listing(out_), (std::set<std::string>{"a.txt", "a-1.txt"}));

  // Answered with the taken name itself: replaced.
  std::filesystem::remove(path_);
  OpenAndWrite(rules);
  test::WriteFile(path_, kOld);
  EXPECT_EQ(Commit(), kOutputNameTaken);
  EXPECT_EQ(SafeOutputCommitAs(&target_, &stream_, path_.c_str()),
            kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path_), kNew);
  EXPECT_EQ(test::Listing(out_), (std::set<std::string>{"a.txt", "a-1.txt"}));
}

TEST_P(SafeOutputTest, WithoutKeepingANameTakenMeanwhileIsReplaced) {
  OpenAndWrite();
  test::WriteFile(path_, kOld);
  EXPECT_EQ(Commit(), kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path_), kNew);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
}

TEST_P(SafeOutputTest, ASignalHandlerRemovesOnlyHiddenFiles) {
  test::WriteFile(path_, kOld);
  OpenAndWrite();
  StreamFlush(&stream_);
  RemoveHiddenOutputs();
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
  EXPECT_EQ(test::ReadFile(path_), kOld);
  SafeOutputDiscard(&target_, &stream_);
  EXPECT_EQ(test::Listing(out_), std::set<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(Ways, SafeOutputTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Unnamed" : "Hidden";
                         });

// A fault at each step of replacing a file, for both ways: the old file
// stays byte for byte, nothing else is left, nothing stays open.
struct StepFault {
  FileCall kind;
  int error;
};

class SafeOutputFaultTest
    : public testing::TestWithParam<std::tuple<bool, StepFault>> {};

TEST_P(SafeOutputFaultTest, TheOldFileSurvivesAndNothingIsLeft) {
  const bool unnamed = std::get<0>(GetParam());
  const StepFault fault = std::get<1>(GetParam());
  UseUnnamedOutputs(unnamed ? 1 : 0);
  test::TempDir dir;
  const std::string path = dir.File("a.txt");
  // Big enough for several writes.
  const std::string old = test::RandomBytes(3 * kStreamBufferSize, 1);
  const std::string fresh = test::RandomBytes(3 * kStreamBufferSize, 2);
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << FileCallName(fault.kind) << " " << nth);
    test::WriteFile(path, old);
    SafeOutput target{};
    Stream stream{};
    int result = kOutputFailed;
    int calls = 0;
    {
      FailingFileSystem files;
      files.FailCall(fault.kind, nth, fault.error);
      if (SafeOutputOpen(&target, &stream, path.c_str(), {})) {
        StreamPutBytes(&stream, fresh.data(), static_cast<int>(fresh.size()));
        result = SafeOutputCommit(&target, &stream);
      }
      calls = files.Calls(fault.kind);
      EXPECT_EQ(files.OpenDescriptors(), 0);
    }
    if (calls < nth) {
      // Every call of the kind made it (this way may take none): the file
      // was replaced.
      EXPECT_EQ(result, kOutputCommitted);
      EXPECT_TRUE(test::ReadFile(path) == fresh);
      break;
    }
    EXPECT_EQ(result, kOutputFailed);
    EXPECT_TRUE(test::ReadFile(path) == old);
    EXPECT_EQ(test::Listing(dir.path()), std::set<std::string>{"a.txt"});
  }
  UseUnnamedOutputs(1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SafeOutputFaultTest,
    testing::Combine(testing::Bool(),
                     testing::Values(StepFault{FileCall::kStat, EIO},
                                     StepFault{FileCall::kCreate, ENOSPC},
                                     StepFault{FileCall::kChmod, EPERM},
                                     StepFault{FileCall::kWrite, ENOSPC},
                                     StepFault{FileCall::kLink, EIO},
                                     StepFault{FileCall::kClose, EIO},
                                     StepFault{FileCall::kRename, EIO})),
    [](const testing::TestParamInfo<std::tuple<bool, StepFault>>& info) {
      return std::string(std::get<0>(info.param) ? "Unnamed_" : "Hidden_") +
             FileCallName(std::get<1>(info.param).kind);
    });

// The hidden way's file system without O_TMPFILE: the unnamed file's create
// fails as such a file system makes it fail, and the output goes through a
// hidden file instead.
TEST(SafeOutputFallbackTest, NoUnnamedFilesMeansAHiddenFile) {
  test::TempDir dir;
  const std::string path = dir.File("a.txt");
  SafeOutput target{};
  Stream stream{};
  FailingFileSystem files;
  files.FailCall(FileCall::kCreate, 1, EOPNOTSUPP);
  ASSERT_EQ(SafeOutputOpen(&target, &stream, path.c_str(), {}), 1);
  EXPECT_EQ(target.kind, kOutputHidden);
  EXPECT_EQ(test::Listing(dir.path()).size(), 1u);
  EXPECT_EQ(test::Listing(dir.path()).begin()->rfind(".a.txt.", 0), 0u);
  StreamPutText(&stream, kNew);
  EXPECT_EQ(SafeOutputCommit(&target, &stream), kOutputCommitted);
  EXPECT_EQ(test::ReadFile(path), kNew);
  EXPECT_EQ(test::Listing(dir.path()), std::set<std::string>{"a.txt"});
  EXPECT_EQ(files.OpenDescriptors(), 0);
}

}  // namespace
