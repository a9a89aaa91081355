// The Qt backend's start and end, the entry the program's main calls, and
// the event pumping behind PeekMessage and GetMessage.
#include "platform/qt/qt_backend.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/desktop_backend.h"
#include "platform/qt/qt_window.h"
#include "platform/stop_signals.h"
#include "platform/window_record.h"

namespace {

// A clock that costs a few nanoseconds (no system call): PollInput reads it
// at every poll of a session.
int64_t PumpNowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Without one of these Qt would abort on start; with none there is no
// desktop to show a window on.
bool PumpDesktopReachable() {
  return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
         EnvironmentSet("WAYLAND_DISPLAY");
}

bool XServerAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool WaylandServerAnswers() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  wl_display_disconnect(display);
  return true;
}

// Qt aborts (exit 134) when the display it is given does not answer, so
// the program asks first. QT_QPA_PLATFORM, when set, names the platforms
// Qt tries (xcb;wayland, or offscreen, vnc, ... which need no server);
// else it takes X from DISPLAY or Wayland from WAYLAND_DISPLAY.
bool DisplayAnswers() {
  const char* platforms = std::getenv("QT_QPA_PLATFORM");
  if (platforms == nullptr || platforms[0] == '\0') {
    return (EnvironmentSet("DISPLAY") && XServerAnswers()) ||
           (EnvironmentSet("WAYLAND_DISPLAY") && WaylandServerAnswers());
  }
  for (const QByteArray& entry : QByteArray(platforms).split(';')) {
    const QByteArray name = entry.split(':').first().trimmed();
    if (name == "xcb") {
      if (XServerAnswers()) return true;
    } else if (name.startsWith("wayland")) {
      if (WaylandServerAnswers()) return true;
    } else if (!name.isEmpty()) {
      return true;
    }
  }
  return false;
}

// "cannot open display NAME", for the X display named if there is one,
// else for the Wayland display.
void ReportNoDisplay() {
  if (EnvironmentSet("DISPLAY") || !EnvironmentSet("WAYLAND_DISPLAY")) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "pelkor: cannot open display %s\n",
                 name != nullptr ? name : "");
  } else {
    std::fprintf(stderr, "pelkor: cannot open Wayland display %s\n",
                 std::getenv("WAYLAND_DISPLAY"));
  }
}

// A stop signal arrived: every dialog open now is cancelled, so that the
// program's code, waiting in it, goes on to the WM_CLOSE the message queue
// posts, and no new one opens (platform/common_dialogs.cc).
void CancelOpenDialogs() {
  DrainStopSignalWake();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace

QtBackend::QtBackend(int& argc, char** argv)
    : application_(std::make_unique<QApplication>(argc, argv)) {
  QCoreApplication::setApplicationName("pelkor");
  QGuiApplication::setDesktopFileName("pelkor");
  // The program ends its own loop when its window goes; Qt must not.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  lastEventRunMs_ = PumpNowMs();
  if (StopSignalWakeDescriptor() >= 0) {
    stopNotifier_ = std::make_unique<QSocketNotifier>(
        StopSignalWakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(stopNotifier_.get(), &QSocketNotifier::activated,
                     CancelOpenDialogs);
  }
}

QtBackend::~QtBackend() {
  DestroyAllNative();
  stopNotifier_.reset();
  application_.reset();
}

void QtBackend::DestroyAllNative() {
  delete help_.data();
  for (HWND window : LiveWindows()) {
    if (window->kind == WindowKind::kTopLevel) {
      DestroyNativeWindow(window);
    } else if (window->kind == WindowKind::kDialog) {
      DestroyNativeDialog(window);
    }
  }
}

void QtBackend::PollInput() {
  if (PumpNowMs() - lastEventRunMs_ < kEventPollIntervalMs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  lastEventRunMs_ = PumpNowMs();
}

void QtBackend::WaitForInput() {
  // Objects Qt let go of with deleteLater go now: this loop never returns to
  // a QEventLoop::exec that would do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Blocks until Qt has handled at least one event. Every message the user's
  // actions post is posted inside such a handler, so the caller's next look
  // at the queue finds it; the program's own posts come from its handlers,
  // before the caller looks again, and never need a wake-up.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  lastEventRunMs_ = PumpNowMs();
}

Backend* CreateDesktopBackend(int& argc, char** argv) {
  // Never deleted: Qt cannot be shut down from a static destructor, after
  // main has returned, because its own globals may be gone by then. The
  // system takes everything back at exit.
  static QtBackend* backend = nullptr;
  if (backend == nullptr && PumpDesktopReachable()) {
    if (!DisplayAnswers()) {
      // A display was named, so the user meant to open a window there: no
      // use suggesting batch mode. Nothing of Qt has started yet.
      ReportNoDisplay();
      std::exit(1);
    }
    backend = new QtBackend(argc, argv);
  }
  return backend;
}
