// Helpers of the MIME-structure engine's tests.
#include "decode/mime/mime_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "decode/mime/mime_engine.h"
#include "decode/mime/mime_names.h"
#include "state/app_state.h"
#include "tests/test_support.h"

namespace test {

namespace {

namespace fs = std::filesystem;

// Puts a mail file through two independent finders, a Python script and the engine, and returns
// both results as MimeFound lists that a test can compare field by field. The script's names pass
// through MakeSafeName first, so that both sides follow the same naming rules. The engine's walk
// works on the global app.mime state, so walks cannot overlap. A third route starts the probe as a
// child process, which gives a peak memory figure without the test's own allocations.
constexpr char kReferenceScript[] =
    PELKOR_SOURCE_DIR "/tests/mime_reference.py";

// Takes two digits at a time, so "4a6f" becomes "Jo". A single digit left at the end is ignored,
// and std::stoi throws on a pair that does not start as a number.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace

std::string SafeMimeName(const std::string& raw) {
  char out[kMimeNameCapacity];
  MakeSafeName(raw.data(), static_cast<int64_t>(raw.size()), out,
               kMimeNameCapacity);
  return out;
}

std::vector<MimeFound> ReferenceAttachments(const std::string& path,
                                            const std::string& outdir,
                                            bool mbox) {
  std::vector<MimeFound> found;
  fs::create_directories(outdir);
  const std::string command = "python3 " + ShellQuoted(kReferenceScript) +
                              (mbox ? " --mbox " : " ") + ShellQuoted(path) +
                              " " + ShellQuoted(outdir);
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command;
    return found;
  }
  std::ifstream manifest(outdir + "/manifest.txt");
  std::string line;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, '\t');) {
      fields.push_back(field);
    }
    // std::getline yields no empty field after a trailing tab, so a row with an empty note splits
    // into six fields; the seventh is put back here.
    if (fields.size() == 6) fields.push_back("");
    if (fields.size() != 7) {
      ADD_FAILURE() << "manifest line: " << line;
      continue;
    }
    MimeFound a;
    a.bytes = ReadFile(outdir + "/part-" + fields[0] + ".bin");
    a.type = fields[3];
    a.message = std::stoi(fields[4]);
    // Names are written in hex, so a tab or line feed in one cannot break the row, and "-" cannot
    // be mistaken for a name.
    a.name = fields[5] == "-" ? "" : SafeMimeName(FromHex(fields[5]));
    a.note = fields[6];
    found.push_back(a);
  }
  return found;
}

std::vector<MimeFound> EngineAttachments(const std::string& path,
                                         const std::string& dir, int64_t budget,
                                         std::vector<std::string>* notices) {
  std::vector<MimeFound> found;
  // Counted before the open, to be compared after MimeClose.
  const int descriptors = CountOpenDescriptors();
  app.mime.sliceBudget = budget;
  EXPECT_EQ(MimeOpen(path.c_str()), kMimeOpened) << path;
  int next;
  Stream output{};
  const std::string out = dir + "/decoded";
  while ((next = MimeNext()) == kMimeFound) {
    if (app.mime.notice[0] != '\0') notices->push_back(app.mime.notice);
    MimeFound a;
    a.name = app.mime.attachment.name;
    a.type = app.mime.attachment.type;
    a.message = app.mime.attachment.message;
    // A negative size means it was not known before decoding; only a known one is checked against
    // the decoded count.
    const int64_t known = app.mime.attachment.size;
    EXPECT_EQ(StreamOpen(&output, out.c_str(), "wb"), 1);
    const int64_t size = MimeDecode(&output);
    EXPECT_EQ(StreamClose(&output), 1);
    a.bytes = ReadFile(out);
    EXPECT_EQ(size, static_cast<int64_t>(a.bytes.size())) << a.name;
    if (known >= 0) {
      EXPECT_EQ(known, size) << a.name;
    }
    found.push_back(a);
  }
  // The MimeNext call that ends the loop can leave a notice too, which the loop body never sees.
  if (app.mime.notice[0] != '\0') notices->push_back(app.mime.notice);
  EXPECT_EQ(next, kMimeNone) << path;
  MimeClose();
  EXPECT_EQ(app.mime.reader, nullptr);
  EXPECT_EQ(CountOpenDescriptors(), descriptors) << "a file was left open";
  app.mime.sliceBudget = 0;
  return found;
}

ProbeRun RunProbe(const std::string& path, const std::string& dir,
                  const std::vector<std::string>& env, int64_t budget) {
  ProbeRun run;
  const std::string outFile = dir + "/probe.out";
  const std::string errFile = dir + "/probe.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appended last because AddressSanitizer lets a later option override an earlier one; the
    // inherited options stay in force.
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    for (const std::string& setting : env) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        // Split at the first '=', so "A=b=c" sets A to "b=c".
        setenv(setting.substr(0, equals).c_str(),
               setting.substr(equals + 1).c_str(), 1);
      }
    }
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stdio buffers that the child copied from the test process.
    if (out < 0 || err < 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    const std::string budgetText = std::to_string(budget);
    execl(PELKOR_MIME_PROBE, PELKOR_MIME_PROBE, "--budget", budgetText.c_str(),
          path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, so earlier probe runs do not raise the peak.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  // A probe killed by a signal keeps -1, apart from the 127 of a failed start.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxRssKb = usage.ru_maxrss;
  run.out = ReadFile(outFile);
  run.err = ReadFile(errFile);
  return run;
}

// Empty lines are kept, but text after the last line feed is not returned: "a\n\nb" gives "a" and
// "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace test
