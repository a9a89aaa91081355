// The Qt backend's test main: starts Qt on the offscreen platform (no display
// needed) before any test makes a widget, and the shared test helpers.
#include <QApplication>
#include <QTimer>
#include <QtGlobal>
#include <cstdlib>

#include "platform/desktop_backend.h"
#include "platform/qt/qt_test_support.h"

namespace {

QtBackend* backend = nullptr;

// The offscreen platform notes every window feature it lacks (raise,
// keyboard grabs, size hints); the tests do not need them.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  qt_message_output(type, context, message);
}

}  // namespace

QtBackend& TestBackend() { return *backend; }

void DeliverAll() {
  QCoreApplication::processEvents();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessage(&msg);
  }
}

void WhenIdle(std::function<void()> action) {
  QTimer::singleShot(0, qApp, std::move(action));
}

void QtBackendTest::SetUp() {
  SetBackend(nullptr);
  TestBackend().DestroyAllNative();
  ResetPlatform();
  SetBackend(&TestBackend());
}

void QtBackendTest::TearDown() {
  TestBackend().DestroyAllNative();
  SetBackend(nullptr);
  ResetPlatform();
}

int main(int argc, char** argv) {
  // Also when run by hand: the tests never need a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  backend = static_cast<QtBackend*>(CreateDesktopBackend(argc, argv));
  if (backend == nullptr) return 1;
  qInstallMessageHandler(QuietOffscreenNotes);
  const int result = RUN_ALL_TESTS();
  delete backend;  // Qt goes down while main still runs
  return result;
}
