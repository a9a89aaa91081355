// The Directories dialog.
#include "shell/dir_dialog.h"

#include <cstring>

#include "resources/dialog_templates.h"
#include "shell/settings.h"
#include "state/app_state.h"
#include "util/text.h"

namespace {

// A directory the user types is read up to this buffer size: at most 159
// characters.
constexpr int kDirFieldCapacity = 160;

// What the fields were opened with. Sized for any path, so that a long
// remembered directory is shown whole and, unless the user edits it, is not
// cut when OK stores it.
char shownInputDir[kPathCapacity];
char shownOutputDir[kPathCapacity];

char* PairInputDir() {
  return app.dirDialogForDecode ? app.decodeInputDir : app.encodeInputDir;
}

char* PairOutputDir() {
  return app.dirDialogForDecode ? app.decodeOutputDir : app.encodeOutputDir;
}

// A typed field is cut to kDirFieldCapacity - 1 bytes, but never inside a
// UTF-8 character: half of one would be stored in pelkor.ini as a byte that
// is no text at all.
void StoreField(HWND dialog, int id, const char* shown, char* dir,
                const char* key) {
  char text[kPathCapacity];
  GetDlgItemText(dialog, id, text, kPathCapacity);
  const int most = kDirFieldCapacity - 1;
  if (std::strcmp(text, shown) != 0 && TextLength(text, kPathCapacity) > most) {
    text[IsUtf8Continuation(text[most]) ? Utf8WholeLength(text, most) : most] =
        '\0';
  }
  CopyText(dir, kPathCapacity, text);
  WriteSetting(kDirectoriesSection, key, dir);
}

}  // namespace

BOOL DirDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  const int forDecode = app.dirDialogForDecode != 0;
  switch (message) {
    case WM_INITDIALOG:
      CopyText(shownInputDir, kPathCapacity, PairInputDir());
      CopyText(shownOutputDir, kPathCapacity, PairOutputDir());
      SetDlgItemText(dialog, IDC_INPUT_DIR, shownInputDir);
      SetDlgItemText(dialog, IDC_OUTPUT_DIR, shownOutputDir);
      SetFocus(GetDlgItem(dialog, IDC_INPUT_DIR));
      SetWindowText(dialog, forDecode ? "Default Decoding Directories"
                                      : "Default Encoding Directories");
      return TRUE;
    case WM_COMMAND:
      if (wParam == static_cast<WPARAM>(IDOK)) {
        StoreField(dialog, IDC_INPUT_DIR, shownInputDir, PairInputDir(),
                   forDecode ? kDecodeInputDirKey : kEncodeInputDirKey);
        StoreField(dialog, IDC_OUTPUT_DIR, shownOutputDir, PairOutputDir(),
                   forDecode ? kDecodeOutputDirKey : kEncodeOutputDirKey);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == static_cast<WPARAM>(IDCANCEL)) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
