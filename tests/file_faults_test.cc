// Faults of the file system under each session, made through the file seam:
// an open, create, read, write or close that fails at the first, a middle or
// the last such call of an encode, a decode of three attachments (two named
// by their header, one found by its data) and a write of the settings. Each
// run is first made without a fault, to count the calls and see which file
// each is on. After the fault: the session's message, nothing left open, no
// partial file, and every file finished before the fault kept whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "decode/decode_session.h"
#include "encode/encode_file.h"
#include "resources/menu_resource.h"
#include "shell/shell_test_fixture.h"
#include "state/app_state.h"
#include "tests/test_support.h"
#include "util/failing_file_system.h"
#include "util/text.h"

// Test names and messages show a kind by its name.
void PrintTo(FileCall kind, std::ostream* out) { *out << FileCallName(kind); }

namespace {

enum class Position { kFirst, kMiddle, kLast };

void PrintTo(Position position, std::ostream* out) {
  static const char* const kNames[] = {"first", "middle", "last"};
  *out << kNames[static_cast<int>(position)];
}

using Fault = std::tuple<FileCall, Position>;

// The call of kind that position names, counted from 1 among count calls.
int CallNumber(Position position, int count) {
  switch (position) {
    case Position::kFirst:
      return 1;
    case Position::kMiddle:
      return (count + 1) / 2;
    case Position::kLast:
      return count;
  }
  return 0;
}

// The nth logged call of kind.
const FileCallRecord& NthCall(const FailingFileSystem& files, FileCall kind,
                              int n) {
  static const FileCallRecord kNone{FileCall::kOpen, ""};
  int seen = 0;
  for (const FileCallRecord& call : files.Log()) {
    if (call.kind == kind && ++seen == n) return call;
  }
  ADD_FAILURE() << "no call " << n << " of " << FileCallName(kind);
  return kNone;
}

// Which output the nth logged call of kind is on: the outputs are made in
// turn, each by one create in folder, and a call on an output's descriptor
// carries the path it was made with (the folder itself for an unnamed
// file). Returns the output's number from 0, or -1 for a call elsewhere.
int OutputOfCall(const FailingFileSystem& files, FileCall kind, int n,
                 const std::string& folder) {
  int creates = 0;
  int seen = 0;
  for (const FileCallRecord& call : files.Log()) {
    const bool onOutput = call.path.rfind(folder, 0) == 0;
    if (call.kind == FileCall::kCreate && onOutput) ++creates;
    if (call.kind == kind && ++seen == n) return onOutput ? creates - 1 : -1;
  }
  ADD_FAILURE() << "no call " << n << " of " << FileCallName(kind);
  return -1;
}

std::string FaultName(const testing::TestParamInfo<Fault>& info) {
  return testing::PrintToString(std::get<0>(info.param)) + "_" +
         testing::PrintToString(std::get<1>(info.param));
}

const auto kSessionFaults = testing::Combine(
    testing::Values(FileCall::kOpen, FileCall::kCreate, FileCall::kRead,
                    FileCall::kWrite, FileCall::kClose),
    testing::Values(Position::kFirst, Position::kMiddle, Position::kLast));

// A session on the fake backend, run once to count and once with the fault.
class SessionFaultTest : public test::PelkorTest,
                         public testing::WithParamInterface<Fault> {
 protected:
  FileCall Kind() const { return std::get<0>(GetParam()); }

  // A fresh start for the run with the fault: the fixture's state again.
  void Restart() { test::PelkorTest::SetUp(); }

  // One message box of the sessions' style, or none when text is empty.
  void ExpectMessage(const std::string& text, const std::string& caption) {
    if (text.empty()) {
      EXPECT_TRUE(fake_->messageBoxes.empty())
          << fake_->messageBoxes[0].text << " / "
          << fake_->messageBoxes[0].caption;
      return;
    }
    ASSERT_EQ(fake_->messageBoxes.size(), 1u);
    EXPECT_EQ(fake_->messageBoxes[0].text, text);
    EXPECT_EQ(fake_->messageBoxes[0].caption, caption);
  }
};

// --- Encode ---

class EncodeFaultTest : public SessionFaultTest {
 protected:
  // 200 000 bytes: four reads of the input and five writes of the output.
  void SetUp() override {
    test::PelkorTest::SetUp();
    input_ = dir_.File("Photo.JPG");
    test::WriteFile(input_, test::RandomBytes(200000, 21));
  }

  int16_t Encode(const std::string& output) {
    fake_->AnswerFileDialog(output);
    return EncodeFile(input_.c_str());
  }

  std::string input_;
};

TEST_P(EncodeFaultTest, ReportsAndKeepsNothingHalfWritten) {
  const std::string output = dir_.File("Photo.B64");
  int n = 0;
  {
    FailingFileSystem files;
    ASSERT_EQ(Encode(dir_.File("count.B64")), 1);
    n = CallNumber(std::get<1>(GetParam()), files.Calls(Kind()));
  }
  ASSERT_GT(n, 0);
  std::filesystem::remove(dir_.File("count.B64"));
  Restart();
  const int descriptors = test::CountOpenDescriptors();

  FailingFileSystem files;
  files.FailCall(Kind(), n, Kind() == FileCall::kWrite ? ENOSPC : EIO);
  EXPECT_EQ(Encode(output), 0);

  // The input is closed first, so a failing first close is the input's.
  const bool inputFault = Kind() == FileCall::kOpen ||
                          Kind() == FileCall::kRead ||
                          (Kind() == FileCall::kClose && n == 1);
  if (Kind() == FileCall::kOpen) {
    ExpectMessage("Can't Open Input File", input_);
  } else if (Kind() == FileCall::kCreate) {
    ExpectMessage("Can't Open Output File", output);
  } else if (inputFault) {
    ExpectMessage("Can't Read Input File", input_);
  } else {
    ExpectMessage("Can't Write Output File", output);
  }
  EXPECT_EQ(test::Listing(dir_.path()), std::set<std::string>{"Photo.JPG"});
  EXPECT_EQ(files.OpenDescriptors(), 0);
  EXPECT_EQ(test::CountOpenDescriptors(), descriptors);
  EXPECT_EQ(app.encodeBusy, 0);
  EXPECT_EQ(app.encodeInput.isOpen, 0);
  EXPECT_EQ(app.encodeOutput.isOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, EncodeFaultTest, kSessionFaults, FaultName);

// --- Decode ---

// A mail of three attachments: a.bin and b.bin named by their headers, then
// one without a name whose data shows a JPEG, which runs to the end of the
// input (no closing boundary) and is saved as the input's name with .jpg.
// b is large, so the middle read of the input falls inside its body.
class DecodeFaultTest : public SessionFaultTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    bytes_ = {test::RandomBytes(100000, 31), test::RandomBytes(400000, 32),
              "\xFF\xD8\xFF" + test::RandomBytes(100000, 33)};
    std::string mail =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (const char* name : {"a.bin", "b.bin"}) {
      const std::string& part = bytes_[name[0] - 'a'];
      mail += std::string("--b\r\nContent-Type: application/octet-stream; ") +
              "name=\"" + name +
              "\"\r\nContent-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment; filename=\"" +
              name + "\"\r\n\r\n" + test::Base64Text(part, 76, "\r\n");
    }
    mail +=
        "--b\r\nContent-Type: image/jpeg\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        test::Base64Text(bytes_[2], 76, "\r\n");
    input_ = dir_.File("m.txt");
    test::WriteFile(input_, mail);
  }

  // A whole session with Auto Decode into folder.
  void Decode(const std::string& folder) {
    std::filesystem::create_directory(folder);
    app.autoDecode = 1;
    CopyText(app.decodeOutputDir, kPathCapacity, folder.c_str());
    app.decodeOutputDirEmpty = 0;
    test::RunDecodeSession(input_, 10);
  }

  // The attachments, in order, as saved into folder.
  std::vector<std::string> Outputs(const std::string& folder) const {
    return {folder + "/a.bin", folder + "/b.bin", folder + "/m.jpg"};
  }

  // Expects exactly the first count attachments in folder, whole.
  void ExpectKept(const std::string& folder, size_t count) {
    std::set<std::string> wanted;
    for (size_t i = 0; i < count; ++i) {
      const std::string path = Outputs(folder)[i];
      wanted.insert(std::filesystem::path(path).filename().string());
      EXPECT_TRUE(test::ReadFile(path) == bytes_[i]) << path;
    }
    EXPECT_EQ(test::Listing(folder), wanted);
  }

  std::vector<std::string> bytes_;
  std::string input_;
};

TEST_P(DecodeFaultTest, ReportsAndKeepsTheFilesBeforeIt) {
  const Position position = std::get<1>(GetParam());
  const std::string counted = dir_.File("count");
  const std::string out = dir_.File("out");
  int n = 0;
  int output = -1;  // the output the failing call is on; -1: the input
  {
    FailingFileSystem files;
    Decode(counted);
    ExpectKept(counted, 3);
    ASSERT_TRUE(fake_->messageBoxes.empty());
    n = CallNumber(position, files.Calls(Kind()));
    ASSERT_GT(n, 0);
    output = OutputOfCall(files, Kind(), n, counted);
    if (output < 0) {
      ASSERT_EQ(NthCall(files, Kind(), n).path, input_);
    }
  }
  // The file of the same call in the run into out.
  const std::string onPath = output >= 0 ? Outputs(out)[output] : input_;
  Restart();
  const int descriptors = test::CountOpenDescriptors();

  FailingFileSystem files;
  files.FailCall(Kind(), n, Kind() == FileCall::kWrite ? ENOSPC : EIO);
  Decode(out);

  const std::vector<std::string> outputs = Outputs(out);
  // The attachment the call is on; 3: the input.
  const size_t attachment =
      output >= 0 ? static_cast<size_t>(output) : outputs.size();
  switch (Kind()) {
    case FileCall::kOpen:
      ExpectMessage("Unable to Open Input File", input_);
      ExpectKept(out, 0);
      break;
    case FileCall::kCreate:
      ExpectMessage("Unable to Open Output File", onPath);
      ExpectKept(out, attachment);
      break;
    case FileCall::kRead:
      // The first read is the first pass's first line: with no line at all
      // the session takes the input for empty. A later one fails the body
      // it falls in (b's for the middle read, the last one's at its end).
      if (position == Position::kFirst) {
        ExpectMessage("No Data to Decode", input_);
        ExpectKept(out, 0);
      } else {
        ExpectMessage("Unable to Read Input File", input_);
        ExpectKept(out, position == Position::kMiddle ? 1 : 2);
      }
      break;
    case FileCall::kWrite:
    case FileCall::kClose:
      if (attachment < outputs.size()) {
        ExpectMessage("Unable to Write Output File", onPath);
        ExpectKept(out, attachment);
      } else {
        // The input's close, once every attachment is saved, loses nothing.
        ASSERT_EQ(onPath, input_);
        ExpectMessage("", "");
        ExpectKept(out, 3);
      }
      break;
    default:
      FAIL() << FileCallName(Kind());
  }
  EXPECT_EQ(files.OpenDescriptors(), 0);
  EXPECT_EQ(test::CountOpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Calls, DecodeFaultTest, kSessionFaults, FaultName);

// --- Settings ---

// A toggle of Auto Close writes pelkor.ini through a new file renamed over
// it. A fault before the rename keeps the old file and loses the change; one
// after it (the sync of the folder, the close of the old file) keeps the
// change. Either way the toggle holds for the run, no message is shown, and
// nothing is left beside the file.
class SettingsFaultTest : public ShellTest,
                          public testing::WithParamInterface<Fault> {};

TEST_P(SettingsFaultTest, KeepsTheOldFileOrTheNewOneWhole) {
  const FileCall kind = std::get<0>(GetParam());
  const std::string before = "; mine\n[Options]\nautodecode=1\n";
  const std::string after = "; mine\n[Options]\nautodecode=1\nautoclose=1\n";
  const std::string folder = Path("config/pelkor");
  int n = 0;
  bool afterRename = false;
  {
    WriteIni(before);
    StartWindow();
    FailingFileSystem files;
    Command(IDM_AUTO_CLOSE);
    ASSERT_EQ(ReadIni(), after);
    n = CallNumber(std::get<1>(GetParam()), files.Calls(kind));
    ASSERT_GT(n, 0) << FileCallName(kind);
    int seen = 0;
    for (const FileCallRecord& call : files.Log()) {
      if (call.kind == FileCall::kRename) afterRename = true;
      if (call.kind == kind && ++seen == n) break;
    }
  }
  WriteIni(before);
  RestartWindow();
  const int descriptors = test::CountOpenDescriptors();

  FailingFileSystem files;
  files.FailCall(kind, n, kind == FileCall::kWrite ? ENOSPC : EIO);
  Command(IDM_AUTO_CLOSE);
  EXPECT_EQ(app.autoClose, 1);
  EXPECT_EQ(CheckMark(IDM_AUTO_CLOSE), 1);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(ReadIni(), afterRename ? after : before);
  EXPECT_EQ(test::Listing(folder), std::set<std::string>{"pelkor.ini"});
  EXPECT_EQ(files.OpenDescriptors(), 0);
  EXPECT_EQ(test::CountOpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Calls, SettingsFaultTest, kSessionFaults, FaultName);

}  // namespace
