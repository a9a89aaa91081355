// The program's command line: its options, read in order, and the usage
// errors that end the program before anything else runs.
#include "program/arguments.h"

#include <cstring>

#include "state/app_state.h"
#include "util/file_services.h"

// Reads the command line in two stages: one loop stores options and FILEs as they come, then
// checks that need the whole line run, so --batch may stand after the options that depend on it.
// The first problem found ends the parse, and the status UsageError returns is passed straight
// back to the caller. Both the path with --batch and the one without end in CheckStandardStreams.
// Arguments is filled in place, so after an error it holds what was read up to then. Its strings
// are not copied: they point into argv, which must outlive it.
const char kUsageText[] =
    "usage: pelkor [FILE]\n"
    "       pelkor --batch [--decode | --encode] [--force] [--output-dir DIR] "
    "FILE...\n"
    "       pelkor --batch --list [--mime] [--force] [--output-dir DIR] "
    "FILE...\n"
    "       pelkor --batch --encode [--name NAME] - > NAME.B64\n"
    "       pelkor --batch --decode [--name NAME] [--output-dir DIR] - < MAIL\n"
    "       pelkor --help | --version\n"
    "\n"
    "Without --batch, opens the window and handles FILE in it: a name ending\n"
    "in .txt, .b64, .enc or .asc is decoded, any other is encoded.\n"
    "\n"
    "  --batch           no window: handle each FILE by its name, then exit\n"
    "  --decode          decode every FILE (saved mail: .eml, .msg, ...)\n"
    "  --encode          encode every FILE\n"
    "  --force           replace an existing decoded file instead of saving\n"
    "                    beside it as NAME-1.EXT, NAME-2.EXT, ...\n"
    "  --list            write nothing: print SIZE, TYPE and NAME of each\n"
    "                    attachment a --decode would save, one a line, on\n"
    "                    standard output\n"
    "  --output-dir DIR  put the decoded and encoded files in DIR (this run\n"
    "                    only; the settings file is not changed)\n"
    "  -                 as FILE, with --decode, --encode or --list: standard\n"
    "                    input; its encoding goes to standard output\n"
    "  --name NAME       the name standard input goes by (default stdin): in\n"
    "                    the header and type of its encoding, in messages,\n"
    "                    and for a decoded attachment that has no name\n"
    "  --quiet           no progress line, and no notice ('No Data to\n"
    "                    Decode' and its MIME hint); errors and the exit\n"
    "                    status stay\n"
    "  --mime            decode through the message's MIME structure (mail\n"
    "                    and mbox files), this run only\n"
    "  --no-mime         decode as always, whatever the settings file says\n"
    "\n"
    "Batch mode writes each message as one line 'pelkor: CAPTION: TEXT' on\n"
    "standard error, and in a terminal a progress line for a file that\n"
    "takes more than a second. Exit status: 0 when no message was shown, 1\n"
    "when one was (also a notice --quiet left out), 2 for a usage error. A\n"
    "file with No Data to Decode whose MIME structure holds attachments gets\n"
    "one more line: 'N attachments in its MIME structure; try --mime'.\n";

namespace {

// Problem and detail are written with nothing between them, so the caller puts the space or colon
// in one of the two: "unknown option " and "--bogus" give "pelkor: unknown option --bogus".
int UsageError(std::FILE* errors, const char* problem, const char* detail) {
  std::fprintf(errors, "pelkor: %s%s\n%s", problem, detail, kUsageText);
  return kExitUsage;
}

// The checks of "-", --name and --quiet, after the others: 0, or the
// usage error.
int CheckStandardStreams(const Arguments* args, std::FILE* errors) {
  // Without --batch a "-" is let through as an ordinary entry of files. When both options are
  // given, the message names --quiet.
  if (!args->batch) {
    if (args->name != nullptr || args->quiet) {
      return UsageError(errors, args->quiet ? "--quiet" : "--name",
                        " needs --batch");
    }
    return 0;
  }
  int inputs = 0;
  // The stored text is compared, so a "-" that followed "--" counts as well, while "./-" does not.
  for (const char* file : args->files) {
    if (std::strcmp(file, kStandardInputFile) == 0) ++inputs;
  }
  if (inputs > 1) {
    return UsageError(errors, "- (standard input) can be read only once", "");
  }
  // The mode is final by now: --list has already become kBatchList and passes here.
  if (inputs == 1 && args->mode == kBatchByName) {
    // A name ending chooses for a file; standard input has none.
    return UsageError(errors, "- needs --decode or --encode", "");
  }
  // Null means the option was not given. An empty NAME is not null, so it reaches the test below
  // and is refused there.
  if (args->name != nullptr) {
    if (inputs == 0) return UsageError(errors, "--name needs - as a FILE", "");
    const char* name = args->name;
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strlen(name) >= static_cast<size_t>(kPathCapacity)) {
      return UsageError(errors, "--name takes a file name, not: ", name);
    }
  }
  return 0;
}

}  // namespace

int ParseArguments(int argc, char** argv, Arguments* args, std::FILE* errors) {
  // Stays true until the first "--"; from then on each argument is a FILE, a second "--" included.
  bool options = true;
  // Tells a first --decode or --encode from a second one. The mode alone cannot, as it starts at
  // kBatchByName, which differs from both.
  bool modeGiven = false;
  // Kept apart from the mode until the loop is done, so that --list goes with --decode and clashes
  // with --encode in either order.
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // The second character is looked at only after a '-', so an empty argument is not read past
    // its end; it becomes a FILE here.
    if (!options || arg[0] != '-' || arg[1] == '\0') {
      args->files.push_back(argv[i]);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (std::strcmp(arg, "--batch") == 0) {
      args->batch = true;
    } else if (std::strcmp(arg, "--decode") == 0 ||
               std::strcmp(arg, "--encode") == 0) {
      // The character after the two dashes decides: 'd' for --decode, 'e' for --encode.
      const BatchMode mode = arg[2] == 'd' ? kBatchDecode : kBatchEncode;
      if (modeGiven && args->mode != mode) {
        return UsageError(errors, "--decode and --encode exclude each other",
                          "");
      }
      args->mode = mode;
      modeGiven = true;
    } else if (std::strcmp(arg, "--list") == 0) {
      list = true;
    } else if (std::strcmp(arg, "--force") == 0) {
      args->force = true;
    } else if (std::strcmp(arg, "--mime") == 0 ||
               std::strcmp(arg, "--no-mime") == 0) {
      args->mime = arg[2] == 'm' ? 1 : 0;
    } else if (std::strcmp(arg, "--output-dir") == 0) {
      // The next word is taken as the DIR whatever it looks like, so "--output-dir --batch" names
      // a folder "--batch" and does not turn batch mode on.
      if (i + 1 >= argc)
        return UsageError(errors, "--output-dir needs a DIR", "");
      args->outputDir = argv[++i];
    } else if (std::strncmp(arg, "--output-dir=", 13) == 0) {
      // 13 is the length of "--output-dir=". With nothing after it the result is an empty string,
      // not null, so the option still counts as given.
      args->outputDir = arg + 13;
    } else if (std::strcmp(arg, "--name") == 0) {
      if (i + 1 >= argc) return UsageError(errors, "--name needs a NAME", "");
      args->name = argv[++i];
    } else if (std::strncmp(arg, "--name=", 7) == 0) {
      args->name = arg + 7;
    } else if (std::strcmp(arg, "--quiet") == 0) {
      args->quiet = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      args->help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      args->version = true;
    } else {
      return UsageError(errors, "unknown option ", arg);
    }
  }
  // Placed after the loop, so "--help --bogus" is still an error while "--help --decode a b"
  // passes.
  if (args->help || args->version) return 0;
  if (list) {
    if (!args->batch) return UsageError(errors, "--list needs --batch", "");
    if (args->mode == kBatchEncode) {
      return UsageError(errors, "--list and --encode exclude each other", "");
    }
    args->mode = kBatchList;
  }
  if (!args->batch) {
    if (modeGiven || args->force || args->outputDir != nullptr) {
      return UsageError(errors,
                        "--decode, --encode, --force and --output-dir need ",
                        "--batch");
    }
    if (args->mime != kBatchMimeFromSettings) {
      return UsageError(errors, "--mime and --no-mime need --batch", "");
    }
    if (args->files.size() > 1) {
      return UsageError(errors, "without --batch, give at most one FILE", "");
    }
    return CheckStandardStreams(args, errors);
  }
  if (args->files.empty())
    return UsageError(errors, "--batch needs a FILE", "");
  for (const char* file : args->files) {
    if (file[0] == '\0') return UsageError(errors, "empty FILE name", "");
  }
  // Comes before the folder test, so "-" gets this message even where a folder of that name
  // exists.
  if (args->outputDir != nullptr &&
      std::strcmp(args->outputDir, kStandardInputFile) == 0) {
    // Decoded files need a folder; an encoding of - goes to standard output
    // anyway.
    return UsageError(errors, "--output-dir cannot be - (use ./- for a folder",
                      " of that name)");
  }
  // The conditions run left to right, so IsDirectory is asked only about a DIR that is not empty
  // and is shorter than kPathCapacity.
  if (args->outputDir != nullptr) {
    // An empty DIR would put the files in the root directory.
    if (args->outputDir[0] == '\0' ||
        std::strlen(args->outputDir) >= static_cast<size_t>(kPathCapacity) ||
        !IsDirectory(args->outputDir)) {
      return UsageError(errors,
                        "--output-dir is not a directory: ", args->outputDir);
    }
  }
  return CheckStandardStreams(args, errors);
}
