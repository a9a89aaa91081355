// The dialog templates "DIR" (default directories of one pair) and "AboutBox".
// Geometry is in dialog units; every control is a visible child of its dialog.
#include "resources/dialog_templates.h"

#include <iterator>

#include "resources/version.h"
#include "util/text.h"

namespace {

constexpr DWORD kDialogFrame = DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDirectoryEdit =
    kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCentredText = kChild | SS_CENTER | WS_GROUP;

constexpr DialogControl kDirControls[] = {
    {"STATIC", IDC_STATIC, 12, 3, 109, 10, kChild | SS_LEFT | WS_GROUP,
     "Input Directory:"},
    {"EDIT", IDC_INPUT_DIR, 11, 16, 141, 12, kDirectoryEdit, ""},
    {"STATIC", IDC_STATIC, 11, 33, 85, 9, kChild | SS_LEFT | WS_GROUP,
     "Output Directory:"},
    {"EDIT", IDC_OUTPUT_DIR, 11, 45, 141, 12, kDirectoryEdit, ""},
    {"BUTTON", IDOK, 20, 67, 52, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "&OK"},
    {"BUTTON", IDCANCEL, 91, 67, 52, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP,
     "Cancel"},
};

// A character is about 4 dialog units wide, so the three free lines stay
// within 24, 27 and 27 characters. A static text takes '&' as a mnemonic
// mark, so none of them holds one.
constexpr DialogControl kAboutControls[] = {
    {"STATIC", IDC_STATIC, 46, 4, 16, 21, kChild | SS_ICON, "ABOUTICON"},
    {"STATIC", IDC_STATIC, 14, 32, 84, 8, kCentredText, kVersionText},
    {"STATIC", IDC_STATIC, 6, 44, 97, 10, kCentredText,
     "Free mail and file tool"},
    {"STATIC", IDC_STATIC, 2, 56, 108, 8, kCentredText,
     "E-Mail : info@example.org"},
    {"STATIC", IDC_ABOUT_WEB, 1, 68, 111, 8, kCentredText,
     "www.example.org/pelkor"},
    {"BUTTON", IDOK, 39, 83, 32, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK"},
};

// The caption of "DIR" is one blank: the dialog sets the real one when it
// opens, naming the pair it edits.
constexpr DialogTemplate kTemplates[] = {
    {"DIR", kDialogFrame, 10, 35, 167, 86, " ", "MS Sans Serif", 8,
     kDirControls, static_cast<int>(std::size(kDirControls))},
    {"AboutBox", kDialogFrame, 22, 16, 115, 104, "ABOUT Pelkor",
     "MS Sans Serif", 9, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  for (const DialogTemplate& dialog : kTemplates) {
    if (EqualsIgnoreCaseAscii(dialog.name, name)) return &dialog;
  }
  return nullptr;
}
