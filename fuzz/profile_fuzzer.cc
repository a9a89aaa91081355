// Fuzz target: the settings (INI) file reader and writer on an arbitrary file
// followed by a few writes. The input's last bytes choose the writes (section,
// key, value or delete); the rest is the file. After every write that is
// accepted the key reads back as written and every other key reads as before;
// a refused write leaves the file as it was; no temporary file stays behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_line.h"
#include "platform/windows_api.h"

namespace {

constexpr char kIni[] = "pelkor.ini";
// Returned for a key that is not there; no value in a file can hold it.
constexpr char kMissing[] = "\x01missing";
constexpr int kMostWrites = 4;
constexpr int kMostFuzzedName = 12;
constexpr int kMostFuzzedValue = 24;

// The sections and keys the writes and the checks use: the program's own, in
// other letter cases and with blanks, and names the file may spell oddly.
const char* const kSections[] = {
    "Options", "Directories", "OPTIONS", " Options ", "x y", "[", ""};
const char* const kKeys[] = {"autoclose",  "autodecode", "dinputdir",
                             "doutputdir", "AutoClose",  "key with blanks",
                             "=",          ";c",         ""};
const char* const kValues[] = {
    "",
    "1",
    "0",
    "2",
    "/home/user/mail dir/",
    " padded ",
    "\"quoted\"",
    "\"",
    "a=b;c",
    "[Options]",
    "\t",
    "line\nbreak",
    "tab\there",
    "very long value that goes on and on past anything a directory holds here"};

struct Name {
  std::string text;
  bool present;  // false: nullptr (a delete)
};

// A section or key name as the reader compares it: blanks (space, tab, CR)
// trimmed, A..Z folded.
std::string Normal(const std::string& name) {
  size_t begin = 0;
  size_t end = name.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (begin < end && blank(name[begin])) ++begin;
  while (end > begin && blank(name[end - 1])) --end;
  std::string folded = name.substr(begin, end - begin);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string FuzzedText(FuzzedDataProvider* provider, int most) {
  std::string text;
  const int length = provider->ConsumeIntegralInRange<int>(0, most);
  for (int i = 0; i < length; ++i) {
    char c = provider->ConsumeIntegral<char>();
    if (c == '\0') c = ' ';  // a C string cannot hold it
    text.push_back(c);
  }
  return text;
}

template <size_t N>
std::string Pick(FuzzedDataProvider* provider, const char* const (&table)[N],
                 int mostFuzzed) {
  const size_t choice = provider->ConsumeIntegralInRange<size_t>(0, N);
  if (choice < N) return table[choice];
  return FuzzedText(provider, mostFuzzed);
}

std::string Read(const std::string& section, const std::string& key) {
  static char buffer[kProfileLineCapacity];
  GetPrivateProfileString(section.c_str(), key.c_str(), kMissing, buffer,
                          kProfileLineCapacity, kIni);
  return buffer;
}

struct Probe {
  std::string section;
  std::string key;
  std::string value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::ScratchFile("cfg");
  static const std::string path = folder + "/" + kIni;
  static bool folderSet = false;
  if (!folderSet) {
    fuzz::Check(SetSettingsFolder(folder.c_str()) == 1, "cannot set folder");
    folderSet = true;
  }
  fuzz::EmptyDir(folder);

  FuzzedDataProvider provider(data, size);
  struct Write {
    std::string section;
    Name key;
    Name value;
  };
  std::vector<Write> writes;
  const int count = provider.ConsumeIntegralInRange<int>(1, kMostWrites);
  for (int i = 0; i < count; ++i) {
    Write write;
    write.section = Pick(&provider, kSections, kMostFuzzedName);
    write.key = {Pick(&provider, kKeys, kMostFuzzedName), true};
    write.value = {Pick(&provider, kValues, kMostFuzzedValue), true};
    switch (provider.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        write.value.present = false;  // delete the key
        break;
      case 1:
        write.key.present = false;  // delete the section
        break;
      default:
        break;
    }
    writes.push_back(write);
  }
  const std::vector<uint8_t> file = provider.ConsumeRemainingBytes<uint8_t>();
  fuzz::WriteBytes(path, file.data(), file.size());

  // Every key the writes name and two of the program's own, in every
  // section the writes name and the program's two.
  std::vector<std::string> sections = {"Options", "Directories"};
  std::vector<std::string> keys = {"autoclose", "dinputdir"};
  for (const Write& write : writes) {
    sections.push_back(write.section);
    if (write.key.present) keys.push_back(write.key.text);
  }
  std::vector<Probe> probes;
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      probes.push_back({section, key, Read(section, key)});
    }
  }
  GetPrivateProfileInt("Options", "autoclose", 0, kIni);

  for (const Write& write : writes) {
    bool ok = false;
    const std::string before = fuzz::ReadBytes(path, &ok);
    fuzz::Check(ok, "the settings file went missing");
    const BOOL written = WritePrivateProfileString(
        write.section.c_str(),
        write.key.present ? write.key.text.c_str() : nullptr,
        write.value.present ? write.value.text.c_str() : nullptr, kIni);
    fuzz::Check(fuzz::ListDir(folder) == std::vector<std::string>{kIni},
                "a file other than the settings file stayed behind");
    if (!written) {
      fuzz::Check(fuzz::ReadBytes(path, &ok) == before,
                  "a refused write changed the file");
      continue;
    }
    const std::string section = Normal(write.section);
    const std::string key = write.key.present ? Normal(write.key.text) : "";
    for (Probe& probe : probes) {
      const bool inSection = Normal(probe.section) == section;
      const bool hit =
          inSection && (!write.key.present || Normal(probe.key) == key);
      const std::string now = Read(probe.section, probe.key);
      if (!hit) {
        fuzz::Check(now == probe.value, "a write changed another key");
      } else if (write.key.present && write.value.present) {
        fuzz::Check(now == write.value.text,
                    "a written value does not read back");
      } else {
        fuzz::Check(now == kMissing, "a deleted key still reads");
      }
      probe.value = now;
    }
  }
  fuzz::CheckNoScratchFileOpen();
  return 0;
}
