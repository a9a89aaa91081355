// The numbers and texts that several floors share: the sizes of the text
// buffers, NUL included, and the main window's title between sessions.
// Defined here once.
#ifndef PELKOR_STATE_SHARED_NUMBERS_H_
#define PELKOR_STATE_SHARED_NUMBERS_H_

#include "util/text.h"

// Buffers of AppState and of the sessions.
inline constexpr int kPathCapacity = kMaxPath;        // any Linux path
inline constexpr int kWindowTitleCapacity = 288;      // "encoding " + a name
inline constexpr int kContentTypeLineCapacity = 320;  // header line + a name
inline constexpr int kQuotedNameCapacity = 260;       // '"' name '"'
inline constexpr int kScanNameCapacity = 16;          // 8 + '.' + 3, NUL
// A message text loaded from the string table.
inline constexpr int kMessageCapacity = 128;
// A file dialog's filter list: a string-table text turned into pairs.
inline constexpr int kFilterCapacity = 256;

// The main window's title while no session runs.
inline constexpr char kMainWindowTitle[] = "Pelkor";

#endif  // PELKOR_STATE_SHARED_NUMBERS_H_
