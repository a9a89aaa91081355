// The portable platform on the fake backend: queue order, paints, quit,
// PumpMessages, window destruction, drawing rules and drops.
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/pump_messages.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

namespace {

std::vector<UINT> seen;  // messages the test window's procedure received

// WM_CREATE is left out because SetUp creates the window after clearing the list, and tests expect
// to start with nothing seen. The exit code 7 lets a test tell this quit from one the fake posts
// with 0.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CREATE) seen.push_back(message);
  if (message == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because it resets the platform; the class and window made below must belong to
    // the fresh state.
    fake_ = &fake::InstallFakeBackend();
    seen.clear();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    // A class background may be a colour index plus one in place of a brush pointer; BrushColour
    // turns this one into white.
    windowClass.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = "TEST";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    window_ = CreateWindow("TEST", "Test", WS_CAPTION, 0, 0, 301, 94, nullptr,
                           nullptr, GetProgramInstance(), nullptr);
    ASSERT_NE(window_, nullptr);
  }

  fake::FakeBackend* fake_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(PlatformTest, PostedMessagesComeFirstThenPaintThenQuit) {
  // The quit and the paint are requested before the messages, so the expected order can only come
  // from the queue's priorities and not from the order of calls.
  PostQuitMessage(3);
  InvalidateRect(window_, nullptr, TRUE);
  PostMessage(window_, WM_USER + 1, 0, 0);
  PostMessage(window_, WM_USER + 2, 0, 0);
  MSG msg;
  std::vector<UINT> order;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    order.push_back(msg.message);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT}));
  // The loop ends on WM_QUIT without adding it to order, but msg still holds it, with the exit
  // code in wParam.
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_EQ(fake_->paints.size(), 1u);
  EXPECT_TRUE(fake_->paints[0].erased);
  EXPECT_EQ(fake_->paints[0].background, RGB(255, 255, 255));
}

TEST_F(PlatformTest, PumpMessagesDispatchesAtMostOneAndNeverWaits) {
  PostMessage(window_, WM_USER, 0, 0);
  PostMessage(window_, WM_USER, 0, 0);
  PumpMessages();
  EXPECT_EQ(seen.size(), 1u);
  PumpMessages();
  PumpMessages();  // empty: returns at once, the fake's script is not run
  EXPECT_EQ(seen.size(), 2u);
  // A pump that waited on the empty script would have raised this count.
  EXPECT_EQ(fake_->idleWaits, 0);
}

TEST_F(PlatformTest, QuitTakenByThePumpStillEndsTheLoop) {
  PostQuitMessage(0);
  for (int i = 0; i < 5; ++i) PumpMessages();  // a session pumping
  // With an empty script the fake would post a quit of its own and hide a lost one. This step
  // makes any wait fail the test instead.
  fake_->QueueInput([] { FAIL() << "the loop waited instead of quitting"; });
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(PlatformTest, PaintIsMadeOnlyWhileAWindowIsInvalid) {
  InvalidateRect(window_, nullptr, FALSE);
  InvalidateRect(window_, nullptr, FALSE);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_PAINT}));
  ASSERT_EQ(fake_->paints.size(), 1u);
  EXPECT_FALSE(fake_->paints[0].erased);
  // Both requests reach the backend, yet they share one invalid flag, so a single paint clears
  // them.
  EXPECT_EQ(fake_->CountInvalidations(window_, FALSE), 2);
}

TEST_F(PlatformTest, UpdateWindowPaintsAtOnceOnlyWhenInvalid) {
  UpdateWindow(window_);
  EXPECT_TRUE(seen.empty());
  InvalidateRect(window_, nullptr, TRUE);
  // The paint reaches the procedure without a message loop, which is why it is seen before any
  // pump.
  UpdateWindow(window_);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_PAINT}));
  PumpMessages();  // nothing left to paint
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(PlatformTest, DestroyWindowSendsDestroyAndDropsItsMessages) {
  PostMessage(window_, WM_USER, 0, 0);
  InvalidateRect(window_, nullptr, TRUE);
  EXPECT_TRUE(DestroyWindow(window_));
  // No loop has run yet, so WM_DESTROY was sent directly, while the posted message and the due
  // paint were still undelivered.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROY}));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(PostMessage(window_, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(window_));
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));  // only the quit is left
  // The code comes from RecordingProc's handling of WM_DESTROY, which shows that neither the
  // posted message nor the paint stood before the quit.
  EXPECT_EQ(msg.wParam, 7u);
  // The handle is compared only as a value here; the second, failed DestroyWindow adds no entry.
  EXPECT_EQ(fake_->destroyedWindows, (std::vector<HWND>{window_}));
}

TEST_F(PlatformTest, CloseByDefaultDestroys) {
  SendMessage(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
}

// Paints one rectangle with the given pen and returns what was filled.
std::vector<fake::Fill> PaintRectangle(fake::FakeBackend& fake, HWND window,
                                       int pen, RECT r) {
  PAINTSTRUCT paint;
  // Starts a new recorded paint even when the window is not invalid, so paints.back() below holds
  // this rectangle alone.
  HDC hdc = BeginPaint(window, &paint);
  SelectObject(hdc, GetStockObject(pen));
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  EndPaint(window, &paint);
  return fake.paints.back().fills;
}

// The right and bottom edges are exclusive and lose one more without a pen. A rectangle from 2 to
// 3 becomes 2 to 2, which is empty and never reaches the backend; 2 to 4 becomes 2 to 3, one
// column.
TEST_F(PlatformTest, RectangleWithNullPenStopsOneShortRightAndBottom) {
  struct Case {
    RECT rect;
    std::vector<RECT> filled;
  } cases[] = {
      {{2, 2, 2, 50}, {}},               // width 0
      {{2, 2, 3, 50}, {}},               // width 1: nothing either
      {{2, 2, 4, 50}, {{2, 2, 3, 49}}},  // width 2: one column
      {{2, 2, 298, 50}, {{2, 2, 297, 49}}},
  };
  for (const Case& c : cases) {
    const auto fills = PaintRectangle(*fake_, window_, NULL_PEN, c.rect);
    // Must stop the test on a mismatch, since the loop below indexes filled by the number of
    // fills.
    ASSERT_EQ(fills.size(), c.filled.size()) << "right " << c.rect.right;
    for (size_t i = 0; i < fills.size(); ++i) {
      EXPECT_EQ(fills[i].rect.left, c.filled[i].left);
      EXPECT_EQ(fills[i].rect.right, c.filled[i].right);
      EXPECT_EQ(fills[i].rect.bottom, c.filled[i].bottom);
      EXPECT_EQ(fills[i].colour, RGB(0, 0, 0));
    }
  }
}

TEST_F(PlatformTest, FrameRectDrawsAOnePixelFrameInside) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(window_, &paint);
  RECT r{0, 0, 10, 5};
  FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(window_, &paint);
  // Count the pixels covered: the border of a 10 x 5 box has 26.
  int covered = 0;
  bool inside[5][10] = {};
  for (const fake::Fill& f : fake_->paints.back().fills) {
    for (LONG y = f.rect.top; y < f.rect.bottom; ++y) {
      for (LONG x = f.rect.left; x < f.rect.right; ++x) {
        // The side edges leave the corners to the top and bottom edges, so no pixel may be covered
        // twice.
        ASSERT_FALSE(inside[y][x]) << "pixel painted twice";
        inside[y][x] = true;
        ++covered;
      }
    }
  }
  // Top and bottom give 10 each, and the two sides give 3 each between them.
  EXPECT_EQ(covered, 26);
  EXPECT_FALSE(inside[1][1]);
  EXPECT_TRUE(inside[4][9]);
}

TEST_F(PlatformTest, DropsCountPathsAndNeverCutOne) {
  DragAcceptFiles(window_, TRUE);
  // 305 characters, well over the 192-byte buffer used below.
  const std::string longPath = "/tmp/" + std::string(300, 'x');
  PostDrop(window_, {"/tmp/a.b64", longPath});
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_DROPFILES);
  HDROP drop = reinterpret_cast<HDROP>(msg.wParam);
  char buffer[192];
  EXPECT_EQ(DragQueryFile(drop, kDragQueryCount, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFile(drop, 0, buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "/tmp/a.b64");
  // The path needs 306 bytes, so nothing is copied, and the first path left in the buffer is
  // cleared.
  EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  // A null buffer asks for the length, which lets a caller size its buffer as this plus one.
  EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), longPath.size());
  DragFinish(drop);
  // The handle is now dangling, but the lookup only compares its address and finds no record.
  EXPECT_EQ(DragQueryFile(drop, kDragQueryCount, nullptr, 0), 0u);
}

TEST_F(PlatformTest, DropOnAWindowThatTakesNoneIsIgnored) {
  // DragAcceptFiles has not been called for this window, so no record is made and no message is
  // posted.
  PostDrop(window_, {"/tmp/a.b64"});
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
