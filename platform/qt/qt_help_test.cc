// The help window on Qt's offscreen platform: WinHelp opens the page and
// closes it again.
#include <QTextBrowser>
#include <QUrl>

#include "platform/qt/qt_test_support.h"
#include "platform/windows_api.h"

namespace {

TEST_F(QtBackendTest, HelpOpensThePageAndQuitClosesIt) {
  EXPECT_TRUE(WinHelp(nullptr, "pelkor.hlp", HELP_INDEX, 0));
  QTextBrowser* help = TestBackend().HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->source().toLocalFile().endsWith("/pelkor.html"));
  EXPECT_FALSE(help->toPlainText().isEmpty());
  EXPECT_TRUE(WinHelp(nullptr, "pelkor.hlp", HELP_QUIT, 0));
  EXPECT_EQ(TestBackend().HelpWindow(), nullptr);
  // Only the bare name counts: no folder of the caller's is read.
  EXPECT_TRUE(WinHelp(nullptr, "/etc/passwd/../pelkor.hlp", HELP_INDEX, 0));
  EXPECT_TRUE(TestBackend().HelpWindow()->source().toLocalFile().endsWith(
      "/resources/help/pelkor.html"));
}

}  // namespace
