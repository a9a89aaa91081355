// The program's command line: the options, the usage text, and the usage
// errors, found before anything else runs.
#ifndef PELKOR_PROGRAM_ARGUMENTS_H_
#define PELKOR_PROGRAM_ARGUMENTS_H_

#include <cstdio>
#include <vector>

#include "shell/batch.h"

// The exit status of a usage error.
inline constexpr int kExitUsage = 2;
// What --help prints; a usage error prints it after its own line.
extern const char kUsageText[];

// The command line as read.
struct Arguments {
  bool batch = false;               // --batch
  bool help = false;                // --help
  bool version = false;             // --version
  bool force = false;               // --force
  BatchMode mode = kBatchByName;    // --decode, --encode, --list
  const char* outputDir = nullptr;  // --output-dir DIR or --output-dir=DIR
  const char* name = nullptr;       // --name NAME or --name=NAME
  bool quiet = false;               // --quiet
  std::vector<char*> files;         // the FILE arguments, in order
  // --mime 1, --no-mime 0 (the last given), else the setting applies
  int mime = kBatchMimeFromSettings;
};

// Reads argv[1..argc-1] into args. An argument is a FILE when it does not
// start with '-', is "-" itself, or follows "--"; "--decode" and
// "--encode" may be repeated but not mixed; --list (with --batch only, not
// with --encode) makes the mode kBatchList. With --help or --version the
// rest is not checked. Without --batch: at most one FILE and none of
// --decode, --encode, --force or --output-dir. With --batch: at least one
// FILE, none empty, and an --output-dir that names an existing directory
// (not empty, shorter than kPathCapacity, not "-"); "-" (standard input)
// at most once and only with --decode, --encode or --list; --name only with
// "-", and a file name (not empty, "." or "..", no '/', shorter than
// kPathCapacity). Returns 0, or kExitUsage after writing "pelkor: PROBLEM"
// and the usage text to errors. --mime and --no-mime, like --force, need
// --batch; so do --name and --quiet.
int ParseArguments(int argc, char** argv, Arguments* args, std::FILE* errors);

#endif  // PELKOR_PROGRAM_ARGUMENTS_H_
