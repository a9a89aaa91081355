// The command line: every option, as it reads and as it fails, with the near
// misses beside the hits (an option in the other case, "--" and "-" as
// names, a repeated mode, an --output-dir that is empty, missing, a file or
// too long).
#include "program/arguments.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "tests/test_support.h"

namespace {

// Runs ParseArguments on two tables of word lists and compares the outcome as text. Parse builds
// an argv from a row's words, catches the error output in memory and returns it with the status
// and the one-line form Describe gives of the arguments. The first test wants status 0, the exact
// fields and no error text; the second wants kExitUsage and the whole message with the usage text
// after it. A fresh Arguments is made for each row, so rows do not affect one another.
struct Parsed {
  // Neither 0 nor kExitUsage, so a status that was not set matches no expectation.
  int status = -1;
  std::string errors;  // what was written for the user
  std::string fields;  // the arguments read, as Describe gives them
};

// The parts come in a fixed order, whatever order the options had: "--list --batch --force --mime
// a" gives "batch force list mime [a]". Words before the mode carry a space after them, parts
// behind it a space in front, so the mode alone, "by-name", has none.
std::string Describe(const Arguments& args) {
  // Indexed by the mode, so each name must stand at the position of its BatchMode value, and a new
  // mode needs an entry here.
  static const char* const kModes[] = {"by-name", "decode", "encode", "list"};
  std::string text =
      std::string(args.batch ? "batch " : "") + (args.help ? "help " : "") +
      (args.version ? "version " : "") + (args.force ? "force " : "") +
      (args.quiet ? "quiet " : "") + kModes[args.mode];
  if (args.outputDir != nullptr) text += " out=" + std::string(args.outputDir);
  // Prints nothing when neither option was given, which keeps that case apart from --no-mime.
  if (args.mime != kBatchMimeFromSettings) {
    text += args.mime == 1 ? " mime" : " no-mime";
  }
  if (args.name != nullptr) text += " name=" + std::string(args.name);
  // The brackets keep a FILE called "--mime" apart from the option: one shows as "[--mime]", the
  // other as "mime".
  for (const char* file : args.files) text += " [" + std::string(file) + "]";
  return text;
}

Parsed Parse(const std::vector<std::string>& words) {
  // Holds writable copies, since ParseArguments takes char** and the words are const.
  std::vector<std::string> storage = {"pelkor"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers are taken only once storage has its final size; adding a string later could move
  // the others and leave these dangling.
  for (std::string& word : storage) argv.push_back(word.data());
  // Ends the array as main's argv ends. It is not counted in argc, which comes from the size of
  // storage.
  argv.push_back(nullptr);
  char* written = nullptr;
  size_t size = 0;
  FILE* errors = open_memstream(&written, &size);
  Arguments args;
  Parsed parsed;
  parsed.status = ParseArguments(static_cast<int>(storage.size()), argv.data(),
                                 &args, errors);
  // The stream must be closed before the text is used: open_memstream sets the pointer and the
  // size only on a flush or a close.
  std::fclose(errors);
  parsed.errors.assign(written, size);
  // The buffer belongs to the caller, and it is freed only after its text has been copied into
  // parsed.
  std::free(written);
  // Must run before storage goes away, because args points into its strings; the text Describe
  // returns is a copy of its own.
  parsed.fields = Describe(args);
  return parsed;
}

class ArgumentsTest : public testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so the two tests do not share this folder.
  test::TempDir dir_;
};

TEST_F(ArgumentsTest, EveryOptionReads) {
  // A real folder, because --output-dir is accepted only when IsDirectory says yes. It is tried in
  // both spellings, as a word of its own and after "=".
  const std::string out = dir_.path();
  struct Case {
    std::vector<std::string> words;
    std::string fields;
  };
  const Case kCases[] = {
      {{}, "by-name"},
      {{"a.txt"}, "by-name [a.txt]"},
      {{"--batch", "a.txt", "b.bin"}, "batch by-name [a.txt] [b.bin]"},
      {{"--batch", "--decode", "a.eml"}, "batch decode [a.eml]"},
      {{"--batch", "--encode", "--encode", "a"}, "batch encode [a]"},
      {{"--batch", "a", "--decode"}, "batch decode [a]"},
      {{"--batch", "--force", "a"}, "batch force by-name [a]"},
      {{"--batch", "--mime", "a"}, "batch by-name mime [a]"},
      {{"--batch", "--decode", "--no-mime", "a"}, "batch decode no-mime [a]"},
      // The last of --mime and --no-mime wins.
      {{"--batch", "--mime", "a", "--no-mime"}, "batch by-name no-mime [a]"},
      {{"--batch", "--no-mime", "--mime", "a"}, "batch by-name mime [a]"},
      {{"--batch", "--", "--mime"}, "batch by-name [--mime]"},
      {{"--batch", "--output-dir", out, "a"},
       "batch by-name out=" + out + " [a]"},
      {{"--batch", "--output-dir=" + out, "a"},
       "batch by-name out=" + out + " [a]"},
      {{"--batch", "--", "--decode", "-x"}, "batch by-name [--decode] [-x]"},
      {{"--batch", "--decode", "-"}, "batch decode [-]"},
      {{"--batch", "--encode", "--name", "a.jpg", "-"},
       "batch encode name=a.jpg [-]"},
      {{"--batch", "--decode", "--name=in.eml", "x", "-", "y"},
       "batch decode name=in.eml [x] [-] [y]"},
      // After "--" a "-" is still standard input, and "./-" a file.
      {{"--batch", "--encode", "--", "-", "./-"}, "batch encode [-] [./-]"},
      {{"--batch", "./-"}, "batch by-name [./-]"},
      {{"--batch", "--quiet", "a"}, "batch quiet by-name [a]"},
      {{"--help"}, "help by-name"},
      {{"--version"}, "version by-name"},
      // --help and --version answer before the rest is checked.
      {{"--help", "--decode", "a", "b"}, "help decode [a] [b]"},
      {{"--version", "--batch"}, "batch version by-name"},
      // --list decodes every FILE, with --decode or not, by any mode.
      {{"--batch", "--list", "a.eml"}, "batch list [a.eml]"},
      {{"--batch", "--decode", "--list", "--decode", "a"}, "batch list [a]"},
      {{"--list", "--batch", "--force", "--mime", "a"},
       "batch force list mime [a]"},
      {{"--help", "--list"}, "help by-name"},
  };
  for (const Case& c : kCases) {
    const Parsed parsed = Parse(c.words);
    // EXPECT lets the remaining rows run after a failure, and the error text in the message tells
    // why a row was refused.
    EXPECT_EQ(parsed.status, 0) << c.fields << ": " << parsed.errors;
    EXPECT_EQ(parsed.fields, c.fields);
    EXPECT_EQ(parsed.errors, "") << c.fields;
  }
}

TEST_F(ArgumentsTest, UsageErrorsSayWhatIsWrongThenTheUsage) {
  // A path that exists but is not a folder, so the row using it shows that existing is not enough
  // for --output-dir.
  const std::string file = dir_.File("a.txt");
  test::WriteFile(file, "x");
  // One slash and kPathCapacity letters. The --name row drops the slash with substr(1), which
  // leaves exactly kPathCapacity characters, the shortest length refused, and makes sure the
  // refusal is not due to the '/'.
  const std::string tooLong = "/" + std::string(kPathCapacity, 'd');
  struct Case {
    std::vector<std::string> words;
    // The problem and its detail joined, without the "pelkor: " in front. It ends in ": " where
    // the refused value is empty.
    std::string problem;
  };
  const Case kCases[] = {
      {{"--bogus", "x.txt"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--Batch", "a"}, "unknown option --Batch"},
      {{"--output-dir"}, "--output-dir needs a DIR"},
      {{"--help", "--bogus"}, "unknown option --bogus"},
      {{"--batch", "--decode", "--encode", "a"},
       "--decode and --encode exclude each other"},
      {{"--batch", "a", "--output-dir"}, "--output-dir needs a DIR"},
      {{"--decode", "a"},
       "--decode, --encode, --force and --output-dir need "
       "--batch"},
      {{"--force"},
       "--decode, --encode, --force and --output-dir need --batch"},
      {{"--output-dir=/tmp"},
       "--decode, --encode, --force and --output-dir need --batch"},
      {{"--mime", "a.eml"}, "--mime and --no-mime need --batch"},
      {{"--no-mime"}, "--mime and --no-mime need --batch"},
      {{"--MIME", "--batch", "a"}, "unknown option --MIME"},
      {{"--mime=1", "--batch", "a"}, "unknown option --mime=1"},
      {{"--list", "a.eml"}, "--list needs --batch"},
      {{"--batch", "--list", "--encode", "a"},
       "--list and --encode exclude each other"},
      {{"--batch", "--encode", "--list", "a"},
       "--list and --encode exclude each other"},
      {{"--batch", "--list"}, "--batch needs a FILE"},
      {{"a.txt", "b.txt"}, "without --batch, give at most one FILE"},
      {{"--batch"}, "--batch needs a FILE"},
      {{"--batch", "--force", "--"}, "--batch needs a FILE"},
      {{"--batch", "a", ""}, "empty FILE name"},
      {{"--batch", "--output-dir", "", "a"},
       "--output-dir is not a directory: "},
      {{"--batch", "--output-dir=", "a"}, "--output-dir is not a directory: "},
      {{"--batch", "--output-dir", "/no/such/dir", "a"},
       "--output-dir is not a directory: /no/such/dir"},
      {{"--batch", "--output-dir", file, "a"},
       "--output-dir is not a directory: " + file},
      {{"--batch", "--output-dir", tooLong, "a"},
       "--output-dir is not a directory: " + tooLong},
      {{"--batch", "--decode", "--output-dir", "-", "a"},
       "--output-dir cannot be - (use ./- for a folder of that name)"},
      {{"--batch", "--output-dir=-", "a"},
       "--output-dir cannot be - (use ./- for a folder of that name)"},
      {{"--batch", "-"}, "- needs --decode or --encode"},
      {{"--batch", "--decode", "-", "a", "-"},
       "- (standard input) can be read only once"},
      {{"--batch", "--encode", "--", "-", "-"},
       "- (standard input) can be read only once"},
      {{"--batch", "--encode", "a", "--name"}, "--name needs a NAME"},
      {{"--batch", "--encode", "--name", "a.jpg", "a"},
       "--name needs - as a FILE"},
      {{"--batch", "--encode", "--name", "", "-"},
       "--name takes a file name, not: "},
      {{"--batch", "--encode", "--name=../a.jpg", "-"},
       "--name takes a file name, not: ../a.jpg"},
      {{"--batch", "--decode", "--name", "..", "-"},
       "--name takes a file name, not: .."},
      {{"--batch", "--decode", "--name", tooLong.substr(1), "-"},
       "--name takes a file name, not: " + tooLong.substr(1)},
      {{"--quiet", "a.txt"}, "--quiet needs --batch"},
      {{"--name", "a", "-"}, "--name needs --batch"},
  };
  for (const Case& c : kCases) {
    const Parsed parsed = Parse(c.words);
    EXPECT_EQ(parsed.status, kExitUsage) << c.problem;
    // Comparing the whole output also shows that one problem alone is reported and that the usage
    // text follows it once.
    EXPECT_EQ(parsed.errors, "pelkor: " + c.problem + "\n" + kUsageText);
  }
}

}  // namespace
