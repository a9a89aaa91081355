// The menu commands of the main window.
#include "shell/commands.h"

#include "platform/filter_list.h"
#include "resources/menu_resource.h"
#include "resources/string_table.h"
#include "shell/about_box.h"
#include "shell/dir_dialog.h"
#include "shell/file_sessions.h"
#include "shell/main_window.h"
#include "shell/settings.h"
#include "state/app_state.h"
#include "util/file_services.h"

namespace {

// Size of an open dialog's file-title buffer.
constexpr int kFileTitleCapacity = 256;

// Shows the open dialog over filter in initialDir with flags. Returns 1 with
// the chosen full path in path (kPathCapacity bytes), or 0 when cancelled.
int AskForInputFile(HWND hwnd, const char* filter, const char* initialDir,
                    DWORD flags, char* path) {
  char fileTitle[kFileTitleCapacity] = "";
  // The dialog takes the buffer's content as the name to start with, and callers pass it
  // uninitialised, so it must be emptied first.
  path[0] = '\0';
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd;
  dialog.lpstrFilter = filter;
  // Filter pairs count from 1, so this preselects the first pair of the list.
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrFileTitle = fileTitle;
  dialog.nMaxFileTitle = kFileTitleCapacity;
  dialog.lpstrInitialDir = initialDir;
  dialog.Flags = flags;
  return GetOpenFileName(&dialog) ? 1 : 0;
}

void FillWithCurrentDir(char* dir) {
  // Only an empty directory is filled, and in the app field itself, so the value outlasts the
  // command.
  if (dir[0] == '\0') GetCurrentDir(dir, kPathCapacity);
}

void DecodeFileCommand(HWND hwnd) {
  // Must come before the reset below, which would otherwise clear the fields of a session still in
  // progress.
  if (SessionRunning()) return;
  ResetSessionFields();
  FillWithCurrentDir(app.decodeInputDir);
  char filter[kFilterCapacity];
  if (!LoadFilterList(app.instance, IDS_ENCODED_FILTER, filter,
                      kFilterCapacity))
    return;
  char path[kPathCapacity];
  if (!AskForInputFile(hwnd, filter, app.decodeInputDir,
                       OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, path)) {
    return;
  }
  DecodeChosenFile(path);
}

void EncodeFileCommand(HWND hwnd) {
  if (SessionRunning()) return;
  FillWithCurrentDir(app.encodeInputDir);
  char filter[kFilterCapacity];
  if (!LoadFilterList(app.instance, IDS_ALL_FILTER, filter, kFilterCapacity))
    return;
  char path[kPathCapacity];
  // A name that does not exist yet is accepted; the encode session then
  // reports that it cannot open it.
  if (!AskForInputFile(hwnd, filter, app.encodeInputDir, OFN_PATHMUSTEXIST,
                       path)) {
    return;
  }
  EncodeChosenFile(path);
}

void DirectoriesCommand(HWND hwnd, int16_t forDecode) {
  // Set before the dialog opens, because DialogBox passes the procedure no parameter that could
  // tell the two pairs apart.
  app.dirDialogForDecode = forDecode;
  DLGPROC proc = MakeProcInstance(DirDialogProc, app.instance);
  DialogBox(app.instance, kDirDialogTemplate, hwnd, proc);
  // DialogBox returns only when the dialog has closed, so proc is no longer in use here.
  FreeProcInstance(proc);
  // The dialog may have changed or emptied a directory, so the flags are brought up to date
  // afterwards, also on a cancel.
  UpdateDirectoryFlags();
}

void ToggleOption(uint16_t* option, const char* key) {
  // Only 0 and 1 are toggled: another stored value stays as the user left it.
  if (*option == 0) {
    *option = 1;
    // Written at once, so memory and the stored setting change together and nothing has to be
    // saved at exit.
    WriteSetting(kOptionsSection, key, "1");
  } else if (*option == 1) {
    *option = 0;
    WriteSetting(kOptionsSection, key, "0");
  }
}

void AboutCommand(HWND hwnd) {
  DLGPROC proc = MakeProcInstance(ABOUT, app.instance);
  DialogBox(app.instance, kAboutBoxTemplate, hwnd, proc);
  FreeProcInstance(proc);
}

}  // namespace

void CloseMainWindow(HWND hwnd) {
  // Requested before the window goes, since DestroyWindow runs the window's destruction handlers
  // before it returns. Without a session the flag is left alone.
  if (SessionRunning()) app.stopRequested = 1;
  DestroyWindow(hwnd);
}

// Returns 1 for every id of the menu, even when the command did nothing, such as a cancelled
// dialog or a decode refused during a session; 0 means the id is not a menu command.
int RunCommand(HWND hwnd, UINT id) {
  switch (id) {
    case IDM_DECODE_FILE:
      DecodeFileCommand(hwnd);
      return 1;
    case IDM_ENCODE_FILE:
      EncodeFileCommand(hwnd);
      return 1;
    case IDM_EXIT: {
      // Compared before closing, while hwnd still names a live window and app.mainWindow cannot
      // yet have been changed by its destruction.
      const bool isMainWindow = hwnd == app.mainWindow;
      CloseMainWindow(hwnd);
      if (isMainWindow) PostQuitMessage(0);
      return 1;
    }
    case IDM_DIRS_DECODING:
      // The 1 selects the decoding directories; the encoding item below passes 0 to the same
      // dialog.
      DirectoriesCommand(hwnd, 1);
      return 1;
    case IDM_DIRS_ENCODING:
      DirectoriesCommand(hwnd, 0);
      return 1;
    case IDM_AUTO_CLOSE:
      ToggleOption(&app.autoClose, kAutoCloseKey);
      return 1;
    case IDM_AUTO_DECODE:
      ToggleOption(&app.autoDecode, kAutoDecodeKey);
      return 1;
    case IDM_MIME_STRUCTURE:
      ToggleOption(&app.mimeStructure, kMimeStructureKey);
      return 1;
    case IDM_HELP:
      WinHelp(hwnd, kHelpFile, HELP_INDEX, 0);
      return 1;
    case IDM_ABOUT:
      AboutCommand(hwnd);
      return 1;
    default:
      return 0;
  }
}
