// The decode session on the fake backend: one pass per attachment, names from
// headers or from the data, the save dialog, the messages, the automatic
// options, and the mends (safe names, where a body starts, write errors).
#include "decode/decode_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encode/encode_file.h"
#include "platform/window_record.h"
#include "state/app_state.h"
#include "tests/test_support.h"

namespace {

constexpr char kCrLf[] = "\r\n";

// Base64 of bytes in lines of 76, each ended by CR LF (as mail programs do).
std::string Base64Lines(const std::string& bytes) {
  return test::Base64Text(bytes, 76, kCrLf);
}

// A MIME part header naming the attachment, then the body.
std::string Part(const std::string& name, const std::string& bytes) {
  return "Content-Type: application/octet-stream; name=\"" + name +
         "\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name +
         "\"\r\n"
         "\r\n" +
         Base64Lines(bytes);
}

class DecodeSessionTest : public test::PelkorTest {
 protected:
  void SetUp() override {
    test::PelkorTest::SetUp();
    out_ = dir_.File("out");
    std::filesystem::create_directory(out_);
    SetOutputDir(out_);
  }

  void SetOutputDir(const std::string& dir) {
    CopyText(app.decodeOutputDir, kPathCapacity, dir.c_str());
    app.decodeOutputDirEmpty = dir.empty() ? 1 : 0;
  }

  // Runs a whole session on path as the shell does: reset, then passes until
  // the session is done. Returns the number of passes.
  int Decode(const std::string& path) {
    return test::RunDecodeSession(path, 1000);
  }

  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string out_;
};

TEST_F(DecodeSessionTest, OwnEncodedFileComesBackWithItsHeaderName) {
  const std::string photo = test::RandomBytes(5000, 1);
  test::WriteFile(dir_.File("Photo.JPG"), photo);
  CopyText(app.encodeOutputDir, kPathCapacity, dir_.path().c_str());
  fake_->AnswerFileDialog(dir_.File("Photo.B64"));
  ASSERT_EQ(EncodeFile(dir_.File("Photo.JPG").c_str()), 1);

  fake_->AnswerFileDialog(out_ + "/photo.jpg");
  EXPECT_EQ(Decode(dir_.File("Photo.B64")), 1);
  EXPECT_EQ(test::ReadFile(out_ + "/photo.jpg"), photo);
  ASSERT_EQ(fake_->fileDialogs.size(), 2u);
  const fake::FileDialogCall& save = fake_->fileDialogs[1];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.owner, window_);
  EXPECT_EQ(save.filters.size(), 28u);
  EXPECT_EQ(save.filters[0], "JPEG(*.JPG)");
  EXPECT_EQ(save.filterIndex, 0u);  // a header name preselects nothing
  EXPECT_EQ(save.file, out_ + "/photo.jpg");
  EXPECT_EQ(save.initialDir, out_ + "/photo.jpg");
  EXPECT_FALSE(save.hasTitle);
  EXPECT_FALSE(save.defaultExtension);
  EXPECT_EQ(save.flags, 0x0806u);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  ASSERT_GE(fake_->titles.size(), 2u);
  EXPECT_EQ(fake_->titles[fake_->titles.size() - 2].title,
            "decoding Photo.B64");
  EXPECT_EQ(fake_->titles.back().title, "Pelkor");
  EXPECT_EQ(app.progressPos, 296);
}

TEST_F(DecodeSessionTest, OutputDirectoryWithOrWithoutSlashAndUnset) {
  const std::string mail = Part("a.bin", "abc");
  test::WriteFile(dir_.File("m.txt"), mail);
  struct Case {
    std::string setting;
    std::string proposed;
  } cases[] = {
      {out_, out_ + "/a.bin"},
      {out_ + "/", out_ + "/a.bin"},
      {"", "a.bin"},  // no output directory: the bare name
  };
  for (const Case& c : cases) {
    SetOutputDir(c.setting);
    fake_->CancelFileDialog();
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(fake_->fileDialogs.back().file, c.proposed) << c.setting;
    EXPECT_EQ(fake_->messageBoxes.back().text, "Save Operation Cancelled");
    EXPECT_EQ(fake_->messageBoxes.back().caption, c.proposed);
  }
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(DecodeSessionTest, EmptyInputSaysNoDataAndMakesNoFile) {
  test::WriteFile(dir_.File("empty.txt"), "");
  EXPECT_EQ(Decode(dir_.File("empty.txt")), 1);
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "No Data to Decode");
  EXPECT_EQ(fake_->messageBoxes[0].caption, dir_.File("empty.txt"));
  EXPECT_EQ(fake_->messageBoxes[0].type, MB_OKCANCEL);
  EXPECT_TRUE(fake_->fileDialogs.empty());
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(DecodeSessionTest, InputThatCannotBeOpened) {
  for (const std::string& path : {dir_.File("missing.txt"), dir_.path()}) {
    fake_->messageBoxes.clear();
    Decode(path);
    ASSERT_EQ(fake_->messageBoxes.size(), 1u) << path;
    EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Input File");
    EXPECT_EQ(fake_->messageBoxes[0].caption, path);
  }
}

TEST_F(DecodeSessionTest, MultipartGivesOneFilePerAttachmentAndAQuietEnd) {
  const std::string first = test::RandomBytes(1000, 2);
  const std::string second = test::RandomBytes(777, 3);
  const std::string mail =
      "From: someone\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XyZ\"\r\n\r\n"
      "--XyZ\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
      "--XyZ\r\n" +
      Part("first.bin", first) + "--XyZ\r\n" + Part("second.dat", second) +
      "--XyZ--\r\n";
  test::WriteFile(dir_.File("mail.txt"), mail);
  fake_->AnswerFileDialog(out_ + "/first.bin");
  fake_->AnswerFileDialog(out_ + "/second.dat");
  EXPECT_EQ(Decode(dir_.File("mail.txt")), 3);  // the third pass finds nothing
  EXPECT_EQ(fake_->fileDialogs.size(), 2u);
  EXPECT_TRUE(fake_->messageBoxes.empty());
  EXPECT_EQ(test::ReadFile(out_ + "/first.bin"), first);
  EXPECT_EQ(test::ReadFile(out_ + "/second.dat"), second);
}

TEST_F(DecodeSessionTest, CancelOnTheFirstOfTwoDecodesNeither) {
  const std::string mail = "--b\r\n" + Part("one.bin", "111") + "--b\r\n" +
                           Part("two.bin", "222") + "--b--\r\n";
  test::WriteFile(dir_.File("mail.txt"), mail);
  app.autoClose = 1;
  fake_->CancelFileDialog();
  EXPECT_EQ(Decode(dir_.File("mail.txt")), 1);
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Save Operation Cancelled");
  EXPECT_EQ(fake_->messageBoxes[0].caption, out_ + "/one.bin");
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_TRUE(IsWindow(window_));  // a cancel never closes the program
}

TEST_F(DecodeSessionTest, HeaderlessJpegIsNamedAfterTheInput) {
  const std::string jpeg =
      std::string("\xFF\xD8\xFF\xE0", 4) + test::RandomBytes(500, 4);
  test::WriteFile(dir_.File("INBOX.TXT"), Base64Lines(jpeg));
  SetOutputDir("");  // beside the input
  fake_->AnswerFileDialog(dir_.File("INBOX.jpg"));
  EXPECT_EQ(Decode(dir_.File("INBOX.TXT")), 1);
  ASSERT_EQ(fake_->fileDialogs.size(), 1u);
  EXPECT_EQ(fake_->fileDialogs[0].file, dir_.File("INBOX.jpg"));
  EXPECT_EQ(fake_->fileDialogs[0].filterIndex, 1u);  // "JPEG(*.JPG)"
  EXPECT_EQ(test::ReadFile(dir_.File("INBOX.jpg")), jpeg);
}

TEST_F(DecodeSessionTest, NameOnlyOnTheFirstLineFallsBackToSniffing) {
  const std::string gif = "GIF87a" + test::RandomBytes(90, 5);
  test::WriteFile(
      dir_.File("x.txt"),
      "Content-Type: image/gif; name=\"pic.gif\"\r\n" + Base64Lines(gif));
  app.autoDecode = 1;
  Decode(dir_.File("x.txt"));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"x.gif"});
  EXPECT_EQ(test::ReadFile(out_ + "/x.gif"), gif);
}

TEST_F(DecodeSessionTest, NothingRecognisableSaysNoData) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "just some words\r\n";
  test::WriteFile(dir_.File("note.txt"), text);
  Decode(dir_.File("note.txt"));
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "No Data to Decode");
  EXPECT_EQ(fake_->titles.back().title, "Pelkor");
}

// Found checking the name scan: a line with an empty value (name="", or
// name= and the line break) gave no name but was not counted, so the scan
// had no limit: a name after 500 such lines was found, and a mail of such
// lines took time as the square of its size. Each now counts as a line
// without the key: the name must stand within the 72 lines after the probe.
TEST_F(DecodeSessionTest, EmptyNamesCountAsLinesWithoutAName) {
  const std::string data = test::RandomBytes(300, 24);
  auto mail = [&data](int emptyLines, const std::string& empty) {
    std::string text;
    for (int i = 0; i < emptyLines; ++i) text += empty + "\r\n";
    return text + Part("late.bin", data) + "--b--\r\n";
  };
  const struct {
    const char* label;
    std::string mail;
    bool found;
  } kCases[] = {
      // The probe line, 71 empty names, the name on line 73.
      {"name on line 73", mail(72, "X: name=\"\""), true},
      {"name on line 74", mail(73, "X: name=\"\""), false},
      {"after 500 name=\"\"", mail(500, "Content-Type: text/plain; name=\"\""),
       false},
      {"after 500 filename=\"\"", mail(500, "filename=\"\""), false},
      {"after 500 name=\"", mail(500, "Content-Type: text/plain; name=\""),
       false},
      {"after 500 name=", mail(500, "Content-Type: text/plain; name="), false},
  };
  app.autoDecode = 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    fake_->messageBoxes.clear();
    test::WriteFile(dir_.File("m.txt"), c.mail);
    Decode(dir_.File("m.txt"));
    if (c.found) {
      EXPECT_EQ(OutputFiles(), std::vector<std::string>{"late.bin"});
      EXPECT_TRUE(test::ReadFile(out_ + "/late.bin") == data);
      EXPECT_TRUE(fake_->messageBoxes.empty());
    } else {
      // No name in 72 lines, no signature in 48: the first pass has
      // nothing to decode.
      EXPECT_TRUE(OutputFiles().empty());
      ASSERT_EQ(fake_->messageBoxes.size(), 1u);
      EXPECT_EQ(fake_->messageBoxes[0].text, "No Data to Decode");
      EXPECT_EQ(fake_->messageBoxes[0].caption, dir_.File("m.txt"));
      EXPECT_EQ(app.progressPos, 0);
      EXPECT_EQ(fake_->titles.back().title, "Pelkor");
    }
    EXPECT_EQ(app.decodeBusy, 0);
    EXPECT_FALSE(app.decodeInput.isOpen);
  }
}

// A piece of 79 that ends just after name=" does not count as a line (its
// name would follow in the next piece), but a pass reads at most 144 pieces
// for a name, so a line made of such pieces cannot keep it going.
TEST_F(DecodeSessionTest, PiecesEndingWhereANameWouldBeginAreBounded) {
  const std::string piece = std::string(79 - 6, 'x') + "name=\"";
  auto mail = [&piece](int pieces) {
    std::string line;
    for (int i = 0; i < pieces; ++i) line += piece;
    return "probe\r\n" + line + "late.bin\"; name=\"late.bin\"\r\n\r\nYWJj\r\n";
  };
  app.autoDecode = 1;
  for (const auto& [pieces, found] : {std::pair{100, true}, {150, false}}) {
    SCOPED_TRACE(pieces);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    fake_->messageBoxes.clear();
    test::WriteFile(dir_.File("m.txt"), mail(pieces));
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(test::FileExists(out_ + "/late.bin"), found);
  }
}

// Where the body starts after a header with a name: mail programs put more
// header lines after the one holding "filename".
TEST_F(DecodeSessionTest, BodyStartsAfterTheWholeHeader) {
  const std::string data = test::RandomBytes(300, 6);
  const std::string body = Base64Lines(data);
  struct Case {
    const char* writer;
    std::string header;
  } cases[] = {
      {"our encoder",
       "Mime-Version: 1.0\r\nContent-Type: application/octet-stream; "
       "name=\"d.bin\"\r\nContent-Transfer-Encoding: Base64\r\n"
       "Content-Disposition: attachment; filename=\"d.bin\"\r\n\r\n"},
      {"python email",
       "Content-Type: application/octet-stream\r\n"
       "Content-Disposition: attachment; filename=\"d.bin\"\r\n"
       "MIME-Version: 1.0\r\nContent-Transfer-Encoding: base64\r\n\r\n"},
      {"mpack",
       "Content-Type: application/octet-stream; name=\"d.bin\"\r\n"
       "Content-Transfer-Encoding: base64\r\n"
       "Content-Disposition: inline; filename=\"d.bin\"\r\n"
       "Content-MD5: Q2hlY2sgSW50ZWdyaXR5IQ==\r\n\r\n"},
      {"mail program, folded",
       "Content-Type: application/octet-stream;\r\n\tname=\"d.bin\"\r\n"
       "Content-Disposition: attachment;\r\n\tfilename=\"d.bin\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n"},
      {"no filename line",
       "Content-Type: application/octet-stream; name=\"d.bin\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n"},
      {"LF only",
       "Content-Type: application/octet-stream; name=\"d.bin\"\n"
       "Content-Disposition: attachment; filename=\"d.bin\"\n"
       "Content-Transfer-Encoding: base64\n\n"},
  };
  app.autoDecode = 1;
  for (const Case& c : cases) {
    test::WriteFile(dir_.File("m.txt"),
                    "--b\r\n" + c.header + body + "--b--\r\n");
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(test::ReadFile(out_ + "/d.bin"), data) << c.writer;
    EXPECT_TRUE(fake_->messageBoxes.empty()) << c.writer;
  }
}

// Found by the fault tests: mail saved with CR alone between its lines was
// read as one long line in pieces of 79, so the end of an attachment's
// header was never seen; the body was taken to start in the middle of the
// header text, and a damaged file was reported as saved. An input without
// any LF in its first 64 KiB is read with CR as its line end.
TEST_F(DecodeSessionTest, CrOnlyLineEndsDecodeEveryAttachmentWhole) {
  const std::string first = test::RandomBytes(3000, 21);
  const std::string second = test::RandomBytes(500, 22);
  const std::string crLf =
      "From: someone\r\nSubject: two files\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XyZ\"\r\n\r\n"
      "--XyZ\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
      "--XyZ\r\n" +
      Part("report.pdf", first) + "--XyZ\r\n" + Part("b.dat", second) +
      "--XyZ--\r\n";
  // A CR that is the 79th byte of a piece keeps its LF for the next piece,
  // as always: a line of 78 characters before the parts.
  const std::string lineOf78 = std::string(69, 'x') + ": 78 wide";
  ASSERT_EQ(lineOf78.size(), 78u);
  struct Case {
    const char* ends;
    std::string mail;
  } cases[] = {
      {"CR LF", lineOf78 + "\r\n" + crLf},
      {"LF", lineOf78 + "\n" + crLf},
      {"CR", lineOf78 + "\r" + crLf},
  };
  auto replaceAll = [](std::string text, const std::string& from,
                       const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  cases[1].mail = replaceAll(cases[1].mail, "\r\n", "\n");
  cases[2].mail = replaceAll(cases[2].mail, "\r\n", "\r");
  app.autoDecode = 1;
  for (const Case& c : cases) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    test::WriteFile(dir_.File("m.txt"), c.mail);
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"b.dat", "report.pdf"}))
        << c.ends;
    EXPECT_TRUE(test::ReadFile(out_ + "/report.pdf") == first) << c.ends;
    EXPECT_TRUE(test::ReadFile(out_ + "/b.dat") == second) << c.ends;
    EXPECT_TRUE(fake_->messageBoxes.empty()) << c.ends;
  }
}

// Found checking the line ends: a CR with no LF after it ended a line, so
// mail saved with CR CR LF counted each line twice, its name on line 40 lay
// beyond the 72 lines a pass looks at, and the pass said "No Data to
// Decode". Such mail now reads as LF mail does, and so does a CR inside a
// line.
TEST_F(DecodeSessionTest, CrCrLfMailReadsAsLfMailDoes) {
  const std::string data = test::RandomBytes(600, 23);
  std::string lf;
  for (int line = 1; line < 39; ++line) {
    lf += "X-Line-" + std::to_string(line) + ": a\rb\n";  // a stray CR
  }
  lf +=
      "\nContent-Type: application/octet-stream; name=\"forty.bin\"\n"
      "Content-Disposition: attachment; filename=\"forty.bin\"\n\n" +
      test::Base64Text(data, 76, "\n") + "--b--\n";
  auto withEnds = [&lf](const std::string& end) {
    std::string mail;
    for (const char c : lf) mail += c == '\n' ? end : std::string(1, c);
    return mail;
  };
  app.autoDecode = 1;
  for (const std::string end : {"\n", "\r\n", "\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    test::WriteFile(dir_.File("m.txt"), withEnds(end));
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"forty.bin"});
    EXPECT_TRUE(test::ReadFile(out_ + "/forty.bin") == data);
    EXPECT_TRUE(fake_->messageBoxes.empty());
  }
}

// The searches of the body placement stop at a line's first NUL byte, too:
// a "filename" after it is not seen, nor is a ':' that would make the line
// part of the header.
TEST_F(DecodeSessionTest, BodyPlacementReadsLinesAsNulEndedTexts) {
  const std::string nul(1, '\0');
  app.autoDecode = 1;
  const struct {
    const char* label;
    std::string mail;
    std::string bytes;
  } kCases[] = {
      // Seen, the word would place the body after the first line (its
      // YWJj); unseen, the header is read on from the name's line, to the
      // empty line.
      {"filename after a NUL",
       "the" + nul +
           " filename is below\r\nYWJj\r\n--b\r\n"
           "Content-Type: x; name=\"n.bin\"\r\n\r\nZGVm\r\n",
       "def"},
      // Not a header line: the body begins right after the filename line,
      // and its first character is the 'X'.
      {"colon after a NUL",
       "--b\r\nContent-Type: x; name=\"n.bin\"\r\nfilename\r\nX" + nul +
           ": y\r\n\r\nYWJj\r\n",
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    test::WriteFile(dir_.File("m.txt"), c.mail);
    Decode(dir_.File("m.txt"));
    EXPECT_EQ(test::ReadFile(out_ + "/n.bin"), c.bytes);
  }
}

TEST_F(DecodeSessionTest,
       BodyPlacementWhenTheHeaderIsNotFollowedByAnEmptyLine) {
  app.autoDecode = 1;
  // A name without any "filename" line and no header end: the body begins at
  // the end of the 72 lines, here the end of the input: an empty file.
  test::WriteFile(dir_.File("m.txt"),
                  "--b\r\nContent-Type: x; name=\"e.bin\"\r\nYWJj\r\nYWJj\r\n");
  Decode(dir_.File("m.txt"));
  EXPECT_EQ(test::ReadFile(out_ + "/e.bin"), "");
  // An earlier mention of the word, followed by plain text: the first body
  // begins right after that line and ends at the boundary; the next pass
  // then finds the real header again.
  test::WriteFile(dir_.File("m.txt"),
                  "the filename is below\r\nYWJj\r\n--b\r\n"
                  "Content-Type: x; name=\"f.bin\"\r\n\r\nZGVm\r\n");
  app.autoDecode = 0;
  fake_->AnswerFileDialog(out_ + "/first.bin");
  fake_->AnswerFileDialog(out_ + "/second.bin");
  Decode(dir_.File("m.txt"));
  EXPECT_EQ(test::ReadFile(out_ + "/first.bin"), "abc");
  EXPECT_EQ(test::ReadFile(out_ + "/second.bin"), "def");
}

TEST_F(DecodeSessionTest, NamesFromMailStayInsideTheOutputDirectory) {
  app.autoDecode = 1;
  for (const char* name :
       {"../../x.sh", "/etc/cron.d", "a\\b.txt", "..", "."}) {
    test::WriteFile(dir_.File("m.txt"), Part(name, "evil"));
    Decode(dir_.File("m.txt"));
  }
  for (const std::string& file : OutputFiles()) {
    EXPECT_EQ(test::ReadFile(out_ + "/" + file), "evil") << file;
  }
  EXPECT_FALSE(OutputFiles().empty());
  // Nothing beside the output directory but the input itself.
  int besides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++besides;
  }
  EXPECT_EQ(besides, 2);
  EXPECT_FALSE(test::FileExists("/etc/cron."));
}

TEST_F(DecodeSessionTest, AutoDecodeReplacesWithoutAsking) {
  test::WriteFile(out_ + "/a.bin", "old contents");
  test::WriteFile(dir_.File("m.txt"), Part("a.bin", "new"));
  app.autoDecode = 2;  // any non-zero value
  Decode(dir_.File("m.txt"));
  EXPECT_TRUE(fake_->fileDialogs.empty());
  EXPECT_EQ(test::ReadFile(out_ + "/a.bin"), "new");
}

TEST_F(DecodeSessionTest, AutoCloseOnlyAtExactlyOneAndOnlyAfterARealEnd) {
  test::WriteFile(dir_.File("m.txt"), Part("a.bin", "abc"));
  test::WriteFile(dir_.File("empty.txt"), "");
  struct Case {
    uint16_t autoClose;
    std::string input;
    bool cancel;
    bool closes;
  } cases[] = {
      {1, dir_.File("m.txt"), false, true},
      {1, dir_.File("empty.txt"), false, true},
      {1, dir_.File("missing.txt"), false, false},
      {1, dir_.File("m.txt"), true, false},
      {2, dir_.File("m.txt"), false, false},
      {0, dir_.File("m.txt"), false, false},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh window for each row
    app.autoClose = c.autoClose;
    if (c.cancel) {
      fake_->CancelFileDialog();
    } else {
      fake_->AnswerFileDialog(out_ + "/a.bin");
    }
    Decode(c.input);
    EXPECT_EQ(!IsWindow(window_), c.closes)
        << c.input << " autoClose " << c.autoClose;
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
      } else {
        DispatchMessage(&msg);
      }
    }
    EXPECT_EQ(quit, c.closes) << c.input << " autoClose " << c.autoClose;
  }
}

TEST_F(DecodeSessionTest, OutputThatIsTheInputIsRefused) {
  const std::string mail = Part("m.txt", "abc");
  SetOutputDir(dir_.path());
  test::WriteFile(dir_.File("m.txt"), mail);
  app.autoDecode = 1;
  Decode(dir_.File("m.txt"));
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Open Output File");
  EXPECT_EQ(fake_->messageBoxes[0].caption, dir_.File("m.txt"));
  EXPECT_EQ(test::ReadFile(dir_.File("m.txt")), mail);
}

TEST_F(DecodeSessionTest, WriteErrorIsReportedAndEndsTheSession) {
  test::WriteFile(dir_.File("m.txt"), "--b\r\n" + Part("a.bin", "abc") +
                                          "--b\r\n" + Part("b.bin", "def") +
                                          "--b--\r\n");
  fake_->AnswerFileDialog("/dev/full");
  app.autoClose = 1;
  Decode(dir_.File("m.txt"));
  ASSERT_EQ(fake_->messageBoxes.size(), 1u);
  EXPECT_EQ(fake_->messageBoxes[0].text, "Unable to Write Output File");
  EXPECT_EQ(fake_->messageBoxes[0].caption, "/dev/full");
  EXPECT_TRUE(test::FileExists("/dev/full"));
  EXPECT_EQ(fake_->fileDialogs.size(), 1u);  // the second is not decoded
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(fake_->titles.back().title, "Pelkor");
}

TEST_F(DecodeSessionTest, ClosingTheWindowStopsTheBodyAndRemovesTheFile) {
  test::WriteFile(dir_.File("m.txt"),
                  Part("big.bin", test::RandomBytes(400000, 7)));
  app.autoDecode = 1;
  // Long enough for 5 pumps of the fast rhythm, a pump every 60 000
  // characters at least.
  CloseWindowAtPump(5);
  Decode(dir_.File("m.txt"));
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_TRUE(fake_->messageBoxes.empty());
}

TEST_F(DecodeSessionTest, ProgressStepIsTheInputSizeOver302) {
  for (size_t size : {size_t{301}, size_t{302 * 1000}}) {
    test::WriteFile(dir_.File("p.txt"), std::string(size, '\n'));
    Decode(dir_.File("p.txt"));
    EXPECT_EQ(app.progressStep, size / 302);
  }
}

}  // namespace
