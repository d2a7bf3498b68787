// Message boxes, file and folder dialogs, clipboard and shell "open" through
// the headless backend, and the real browser launch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ui/backend.h"
#include "platform/ui/headless.h"
#include "platform/ui/ui.h"

namespace plat::ui {
namespace {

// The fixture resets the headless backend before and after each test. That way scripted answers,
// recorded questions, the clipboard and opened targets never carry over from one test to the next.
struct UiServices : ::testing::Test {
  void SetUp() override { headless::reset(); }
  void TearDown() override { headless::reset(); }
};

TEST_F(UiServices, MessageBoxesAnswerFromTheScriptOrTheirDefaultButton) {
  // With no scripted answer, the box's default button answers. For example, MB_YESNO|MB_DEFBUTTON2
  // gives IDNO, and MB_OK|MB_DEFBUTTON3 still gives IDOK because the box has only one button.
  struct Case {
    unsigned type;
    std::optional<int> scripted;
    int answer;
  } cases[] = {
      {MB_OK, std::nullopt, IDOK},
      {MB_OKCANCEL, std::nullopt, IDOK},
      {MB_YESNO | MB_ICONQUESTION, std::nullopt, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, std::nullopt, IDNO},  // "No as the default button"
      {MB_YESNOCANCEL | MB_DEFBUTTON3, std::nullopt, IDCANCEL},
      {MB_YESNO, IDNO, IDNO},
      {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
      {MB_YESNO, IDOK, IDYES},  // a button the box does not have: its default
      {MB_OK | MB_DEFBUTTON3, std::nullopt, IDOK},
  };
  for (const Case& c : cases) {
    // Reset for each case so that questions() holds exactly this box and no leftover scripted
    // answer is used.
    headless::reset();
    if (c.scripted) headless::answer_message(*c.scripted);
    EXPECT_EQ(message_box(7, "Sure?", "Exit Setup", c.type), c.answer) << c.type;
    // Each question is recorded together with the answer it got, so the recorded answer must match
    // the value returned.
    auto q = headless::questions();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, headless::Ask::MessageBox);
    EXPECT_EQ(q[0].owner, 7u);
    EXPECT_EQ(q[0].text, "Sure?");
    EXPECT_EQ(q[0].caption, "Exit Setup");
    EXPECT_EQ(q[0].type, c.type);
    EXPECT_EQ(q[0].answer, c.answer);
  }
}

TEST_F(UiServices, ScriptedAnswersAreUsedInOrderFromAnyThread) {
  headless::answer_message(IDNO);
  headless::answer_message(IDYES);
  int first = 0;
  // The script queue is shared between threads. The worker takes IDNO, the main thread then takes
  // IDYES, and once the queue is empty a Yes/No box falls back to its default, IDYES.
  std::thread t([&] { first = message_box(0, "Fatal cannot find engine in list", "", MB_YESNO); });
  t.join();
  EXPECT_EQ(first, IDNO);
  EXPECT_EQ(message_box(0, "again", "", MB_YESNO), IDYES);
  EXPECT_EQ(message_box(0, "script empty", "", MB_YESNO), IDYES);
  // Every box is recorded, whether its answer was scripted or not.
  EXPECT_EQ(headless::questions().size(), 3u);
}

TEST_F(UiServices, FileDialogsAddTheDefaultExtensionAndCancelByDefault) {
  FileDialog d;
  d.save = true;
  d.filter = "CSV Files (*.csv)|*.csv||";
  d.default_ext = "csv";
  d.overwrite_prompt = true;
  EXPECT_EQ(file_dialog(1, d), std::nullopt);  // nothing scripted: cancelled
  // The default extension is added only when the last path part has no dot. Both '/' and '\' count
  // as separators, so "C:\out\list" becomes "C:\out\list.csv". An empty chosen name counts as
  // cancelled.
  struct Case {
    std::optional<std::string> chosen;
    std::optional<std::string> result;
  } cases[] = {
      {"/tmp/status", "/tmp/status.csv"},
      {"/tmp/status.txt", "/tmp/status.txt"},
      {"/tmp/v1.2/status", "/tmp/v1.2/status.csv"},  // a dot in a folder is not an extension
      {"C:\\out\\list", "C:\\out\\list.csv"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each queued answer is used by exactly one following dialog.
    headless::answer_file(c.chosen);
    EXPECT_EQ(file_dialog(1, d), c.result);
  }
  auto q = headless::questions();
  ASSERT_FALSE(q.empty());
  // q[0] is the first dialog, which had no scripted answer; its filter and overwrite flag are
  // recorded as given.
  EXPECT_EQ(q[0].kind, headless::Ask::SaveFile);
  EXPECT_EQ(q[0].file.filter, "CSV Files (*.csv)|*.csv||");
  EXPECT_TRUE(q[0].file.overwrite_prompt);

  headless::answer_folder("/tmp/inst");
  EXPECT_EQ(choose_folder(1, "Choose", "C:\\Nurvcorp\\Topicor"), "/tmp/inst");
  // Nothing is left in the script, so the dialog is cancelled; the start folder is recorded as the
  // question's text.
  EXPECT_EQ(choose_folder(1, "Choose", "C:\\x"), std::nullopt);
  EXPECT_EQ(headless::questions().back().text, "C:\\x");

  headless::answer_popup(1033);
  EXPECT_EQ(popup_menu(1, {menu_command("Remove", 1033)}), 1033);
  // The scripted popup answer was used once, so a second popup is dismissed and returns 0.
  EXPECT_EQ(popup_menu(1, {menu_command("Remove", 1033)}), 0);
}

TEST_F(UiServices, ClipboardAndShellOpenAreRecordedInMemory) {
  EXPECT_EQ(get_clipboard_text(), std::nullopt);
  ASSERT_TRUE(set_clipboard_text("http://example.test/"));
  EXPECT_EQ(get_clipboard_text(), "http://example.test/");
  // An empty string is still text, which is different from nullopt for a clipboard with no text.
  ASSERT_TRUE(set_clipboard_text(""));
  EXPECT_EQ(get_clipboard_text(), "");
  EXPECT_TRUE(shell_open("http://example.test/add.cgi"));
  EXPECT_TRUE(shell_open("/opt/app/chelp.htm"));
  // An empty target fails, yet it is still recorded in opened().
  EXPECT_FALSE(shell_open(""));
  EXPECT_EQ(headless::opened(), (std::vector<std::string>{"http://example.test/add.cgi", "/opt/app/chelp.htm", ""}));
}

// The real launcher: $BROWSER names a script that records its arguments.
TEST(UiBrowserLaunch, TargetIsOneArgumentWhateverItHolds) {
  char tmpl[] = "/tmp/ui_browser_XXXXXX";
  // mkdtemp rewrites the XXXXXX part of tmpl in place, so tmpl then holds the directory's real
  // name.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string script = dir + "/browser.sh", out = dir + "/args";
  {
    std::ofstream f(script);
    // The script writes each argument in brackets, one per line, to a .tmp file and then renames
    // it, so the waiting loop never reads a half-written file.
    f << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " << out << ".tmp\nmv " << out << ".tmp "
      << out << "\n";
  }
  chmod(script.c_str(), 0755);
  const char* old = getenv("BROWSER");
  // Copy the value now because later setenv calls may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  // Extra words in $BROWSER come before the target, and %s is replaced by the target. In every
  // case the target stays one argument with its '&', ';' and spaces intact.
  struct Case {
    std::string browser;
    std::string expect;
  } cases[] = {
      {script, "[http://a.test/?q=1&r=2; rm -rf x]\n"},
      {script + " --new-window", "[--new-window]\n[http://a.test/?q=1&r=2; rm -rf x]\n"},
      {script + " open=%s:other", "[open=http://a.test/?q=1&r=2; rm -rf x]\n"},
  };
  // A ticking window keeps the loop waking up while the file is awaited.
  Hwnd ticker = create_window([](Hwnd, unsigned, WParam, LParam) -> LParam { return 0; });
  EXPECT_TRUE(set_timer(ticker, 1, 5));
  for (const Case& c : cases) {
    // Remove the previous case's output so the wait cannot pick up a stale file.
    unlink(out.c_str());
    setenv("BROWSER", c.browser.c_str(), 1);
    ASSERT_TRUE(detail::launch_browser("http://a.test/?q=1&r=2; rm -rf x"));
    std::string got;
    // If the file never appears within 5000 ms, got stays empty and the check below fails.
    EventLoop::current().spin_until(
        [&] {
          std::ifstream f(out);
          if (!f) return false;
          std::stringstream ss;
          ss << f.rdbuf();
          got = ss.str();
          return true;
        },
        Millis(5000));
    EXPECT_EQ(got, c.expect) << c.browser;
  }
  destroy_window(ticker);
  // A missing program makes the launch fail, and so does an empty target.
  setenv("BROWSER", (dir + "/no-such-browser").c_str(), 1);
  EXPECT_FALSE(detail::launch_browser("http://a.test/"));
  EXPECT_FALSE(detail::launch_browser(""));
  // Put $BROWSER back exactly as it was, unset if it was unset.
  if (old)
    setenv("BROWSER", saved.c_str(), 1);
  else
    unsetenv("BROWSER");
  unlink(out.c_str());
  unlink(script.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace plat::ui
