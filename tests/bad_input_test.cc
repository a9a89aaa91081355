// Inputs that are not plain files, or stop being files, handed to both
// sessions: a directory, a FIFO with no writer, a name that goes away
// between the size check and the open (or after the open), and a file of
// zero bytes. Each is refused or ends cleanly: no hang, nothing half written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/decode_session.h"
#include "encode/encode_file.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/file_services.h"
#include "util/text.h"

namespace {

constexpr char kCantOpenInput[] = "Can't Open Input File";
constexpr char kUnableToOpenInput[] = "Unable to Open Input File";
// A FIFO that blocked an open or a read would stop the test for good; this
// ends it instead (the default action of SIGALRM ends the process).
constexpr unsigned kHangGuardSeconds = 60;

class BadInputTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    out_ = dir_.File("out");
    ASSERT_EQ(mkdir(out_.c_str(), 0700), 0);
    CopyText(app.encodeOutputDir, kPathCapacity, out_.c_str());
    CopyText(app.decodeOutputDir, kPathCapacity, out_.c_str());
    app.decodeOutputDirEmpty = 0;
  }

  int16_t Encode(const std::string& input, const std::string& output) {
    fake_->AnswerFileDialog(output);
    return EncodeFile(input.c_str());
  }

  // A whole decode session, save dialogs answered with autoDecode.
  void Decode(const std::string& path) {
    app.autoDecode = 1;
    test::RunDecodeSession(path, 100);
  }

  std::vector<std::string> Messages() {
    std::vector<std::string> shown;
    for (const auto& box : fake_->messageBoxes) {
      shown.push_back(box.text + " / " + box.caption);
    }
    fake_->messageBoxes.clear();
    return shown;
  }

  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Both sessions refuse input with their input message, ask nothing and
  // write nothing.
  void ExpectBothRefuse(const std::string& input) {
    EXPECT_EQ(Encode(input, out_ + "/x.B64"), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kCantOpenInput) +
                                                   " / " + input});
    EXPECT_EQ(app.encodeBusy, 0);
    Decode(input);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              std::string(kUnableToOpenInput) + " / " + input});
    EXPECT_TRUE(fake_->fileDialogs.empty());
    EXPECT_TRUE(OutputNames().empty());
  }

  std::string out_;
};

TEST_F(BadInputTest, DirectoryIsRefusedByBothSessions) {
  ExpectBothRefuse(dir_.path());
  EXPECT_TRUE(IsDirectory(dir_.path().c_str()));
}

TEST_F(BadInputTest, FifoWithNoWriterEndsAtOnceAndIsNeverRemoved) {
  const std::string fifo = dir_.File("pipe.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  alarm(kHangGuardSeconds);
  // Read: no writer is end of input at once, so the encoder writes an empty
  // file's encoding and the decoder finds no data.
  EXPECT_EQ(Encode(fifo, out_ + "/pipe.B64"), 1);
  EXPECT_EQ(test::ReadFile(out_ + "/pipe.B64"),
            test::EncodedHeader("pipe.txt") + "\r\n");
  Decode(fifo);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"No Data to Decode / " + fifo});
  // Write: a FIFO with no reader cannot be opened without waiting, so it is
  // refused as an output.
  test::WriteFile(dir_.File("a.bin"), "abc");
  EXPECT_EQ(Encode(dir_.File("a.bin"), fifo), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Can't Open Output File / " + fifo});
  alarm(0);
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(BadInputTest, NameGoneBeforeTheSizeCheck) {
  // A link whose file has gone: no size, no open.
  const std::string link = dir_.File("gone.jpg");
  ASSERT_EQ(symlink(dir_.File("removed.jpg").c_str(), link.c_str()), 0);
  ExpectBothRefuse(link);
}

TEST_F(BadInputTest, NameGoneBetweenTheSizeCheckAndTheOpen) {
  // What a file that goes between the two calls leaves the sessions with: a
  // name whose size can be looked up but that cannot be opened. A socket is
  // exactly that, and stays so for the whole test.
  const std::string socketPath = dir_.File("s.jpg");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_GE(FileSizeByName(socketPath.c_str()), 0);
  ExpectBothRefuse(socketPath);
  close(fd);
}

TEST_F(BadInputTest, NameGoneAfterTheOpenIsReadWhole) {
  // Removed while the session asks where to save: the open input is still
  // read to its end.
  const std::string bytes = test::RandomBytes(5000, 11);
  const std::string input = dir_.File("photo.bin");
  test::WriteFile(input, bytes);
  std::string removing = input;
  fake_->onFileDialog = [&removing](const fake::FileDialogCall&) {
    unlink(removing.c_str());
  };
  const std::string encoded = dir_.File("photo.B64");
  ASSERT_EQ(Encode(input, encoded), 1);
  EXPECT_FALSE(test::FileExists(input));

  removing = encoded;
  app.autoDecode = 0;
  fake_->AnswerFileDialog(out_ + "/photo.bin");
  CopyText(app.fileName, kPathCapacity, encoded.c_str());
  app.sessionDone = 0;
  while (app.sessionDone == 0) DecodeNext();
  EXPECT_FALSE(test::FileExists(encoded));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(test::ReadFile(out_ + "/photo.bin") == bytes);
}

TEST_F(BadInputTest, ZeroBytesEncodeAndComeBackAsZeroBytes) {
  const std::string input = dir_.File("empty.dat");
  test::WriteFile(input, "");
  ASSERT_EQ(Encode(input, dir_.File("empty.B64")), 1);
  EXPECT_EQ(test::ReadFile(dir_.File("empty.B64")),
            test::EncodedHeader("empty.dat") + "\r\n");
  Decode(dir_.File("empty.B64"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"empty.dat"});
  EXPECT_EQ(test::ReadFile(out_ + "/empty.dat"), "");
  // As a mail text, zero bytes hold nothing to decode.
  Decode(input);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"No Data to Decode / " + input});
}

}  // namespace
