// Helpers of the MIME-structure engine's tests: the attachments Python's
// email package finds (tests/mime_reference.py), and those the engine finds,
// each decoded whole.
#ifndef PELKOR_DECODE_MIME_MIME_TEST_SUPPORT_H_
#define PELKOR_DECODE_MIME_MIME_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// One attachment as found.
struct MimeFound {
  std::string name;   // the safe name (the reference's: Python's made safe;
                      // empty when Python gives none)
  std::string type;   // MIME type, lower case
  std::string bytes;  // the decoded body
  std::string note;   // the reference's repair, if any
  int32_t message = 0;
};

// The attachments the reference finds in path, written through outdir;
// with mbox, in every message of an mbox (Python's mailbox.mbox). Fails the
// test when the script cannot run.
std::vector<MimeFound> ReferenceAttachments(const std::string& path,
                                            const std::string& outdir,
                                            bool mbox);

// Every attachment the engine finds in path (MimeOpen, MimeNext,
// MimeDecode), decoded through a file in dir, with slices of budget (0: the
// default). notices collects what it said. Expects the file to open, the
// walk to end without an error, every size it knew beforehand to be right,
// and no file to be left open.
std::vector<MimeFound> EngineAttachments(const std::string& path,
                                         const std::string& dir, int64_t budget,
                                         std::vector<std::string>* notices);

// A run of the probe program (tests/mime_probe.cc): the engine in a
// process of its own, loading its module as the program will.
struct ProbeRun {
  int status = -1;    // its exit status, -1 when it did not exit
  long maxRssKb = 0;  // its peak resident memory
  std::string out;    // its standard output: a line per attachment
  std::string err;    // its standard error: notices
};

// Runs the probe on path, counting (not writing) every attachment's bytes,
// with slices of budget (0: the default) and the environment variables of
// env ("NAME=value"; "NAME" alone unsets it) set for it alone; its outputs
// go through files in dir. Under
// AddressSanitizer the quarantine of freed blocks is turned off for it: the
// peak memory is then that of the blocks in use.
ProbeRun RunProbe(const std::string& path, const std::string& dir,
                  const std::vector<std::string>& env = {}, int64_t budget = 0);

// The lines of text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// raw made safe as the engine makes a name (MakeSafeName).
std::string SafeMimeName(const std::string& raw);

}  // namespace test

#endif  // PELKOR_DECODE_MIME_MIME_TEST_SUPPORT_H_
