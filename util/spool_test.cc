// Spooling a pipe into a file without a name: the bytes whole and read from
// the start, nothing left in the folder on success or on any fault of the
// file seam, and which side failed.
#include "util/spool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/test_support.h"
#include "util/failing_file_system.h"

namespace {

class SpoolTest : public ::testing::Test {
 protected:
  // A pipe whose writer process sends bytes and ends; the read end.
  int PipeOf(const std::string& bytes) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    writer_ = fork();
    if (writer_ == 0) {
      close(ends[0]);
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            write(ends[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) _exit(1);
        done += static_cast<size_t>(n);
      }
      _exit(0);
    }
    close(ends[1]);
    return ends[0];
  }

  void TearDown() override {
    if (writer_ > 0) waitpid(writer_, nullptr, 0);
  }

  // Everything fd holds from where it stands.
  static std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

  pid_t writer_ = -1;
  test::TempDir dir_;
};

TEST_F(SpoolTest, CopiesThePipeWholeIntoAFileWithoutAName) {
  // Several copies' worth, and not a multiple of one.
  const std::string bytes = test::RandomBytes(5 * kSpoolCopySize + 17, 4);
  const int in = PipeOf(bytes);
  int readFailed = -1;
  const int fd = SpoolToUnnamedFile(in, dir_.path().c_str(), &readFailed);
  close(in);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(readFailed, 0);
  EXPECT_TRUE(test::Listing(dir_.path()).empty());
  EXPECT_EQ(ReadAll(fd), bytes);
  close(fd);
}

// Each step failed in turn: the result says which side failed, the folder
// stays empty and the seam holds no descriptor open. Without O_TMPFILE the
// spool is made by name and unlinked at once.
TEST_F(SpoolTest, EveryFaultLeavesNothing) {
  struct Case {
    const char* what;
    FileCall kind;
    int n;
    int error;
    bool onward;
    int readFailed;  // -1: the spool is made after all
  };
  const Case kCases[] = {
      {"no O_TMPFILE: made by name", FileCall::kCreate, 1, EOPNOTSUPP, false,
       -1},
      {"no room for the file", FileCall::kCreate, 1, ENOSPC, false, 0},
      {"no O_TMPFILE, no named file", FileCall::kCreate, 1, EOPNOTSUPP, true,
       0},
      {"first write", FileCall::kWrite, 1, ENOSPC, false, 0},
      {"a later write", FileCall::kWrite, 3, EIO, false, 0},
      {"first read", FileCall::kRead, 1, EIO, false, 1},
      {"a later read", FileCall::kRead, 4, EIO, false, 1},
      {"the named file's unlink", FileCall::kUnlink, 1, EACCES, false, 0},
      {"the seek back to the start", FileCall::kSeek, 1, EIO, false, 0},
  };
  const std::string bytes = test::RandomBytes(4 * kSpoolCopySize, 5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const int in = PipeOf(bytes);
    int fd = -1;
    int readFailed = -1;
    {
      FailingFileSystem files;
      // The unlink row needs the named way, which the O_TMPFILE fault gives.
      if (c.kind == FileCall::kUnlink) {
        files.FailCall(FileCall::kCreate, 1, EOPNOTSUPP);
      }
      if (c.onward) {
        files.FailCallsFrom(c.kind, c.n, c.error);
      } else {
        files.FailCall(c.kind, c.n, c.error);
      }
      fd = SpoolToUnnamedFile(in, dir_.path().c_str(), &readFailed);
      if (c.readFailed < 0) {
        ASSERT_GE(fd, 0);
        EXPECT_EQ(ReadAll(fd), bytes);
        close(fd);
      } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(readFailed, c.readFailed);
        EXPECT_EQ(files.OpenDescriptors(), 0);
      }
    }
    close(in);
    waitpid(writer_, nullptr, 0);
    writer_ = -1;
    EXPECT_TRUE(test::Listing(dir_.path()).empty());
  }
}

}  // namespace
