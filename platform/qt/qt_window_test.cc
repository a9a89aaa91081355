// The main window on Qt's offscreen platform: its size, menu bar, commands,
// check marks, close button, the painted progress bar and drops.
#include "platform/qt/qt_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_test_support.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "resources/menu_resource.h"

namespace {

// What the test window procedure saw, and the state it paints.
std::vector<WPARAM> commands;
// Each entry holds the paths of one WM_DROPFILES, so the outer size counts messages and the inner
// size counts files.
std::vector<std::vector<std::string>> drops;
int initMenus = 0;
int paints = 0;
int closes = 0;
bool autoCloseOn = false;
bool destroyOnClose = false;
int progressPos = 0;
bool sessionDone = false;

// Paints as the main window does: a black frame, and inside it, 2 pixels in,
// a black bar progressPos wide drawn with the null pen.
void PaintProgress(HWND hwnd) {
  // The reset happens at paint time, so a test can set progressPos to 296 together with
  // sessionDone and still get an empty bar.
  if (sessionDone) progressPos = 0;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT inner;
  GetClientRect(hwnd, &inner);
  FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // With a client area of 299 by 52, inner becomes columns 2 up to 297 and rows 2 up to 50, right
  // and bottom exclusive. That leaves a one-pixel gap between the frame and the bar.
  InflateRect(&inner, -2, -2);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The null pen draws no outline, so the fill stops one pixel short of the right and bottom
  // edges. A progressPos of 148 gives a right edge of 150 and fills columns 2 to 148, which is 147
  // columns; 0 and 1 both fill nothing.
  Rectangle(dc, inner.left, inner.top, inner.left + progressPos, inner.bottom);
  // The device context gets its own pen and brush back before EndPaint gives it up.
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  EndPaint(hwnd, &paint);
}

LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      commands.push_back(wParam);
      return 0;
    case WM_INITMENU:
      // A message that carries some other menu is not counted, so a wrong handle shows up as a
      // missing initMenus.
      if (reinterpret_cast<HMENU>(wParam) != GetMenu(hwnd)) return 0;
      ++initMenus;
      // This runs while the menu is still about to show; CheckMenuItem reaches the QAction through
      // MenuChanged, so the mark is right by the time the menu appears.
      CheckMenuItem(GetMenu(hwnd), IDM_AUTO_CLOSE,
                    autoCloseOn ? MF_CHECKED : MF_UNCHECKED);
      return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = DragQueryFile(drop, kDragQueryCount, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        char path[192];
        DragQueryFile(drop, i, path, sizeof path);
        // The path is copied into a string here, because the drop handle is given up below and the
        // buffer is reused for the next file.
        paths.push_back(path);
      }
      drops.push_back(paths);
      DragFinish(drop);
      return 0;
    }
    case WM_PAINT:
      ++paints;
      PaintProgress(hwnd);
      return 0;
    case WM_CLOSE:
      // The close is only counted by default, and returning 0 keeps it from DefWindowProc, so the
      // window stays unless a test sets destroyOnClose.
      ++closes;
      if (destroyOnClose) DestroyWindow(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Gives each test a freshly registered class and a shown main window that has already been painted
// once. The window procedure is a plain function, so it reports through the globals above instead
// of through members.
class MainWindowTest : public QtBackendTest {
 protected:
  void SetUp() override {
    // This comes first: it clears what an earlier test left and installs the Qt backend, which
    // must be in place for CreateWindow to get a WindowFrame.
    QtBackendTest::SetUp();
    // The globals outlive each fixture object. They are reset before the window exists, so its
    // first paint counts as 1.
    commands.clear();
    drops.clear();
    initMenus = paints = closes = 0;
    autoCloseOn = destroyOnClose = sessionDone = false;
    progressPos = 0;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetProgramInstance();
    windowClass.hIcon = LoadIcon(GetProgramInstance(), "B64WIN");
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one instead of a real brush; the added
    // one keeps index 0 distinct from a null brush.
    windowClass.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = "B64WIN";
    windowClass.lpszClassName = "B64WIN";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    window_ =
        CreateWindow("B64WIN", "Pelkor",
                     WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                     CW_USEDEFAULT, CW_USEDEFAULT, 301, 94, nullptr, nullptr,
                     GetProgramInstance(), nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    frame_ = FrameOf(window_);
    ASSERT_NE(frame_, nullptr);
    // ShowWindow only invalidates the client area. Delivering here runs that first WM_PAINT and
    // leaves the queue empty, so tests see just the messages they cause.
    DeliverAll();
  }

  // The command of the bar menu `bar` (its '&' text) at `path` below it.
  QAction* Command(const QString& bar, std::vector<QString> path) {
    QMenu* menu = BarMenu(bar);
    // For {"&Directories", "Decoding"} the first pass steps into the submenu and the second
    // returns its action. A missing name, an empty path or a step through an item without a
    // submenu gives nullptr.
    for (size_t i = 0; menu != nullptr && i < path.size(); ++i) {
      QAction* found = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text() == path[i]) found = action;
      }
      if (found == nullptr || i + 1 == path.size()) return found;
      menu = found->menu();
    }
    return nullptr;
  }

  QMenu* BarMenu(const QString& text) {
    for (QAction* action : frame_->menuBar()->actions()) {
      if (action->text() == text) return action->menu();
    }
    return nullptr;
  }

  // Paints through the queue, as a session's invalidation does, and grabs
  // what the screen shows.
  QImage PaintedClient(BOOL erase) {
    // An erase clears the old pixels to the class background before the program paints; with FALSE
    // they stay under the new drawing.
    InvalidateRect(window_, nullptr, erase);
    DeliverAll();
    return frame_->client->grab().toImage();
  }

  HWND window_ = nullptr;
  // Owned by the backend and deleted with the native window, so a test that destroys window_ must
  // not touch frame_ afterwards.
  WindowFrame* frame_ = nullptr;
};

TEST_F(MainWindowTest, FixedSizeWithTheClassicClientArea) {
  EXPECT_EQ(frame_->client->size(), QSize(299, 52));
  RECT client;
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right - client.left, 299);
  EXPECT_EQ(client.bottom - client.top, 52);
  // The client area starts right under the menu bar and fills the width.
  EXPECT_EQ(frame_->client->geometry().top(),
            frame_->menuBar()->geometry().bottom() + 1);
  // Qt's width() leaves out the window system's borders, so it equals the client width and not the
  // outer 301.
  EXPECT_EQ(frame_->width(), 299);
  EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize());
  EXPECT_FALSE(frame_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(frame_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(frame_->windowTitle(), "Pelkor");
  // An icon that was never set would give a null pixmap of size 0 by 0.
  EXPECT_EQ(frame_->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  SetWindowText(window_, "encoding photo.jpg");
  EXPECT_EQ(frame_->windowTitle(), "encoding photo.jpg");
}

TEST_F(MainWindowTest, MenuBarCommandsPostTheirIds) {
  QStringList barTitles;
  for (QAction* action : frame_->menuBar()->actions()) {
    barTitles << action->text();
  }
  EXPECT_EQ(barTitles, QStringList({"&File", "&Options", "&Help"}));
  struct Row {
    const char* bar;
    std::vector<QString> path;
    unsigned id;
  };
  const Row rows[] = {
      {"&File", {"&Decode File"}, IDM_DECODE_FILE},
      {"&File", {"&Encode File"}, IDM_ENCODE_FILE},
      {"&File", {"E&xit"}, IDM_EXIT},
      {"&Options", {"&Directories", "Decoding"}, IDM_DIRS_DECODING},
      {"&Options", {"&Directories", "Encoding"}, IDM_DIRS_ENCODING},
      {"&Options", {"Auto &Close"}, IDM_AUTO_CLOSE},
      {"&Options", {"Auto &Decode"}, IDM_AUTO_DECODE},
      {"&Options", {"&MIME Structure"}, IDM_MIME_STRUCTURE},
      {"&Help", {"&Pelkor Help"}, IDM_HELP},
      {"&Help", {"&About Pelkor"}, IDM_ABOUT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.back().toStdString());
    QAction* action = Command(row.bar, row.path);
    ASSERT_NE(action, nullptr);
    // Clearing for each row makes the comparison below prove exactly one message per click.
    commands.clear();
    action->trigger();
    EXPECT_TRUE(commands.empty()) << "delivered through the queue only";
    DeliverAll();
    // The whole WPARAM is compared, so its high word must be zero too, as for a command that comes
    // from a menu.
    EXPECT_EQ(commands, std::vector<WPARAM>{row.id});
  }
  // The counts catch entries that the table lacks. "&Directories" counts as one action of
  // "&Options", whatever it holds.
  EXPECT_EQ(BarMenu("&File")->actions().size(), 3);
  EXPECT_EQ(BarMenu("&Options")->actions().size(), 4);
  EXPECT_EQ(BarMenu("&Options")->actions().last()->text(), "&MIME Structure");
  EXPECT_EQ(BarMenu("&Help")->actions().size(), 2);
}

TEST_F(MainWindowTest, OpeningAMenuShowsTheCheckMarksTheProgramSets) {
  QMenu* options = BarMenu("&Options");
  QAction* autoClose = Command("&Options", {"Auto &Close"});
  ASSERT_NE(autoClose, nullptr);
  // The order covers both changes of the mark and ends on checked, which the click below relies
  // on.
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    autoCloseOn = on;
    // popup() returns at once, and WM_INITMENU is sent, not posted, so the mark can be read
    // without DeliverAll.
    options->popup(QPoint(0, 0));
    EXPECT_EQ(autoClose->isChecked(), on);
    // The menu must close again, or the next popup() would not announce that it is about to show.
    options->hide();
  }
  EXPECT_EQ(initMenus, 3);
  // A click toggles nothing by itself: the mark stays the program's until it
  // says otherwise.
  autoClose->trigger();
  // Qt has already unchecked the action when its triggered signal comes; the handler puts the mark
  // back before it posts the command.
  EXPECT_TRUE(autoClose->isChecked());
  DeliverAll();
  EXPECT_EQ(commands, std::vector<WPARAM>{IDM_AUTO_CLOSE});
  EXPECT_TRUE(autoClose->isChecked());
  // Here the mark changes with no menu opening, through MenuChanged alone.
  CheckMenuItem(GetMenu(window_), IDM_AUTO_CLOSE, MF_UNCHECKED);
  EXPECT_FALSE(autoClose->isChecked());
}

TEST_F(MainWindowTest, ProgressBarFillsTheInnerRectangleExactly) {
  // The client area is 299 by 52: the frame is column 0 and 298, the inner
  // rectangle columns 2 to 296; the null-pen bar fills progressPos - 1
  // columns from column 2, and rows 2 to 48.
  struct Row {
    int pos;
    int blackColumns;
  };
  const Row rows[] = {{0, 0}, {1, 0}, {148, 147}, {296, 295}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pos);
    progressPos = row.pos;
    // The erase removes the previous row's bar, so each count belongs to one position.
    const QImage image = PaintedClient(TRUE);
    ASSERT_EQ(image.size(), QSize(299, 52));
    const int y = 25;
    EXPECT_EQ(image.pixel(0, y), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(298, y), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, y), qRgb(255, 255, 255));
    std::vector<int> black;
    // Columns 0 and 298 belong to the frame and are left out of the count.
    for (int x = 1; x < 298; ++x) {
      if (image.pixel(x, y) == qRgb(0, 0, 0)) black.push_back(x);
    }
    ASSERT_EQ(static_cast<int>(black.size()), row.blackColumns);
    if (!black.empty()) {
      EXPECT_EQ(black.front(), 2);
      // With the count already checked, the right first and last columns also prove that the bar
      // has no gaps.
      EXPECT_EQ(black.back(), 2 + row.blackColumns - 1);
      EXPECT_EQ(image.pixel(2, 1), qRgb(255, 255, 255));
      EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
      EXPECT_EQ(image.pixel(2, 48), qRgb(0, 0, 0));
      EXPECT_EQ(image.pixel(2, 49), qRgb(255, 255, 255));
      EXPECT_EQ(image.pixel(2, 51), qRgb(0, 0, 0));  // the frame
    }
  }
}

// The window stayed blank, without its frame, until the first session:
// nothing asked the program to paint a window that had just been shown.
TEST_F(MainWindowTest, ShowingTheWindowPaintsIt) {
  // The one paint comes from SetUp; this test invalidates nothing itself.
  EXPECT_EQ(paints, 1);
  const QImage shown = frame_->client->grab().toImage();
  EXPECT_EQ(shown.pixel(0, 25), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(150, 0), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(150, 25), qRgb(255, 255, 255));
}

TEST_F(MainWindowTest, FinishedSessionShowsAnEmptyBar) {
  progressPos = 200;
  // A position of 200 fills columns 2 to 200, so column 100 is black. At 50 the bar ends at column
  // 50, and black at column 100 can only be left over.
  EXPECT_EQ(PaintedClient(FALSE).pixel(100, 25), qRgb(0, 0, 0));
  // Without erasing, a shorter bar leaves the old pixels: only an erase
  // clears them, as the sessions ask for at their end.
  progressPos = 50;
  EXPECT_EQ(PaintedClient(FALSE).pixel(100, 25), qRgb(0, 0, 0));
  // Without sessionDone this position would fill the whole inner rectangle, so white columns show
  // that the reset took effect.
  progressPos = 296;
  sessionDone = true;
  const QImage done = PaintedClient(TRUE);
  for (int x = 1; x < 298; ++x) {
    ASSERT_EQ(done.pixel(x, 25), qRgb(255, 255, 255)) << "column " << x;
  }
}

TEST_F(MainWindowTest, ExposesShowTheImageWithoutThePaintCode) {
  progressPos = 100;
  const QImage painted = PaintedClient(TRUE);
  const int paintsBefore = paints;
  // These are Qt's own calls on the widgets. ShowWindow would invalidate the client area and so
  // cause a real WM_PAINT.
  frame_->hide();
  frame_->show();
  frame_->client->repaint();
  DeliverAll();
  EXPECT_EQ(paints, paintsBefore);
  EXPECT_EQ(frame_->client->grab().toImage(), painted);
}

TEST_F(MainWindowTest, CloseButtonAsksTheProgram) {
  frame_->close();
  // closeEvent refuses the close and posts WM_CLOSE, so the frame is still visible before and
  // after the program counts it.
  EXPECT_TRUE(frame_->isVisible()) << "only the program closes the window";
  DeliverAll();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindow(window_));
  destroyOnClose = true;
  frame_->close();
  DeliverAll();
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(IsWindow(window_));
  // Only the record is asked from here on, as frame_ points to a deleted frame.
  EXPECT_EQ(FrameOf(window_), nullptr);
}

TEST_F(MainWindowTest, GetMessageWaitsForTheUsersCommand) {
  // The click is queued first and runs once GetMessage waits in Qt's event loop; on an empty queue
  // nothing else would end that wait.
  WhenIdle([this] { Command("&File", {"&Encode File"})->trigger(); });
  MSG msg;
  // The test takes the message itself and does not dispatch it, so the window procedure never sees
  // this command.
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_EQ(msg.wParam, IDM_ENCODE_FILE);
}

// The caller owns the result: the drag events only point to it, so it must outlive them.
QMimeData* DropData(const std::vector<QUrl>& urls) {
  auto* data = new QMimeData;
  data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
  return data;
}

// Sends a file manager's drag over the window and its drop; returns the
// action the drop was taken with (Qt::IgnoreAction when refused).
Qt::DropAction DropOn(QWidget* target, const QMimeData* data,
                      Qt::DropActions offered) {
  const QPoint where(100, 40);
  QDragEnterEvent enter(where, offered, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // A refused enter ends the drag, as in Qt, where such a target gets no drop.
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDropEvent drop(QPointF(where), offered, data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST_F(MainWindowTest, DropOfLocalFilesPostsOneDropFiles) {
  // The mixed list shows that the remote URL is skipped, the local files keep their order and %20
  // arrives as a space.
  std::unique_ptr<QMimeData> data(DropData({
      QUrl("file:///tmp/mail/holiday%20photo.jpg"),
      QUrl("https://example.org/remote.b64"),
      QUrl("file:///tmp/mail/letter.b64"),
  }));
  EXPECT_EQ(DropOn(frame_, data.get(), Qt::CopyAction), Qt::IgnoreAction)
      << "before DragAcceptFiles";
  DragAcceptFiles(window_, TRUE);
  // A move is never taken: the file manager would delete the files.
  EXPECT_EQ(DropOn(frame_, data.get(), Qt::CopyAction | Qt::MoveAction),
            Qt::CopyAction);
  EXPECT_TRUE(drops.empty()) << "delivered through the queue only";
  DeliverAll();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/mail/holiday photo.jpg",
                                                "/tmp/mail/letter.b64"}));
  std::unique_ptr<QMimeData> remote(
      DropData({QUrl("https://example.org/remote.b64")}));
  // With no local file in the list there is nothing to post, so the drop is refused although the
  // window accepts files by now.
  EXPECT_EQ(DropOn(frame_, remote.get(), Qt::CopyAction), Qt::IgnoreAction);
  EXPECT_EQ(DropOn(frame_, data.get(), Qt::MoveAction), Qt::IgnoreAction);
  DeliverAll();
  // Still the single message from before: the refused drops posted nothing.
  EXPECT_EQ(drops.size(), 1u);
}

}  // namespace
