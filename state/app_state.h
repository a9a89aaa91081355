// AppState: the one record of the program's state, alive for the whole run and
// zero or empty at load. Every procedure of the codec, the sessions and the
// shell works on the single instance `app`.
#ifndef PELKOR_STATE_APP_STATE_H_
#define PELKOR_STATE_APP_STATE_H_

#include <cstdint>

#include "platform/windows_api.h"
#include "state/mime_state.h"
#include "state/scan_index_state.h"
#include "state/shared_numbers.h"
#include "util/safe_output.h"
#include "util/stream.h"

// The code of a sniffed attachment type. The same number is the 1-based index
// of the save dialog's preselected file type (string 7).
enum ContentKind : int16_t {
  KindNone = 0,
  KindJpeg = 1,
  KindGif = 2,
  KindBmp = 3,
  KindWav = 4,
  KindZip = 5,
  KindMpeg = 6,
  KindExe = 7,
  KindPostscript = 8,
  KindTiff = 9,
  KindWord = 10,
  KindExcel = 11,
  KindPcx = 12,
  KindMisc =
      13,  // AVI, and MOV, WRI, MID, HLP, which have no entry of their own
};

struct AppState {
  // --- Shell (start-up, settings, main window) ---
  HINSTANCE instance;            // the program instance
  HWND mainWindow;               // the main window, nullptr once destroyed
  char fileName[kPathCapacity];  // command-line file, then the file being
                                 // decoded; caption of input messages
  uint16_t autoClose;            // `autoclose` setting; closes after a
                                 // decode run only when exactly 1
  uint16_t autoDecode;           // `autodecode`; non-zero: no save dialog
  uint16_t mimeStructure;        // `mimestructure`: 1 decodes through the
                                 // message's MIME structure, 0 as always
  char decodeInputDir[kPathCapacity];   // `dinputdir`: where Decode File opens
  char decodeOutputDir[kPathCapacity];  // `doutputdir`: decoded files go here
  char encodeInputDir[kPathCapacity];   // `einputdir`: where Encode File opens
  char encodeOutputDir[kPathCapacity];  // `eoutputdir`: encoded files go here
  int16_t decodeInputDirEmpty;          // 1: decodeInputDir was empty when
                                        // UpdateDirectoryFlags last ran
  int16_t decodeOutputDirEmpty;         // same for decodeOutputDir
  int16_t encodeInputDirEmpty;          // same for encodeInputDir
  int16_t encodeOutputDirEmpty;         // same for encodeOutputDir
  int16_t dirDialogForDecode;           // 1: the Directories dialog edits the
                                        // decoding pair, 0: the encoding pair
  uint16_t dropFileCount;               // files in the drop being handled
  int16_t stopRequested;  // 1: the user closed the window during a
                          // session; it stops at its next pump
  int16_t batchMode;      // 1: a batch run, whose dialogs no user answers:
                          // a link at an output's name is never followed

  // --- Progress model (codec, sessions, paint) ---
  uint64_t progressStep;   // counted units per bar step: input size / 302;
                           // 64 bits so files of any size keep the pace
  uint64_t progressCount;  // units counted since the last step
  int32_t progressPos;     // bar width in pixels, 0..296 (296 is full)

  // --- Sessions ---
  int16_t sessionDone;      // 1: the running session is over
  int16_t decodeBusy;       // 1 from a decode session's first open to its end
  int16_t encodeBusy;       // 1 for the whole run of an encode session
  int16_t inputOpen;        // 1 while decodeInput is open between passes
  int16_t inputUnnamed;     // 1: decodeInput was handed over open (standard
                            // input, spooled); fileName only names it
  int16_t badCharSeen;      // 1: a body of this session ended at a character
                            // outside the alphabet
  ContentKind contentKind;  // sniffed type of the current decode pass
  int16_t nameFound;        // 1: the last ScanNameLine produced a name
  int16_t scanLineCount;    // lines read by the scans without a result
  int16_t crLineEnds;       // 1: CR, not LF, ends the decode input's lines
  char scanName[kScanNameCapacity];  // the name produced by ScanNameLine
  ScanIndex scanIndex;               // what the scans have read of decodeInput
  // The streams carry every byte of a session: each on a cache line (see
  // kStreamAlignment).
  alignas(kStreamAlignment) Stream decodeInput;   // the encoded text, read
                                                  // in binary
  alignas(kStreamAlignment) Stream decodeOutput;  // the decoded file of the
                                                  // current pass
  alignas(kStreamAlignment) Stream encodeInput;   // the file being encoded,
                                                  // read in binary
  alignas(kStreamAlignment) Stream encodeOutput;  // the encoded text; CR LF
                                                  // written by the encoder
  MimeState mime;  // the MIME-structure engine (decode/mime/)

  // --- Codec ---
  uint32_t bitBuffer;       // bit accumulator shared by both codec loops; new
                            // bits enter at the low end
  int16_t bitCount;         // live bits at the low end of bitBuffer (0..13)
  int16_t bitsPrimed;       // decoder: 0 until the first PutBits of a body
                            // empties the accumulator
  int16_t encodeEof;        // encoder: the input ended during this GetBits call
  int16_t encodePumpCount;  // encoder: input reads since the last pump, 0..99
  int16_t lineCharCount;    // encoder: characters on the current line, 0..72
  uint32_t pumpPointsPassed;  // fast codec paths: pump points passed since
                              // their last pump (codec/pump_rhythm.h)
  int64_t lastPumpNanos;      // fast codec paths: the monotonic clock at
                              // their last pump, in nanoseconds

  // --- Encode session ---
  char windowTitle[kWindowTitleCapacity];  // the main window's title while a
                                           // session runs
  char contentTypeLine[kContentTypeLineCapacity];  // the Content-Type line
  char quotedName[kQuotedNameCapacity];            // '"' lower-case name '"'

  // --- Outputs being written (util/safe_output.h), last so that the fields
  // the codec loops touch keep their places ---
  SafeOutput decodeOutputTarget;  // where decodeOutput goes, and how it gets
                                  // its name when complete
  SafeOutput encodeOutputTarget;  // the same for encodeOutput

  // --- Hint and listing ---
  int64_t mimeHintCount;  // after a default session that ended with "No
                          // Data to Decode": the attachments of the file's
                          // MIME structure, for the shell's hint; 0: no
                          // hint (decode/mime_hint.h)
  int16_t listOnly;       // 1: batch mode's --list: a decode counts each
                          // attachment's bytes, writes no file and lists it
                          // on standard output (util/listing.h)
};

// The program's state.
extern AppState app;

// Sets every field back to zero or empty, closing no stream (tests start each
// case from here).
void ResetAppState();

#endif  // PELKOR_STATE_APP_STATE_H_
