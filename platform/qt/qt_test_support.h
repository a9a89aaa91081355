// Shared by the Qt backend's tests: the one backend of the test run (Qt's
// offscreen platform), a fixture that gives each test a fresh platform with
// it installed, and helpers that deliver what the user's actions posted.
#ifndef PELKOR_PLATFORM_QT_QT_TEST_SUPPORT_H_
#define PELKOR_PLATFORM_QT_QT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <ostream>

#include "platform/qt/qt_backend.h"
#include "platform/window_record.h"

// Failed expectations show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// The backend made by the test main.
QtBackend& TestBackend();

// Runs Qt's pending events, then dispatches every program message waiting;
// never waits. A WM_QUIT taken on the way stays pending.
void DeliverAll();

// Runs action from Qt's event loop once the code under test waits in it (a
// modal dialog, a message box, GetMessage).
void WhenIdle(std::function<void()> action);

// Each test starts with no windows, an empty queue and the Qt backend.
class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

#endif  // PELKOR_PLATFORM_QT_QT_TEST_SUPPORT_H_
