// The desktop backend on Qt 6 Widgets: the Backend interface answered with
// real windows, menus, dialogs and Qt's event loop. Each area lives in its own
// file (qt_window, qt_painting, qt_dialogs, qt_file_dialogs, qt_message_box,
// qt_help, qt_drops); this class only ties them together.
#ifndef PELKOR_PLATFORM_QT_QT_BACKEND_H_
#define PELKOR_PLATFORM_QT_QT_BACKEND_H_

#include <QPointer>
#include <QTextBrowser>
#include <cstdint>
#include <memory>

#include "platform/backend.h"

class QApplication;
class QSocketNotifier;

// Milliseconds that must pass before PollInput lets Qt's event loop run
// again: often enough for a live window, rarely enough that the codec loops
// hardly notice it. They poll at most every 4 000 units, and at least every
// 60 000 units and every 5 ms (codec/pump_rhythm.h), so PollInput reads the
// clock at every call: a read costs nothing beside that much work, and a
// slow input (a poll every 5 ms) still lets Qt run every 10 ms.
inline constexpr int64_t kEventPollIntervalMs = 10;

class QtBackend : public Backend {
 public:
  // Starts Qt (QApplication) with the program's arguments, and watches for
  // the stop signals when they were installed.
  // REQUIRES: no QApplication exists yet; argc outlives the backend.
  QtBackend(int& argc, char** argv);
  // Closes every window the backend made, then Qt.
  ~QtBackend() override;

  // Deletes every native window and dialog and the help window, so that the
  // platform's records can be reset (the tests' fresh start).
  void DestroyAllNative();
  // The help window while it is open, else nullptr.
  QTextBrowser* HelpWindow() const { return help_; }

  // Backend: windows and menus (qt_window.cc).
  void CreateNativeWindow(HWND window) override;
  void DestroyNativeWindow(HWND window) override;
  void ShowNativeWindow(HWND window, int showCommand) override;
  void TitleChanged(HWND window) override;
  void MenuChanged(HMENU menu) override;
  RECT ClientRect(HWND window) override;
  // Painting (qt_painting.cc).
  void Invalidated(HWND window, BOOL erase) override;
  void PaintStarted(HWND window, BOOL erase, COLORREF background) override;
  void FillClientRect(HWND window, const RECT& rect, COLORREF colour) override;
  void PaintFinished(HWND window) override;
  // Drops (qt_drops.cc).
  void AcceptDrops(HWND window, BOOL accept) override;
  // Event pumping (qt_backend.cc).
  void PollInput() override;
  void WaitForInput() override;
  // Template dialogs (qt_dialogs.cc).
  void CreateNativeDialog(HWND dialog) override;
  void DestroyNativeDialog(HWND dialog) override;
  void ControlTextChanged(HWND control) override;
  void FocusChanged(HWND control) override;
  // Message boxes (qt_message_box.cc), file dialogs (qt_file_dialogs.cc) and
  // help (qt_help.cc).
  int ShowMessageBox(LPCSTR text, LPCSTR caption, UINT type) override;
  BOOL ShowFileDialog(OPENFILENAME* dialog, bool save) override;
  BOOL ShowHelp(LPCSTR helpFile, UINT command) override;

 private:
  std::unique_ptr<QApplication> application_;
  // Wakes the event loop when a stop signal arrives (platform/stop_signals.h)
  // and cancels the dialogs open then.
  std::unique_ptr<QSocketNotifier> stopNotifier_;
  int64_t lastEventRunMs_ = 0;  // coarse monotonic time of the last run
  QPointer<QTextBrowser> help_;
};

#endif  // PELKOR_PLATFORM_QT_QT_BACKEND_H_
