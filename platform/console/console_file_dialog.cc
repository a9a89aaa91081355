// Batch mode's answers to the open and save dialogs.
#include "platform/console/console_file_dialog.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "util/file_services.h"
#include "util/file_system.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// The most free names tried beside an existing file (name-1 ... name-9999).
constexpr int kMaxFreeNameNumber = 9999;

// lstat, not stat: a link is a name in use even when it leads nowhere, and
// writing through it would reach another file.
bool NameInUse(const char* path) {
  struct stat info;
  return Files().lstat(path, &info) == 0;
}

bool ParentDirectoryExists(const char* path) {
  char folder[kMaxPath];
  return FolderOfPath(path, folder, kMaxPath) && IsDirectory(folder) != 0;
}

// The proposal as a full path.
int ProposedPath(const OPENFILENAME* dialog, char* path, int capacity) {
  const char* file = dialog->lpstrFile;
  if (file[0] == '/') return CopyText(path, capacity, file);
  const char* initialDir = dialog->lpstrInitialDir;
  if (initialDir != nullptr && initialDir[0] != '\0' &&
      IsDirectory(initialDir)) {
    if (!CopyText(path, capacity, initialDir)) return 0;
  } else if (!GetCurrentDir(path, capacity)) {
    return 0;
  }
  const int length = TextLength(path, capacity);
  if (length == 0 || path[length - 1] != '/') {
    if (!AppendChar(path, capacity, '/')) return 0;
  }
  return AppendText(path, capacity, file);
}

// FNV-1a, never 0 (the mark of an empty slot).
uint64_t PathKey(const char* path) {
  uint64_t hash = 14695981039346656037u;
  for (const char* c = path; *c != '\0'; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211u;
  }
  return hash != 0 ? hash : 1;
}

// The slot that holds key, else the first empty one after its home slot
// (a few looks at most), else the home slot itself, taken over.
int FreeNameSlot(const FreeNameMemory* memory, uint64_t key) {
  constexpr int kLooks = 8;
  const int home = static_cast<int>(key % kFreeNameSlots);
  for (int i = 0; i < kLooks; ++i) {
    const int slot = (home + i) % kFreeNameSlots;
    if (memory->keys[slot] == key || memory->keys[slot] == 0) return slot;
  }
  return home;
}

// A listing's answer: remembered as a name in use (number 0, so that the
// next free name beside it is -1), unless the memory knows it already.
void RememberAnswer(FreeNameMemory* memory, const char* answer) {
  const uint64_t key = PathKey(answer);
  const int slot = FreeNameSlot(memory, key);
  if (memory->keys[slot] == key) return;
  memory->keys[slot] = key;
  memory->numbers[slot] = 0;
}

// A listing's earlier answer, which no file stands for.
bool AnsweredBefore(const FreeNameMemory* memory, const char* path) {
  if (memory == nullptr || memory->answersInUse == 0) return false;
  const uint64_t key = PathKey(path);
  return memory->keys[FreeNameSlot(memory, key)] == key;
}

}  // namespace

int FindFreeName(const char* path, char* out, int capacity,
                 FreeNameMemory* memory) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  if (dot == name) dot = nullptr;  // ".profile" is a name, not an extension
  const char* extension = dot != nullptr ? dot : name + std::strlen(name);
  const int stemLength = static_cast<int>(extension - path);
  const uint64_t key = memory != nullptr ? PathKey(path) : 0;
  const int slot = memory != nullptr ? FreeNameSlot(memory, key) : 0;
  int first = 1;
  if (memory != nullptr && memory->keys[slot] == key) {
    first = memory->numbers[slot] + 1;
  }
  for (int number = first; number <= kMaxFreeNameNumber; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%d", number);
    if (!CopyTextPart(out, capacity, path, stemLength) ||
        !AppendText(out, capacity, suffix) ||
        !AppendText(out, capacity, extension)) {
      out[0] = '\0';
      return 0;
    }
    if (!NameInUse(out) && !AnsweredBefore(memory, out)) {
      if (memory != nullptr) {
        memory->keys[slot] = key;
        memory->numbers[slot] = static_cast<int16_t>(number);
      }
      return 1;
    }
  }
  out[0] = '\0';
  return 0;
}

int AnswerFileDialog(OPENFILENAME* dialog, bool replace, const char** reason,
                     FreeNameMemory* memory) {
  *reason = "No File Chosen";
  if (dialog->lpstrFile == nullptr || dialog->nMaxFile == 0 ||
      dialog->lpstrFile[0] == '\0') {
    return 0;
  }
  char path[kMaxPath];
  *reason = "Path Too Long";
  if (!ProposedPath(dialog, path, kMaxPath)) return 0;
  if ((dialog->Flags & OFN_FILEMUSTEXIST) && FileSizeByName(path) < 0) {
    *reason = "File Not Found";
    return 0;
  }
  if ((dialog->Flags & OFN_PATHMUSTEXIST) && !ParentDirectoryExists(path)) {
    *reason = "Directory Not Found";
    return 0;
  }
  const char* answer = path;
  char freeName[kMaxPath];
  if ((dialog->Flags & OFN_OVERWRITEPROMPT) && !replace &&
      (NameInUse(path) || AnsweredBefore(memory, path))) {
    *reason = "No Free Name";
    if (!FindFreeName(path, freeName, kMaxPath, memory)) return 0;
    answer = freeName;
  }
  *reason = "Path Too Long";
  if (std::strlen(answer) + 1 > dialog->nMaxFile) return 0;
  CopyText(dialog->lpstrFile, static_cast<int>(dialog->nMaxFile), answer);
  if (memory != nullptr && memory->answersInUse != 0) {
    RememberAnswer(memory, answer);
  }
  *reason = "";
  return 1;
}
