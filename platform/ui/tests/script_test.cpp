// The ui-script driver, headless: the parser, every action on a small
// dialog, a modal dialog driven from the script, scripted answers to
// message boxes and file dialogs, the transcript and its escapes, waiting,
// and the errors that stop a run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/headless.h"
#include "platform/ui/names.h"
#include "platform/ui/script.h"
#include "platform/ui/script_main.h"
#include "platform/ui/ui.h"
#include "testing/temp_dir.h"

namespace plat::ui {
namespace {

using namespace std::chrono_literals;
using script::AtEnd;
using script::Settings;

// Upper bound for one driver run in run(): spin_until gives up after 10000 ms and reports the run
// as not finished, so a script that never ends fails its test instead of blocking it.
constexpr Millis kDeadline{10000};  // a run that takes longer has hung

// One WM_COMMAND as proc records it: the id from the low word of wParam, the notification code
// from the high word, and lParam as sent (a row index, a tree node, a virtual key or zero, as the
// action cases expect).
struct Note {
  int id;
  std::uint16_t code;
  LParam lp;
  bool operator==(const Note&) const = default;
};
// Lets gtest print a Note as id:code:lp when a comparison of notes or last() fails.
std::ostream& operator<<(std::ostream& o, const Note& n) { return o << n.id << ":" << n.code << ":" << n.lp; }

// Ids of driven_template's controls and of its menu and toolbar commands, plus ids used elsewhere:
// kLaterTimer and kWindowTimer go to set_timer, kOptionsEdit is the edit of the Options modal and
// kLateField the edit of the late window. Scripts use the bare numbers, so "check 32 1" targets
// kTwo.
enum : int {
  kStatus = 10,
  kOptions = 20,
  kAsk = 21,
  kLoad = 22,
  kCopy = 23,
  kLater = 24,
  kNewWindow = 25,
  kBold = 30,
  kOne = 31,
  kTwo = 32,
  kName = 40,
  kCombo = 41,
  kColours = 42,
  kFiles = 43,
  kTree = 44,
  kTabs = 45,
  kPageEdit = 46,
  kMeter = 47,
  kOff = 48,
  kTools = 49,
  kFileOpen = 100,
  kFileExit = 101,
  kToolNew = 200,
  kLaterTimer = 1,
  kWindowTimer = 2,
  kOptionsEdit = 5,
  kLateField = 7,
};

// Builds the main test window. dump prints the controls in this order. The page edit sits on the
// second tab page, so it starts hidden. kOff starts disabled, and kColours allows several selected
// rows.
Template driven_template() {
  Template t;
  t.caption = "Driven";
  t.width = 420;
  t.height = 400;
  // The single toolbar button; "menu 200" reaches it as kToolNew, so menu lookup by number covers
  // toolbar buttons too.
  ToolButton tool;
  tool.id = kToolNew;
  tool.hint = "New";
  t.controls = {
      static_text(kStatus, "Ready", {10, 10, 300, 16}),
      static_text(-1, "Name:", {10, 30, 50, 16}),
      edit(kName, "", {60, 30, 150, 22}),
      check_box(kBold, "&Bold", {220, 30, 80, 20}),
      radio(kOne, "One", {10, 60, 60, 20}, kGroup),
      radio(kTwo, "Two", {80, 60, 60, 20}),
      combo(kCombo, {150, 60, 120, 22}),
      list_box(kColours, {10, 90, 120, 80}, kMultiSel),
      list_view(kFiles, {140, 90, 200, 80}),
      tree_view(kTree, {10, 180, 150, 80}),
      tab(kTabs, {170, 180, 200, 80},
          {{"First", {}}, {"Second", {edit(kPageEdit, "on page two", {180, 210, 150, 22})}}}),
      progress(kMeter, {10, 270, 150, 16}),
      button(kOff, "Off", {170, 270, 60, 24}, kDisabled),
      button(kOptions, "&Options...", {10, 300, 90, 24}),
      button(kAsk, "Ask", {110, 300, 60, 24}),
      button(kLoad, "Load", {180, 300, 60, 24}),
      button(kCopy, "Copy", {250, 300, 60, 24}),
      button(kLater, "Later", {10, 330, 60, 24}),
      button(kNewWindow, "New Window", {80, 330, 90, 24}),
      tool_bar(kTools, {0, 370, 420, 24}, {tool}),
  };
  // The Open item carries a tab and shortcut text. The action cases find it both as "Open" and as
  // "&Open\x09Ctrl+O", and they find E&xit as "exit", so lookup by caption accepts the text
  // without the ampersand, the shortcut or matching case.
  t.menu = {menu_popup("&File", {menu_command("&Open\tCtrl+O", kFileOpen), menu_command("E&xit", kFileExit)})};
  return t;
}

// Fills the controls on WM_INITDIALOG; dump and the select cases depend on this content. One
// starts checked, so "check 31 1" changes nothing. Alpha is selected (sel=0). The third colour
// holds quotes to show dump escaping. The list view's second row has no size and dumps as "second
// | ".
void fill_driven(Hwnd h) {
  check(h, kOne, true);
  for (const char* s : {"Alpha", "Beta", "Gamma"}) combo_add(h, kCombo, s);
  combo_select(h, kCombo, 0);
  for (const char* s : {"red", "green", "blue \"navy\""}) list_add(h, kColours, s);
  list_add_column(h, kFiles, "Name", 120);
  list_add_column(h, kFiles, "Size", 60);
  // list_add returns the new row's index, which picks the row whose column 1 gets the size.
  list_set_text(h, kFiles, list_add(h, kFiles, "first"), 1, "10");
  list_add(h, kFiles, "second");
  // Only site is kept, as the parent of both children; tests find the child nodes again through
  // tree_children.
  Node site = tree_insert(h, kTree, kRoot, "site");
  tree_insert(h, kTree, site, "child a");
  tree_insert(h, kTree, site, "child b");
  progress_set_pos(h, kMeter, 40);
}

// The main window of the tests: every control kind the script acts on,
// buttons that open a modal dialog, ask a question, show a file dialog, set
// the clipboard, change the status later and open a window later. It
// records every WM_COMMAND.
struct ScriptRun : ::testing::Test {
  Hwnd h = 0;
  // Every WM_COMMAND proc saw, in arrival order; cases clear it before a run and read it through
  // last().
  std::vector<Note> notes;
  std::vector<Hwnd> extra;  // windows the dialog opened

  // Resets the headless backend, opens the main window and registers it as form TDriven, number
  // 101, with the script names Button30, Status and FileOpen, which scripts use as "click
  // Button30", "dump Status" or "menu FileOpen".
  void SetUp() override {
    headless::reset();
    h = create_dialog(driven_template(),
                      [this](Hwnd w, unsigned m, WParam wp, LParam lp) { return proc(w, m, wp, lp); });
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(name_window(h, {"TDriven", 101, {{"Button30", kBold}, {"Status", kStatus}, {"FileOpen", kFileOpen}}}));
  }
  // Destroys the late windows first, then the main one, each only if it is still a window, since a
  // run may have closed them already (the AtEnd test) or the test destroyed h itself; the backend
  // is reset last.
  void TearDown() override {
    for (Hwnd w : extra)
      if (is_window(w)) destroy_window(w);
    if (is_window(h)) destroy_window(h);
    headless::reset();
  }

  // Fills the controls on WM_INITDIALOG, hands timers to on_timer and records every WM_COMMAND
  // before acting on it. Only BN_CLICKED from the buttons below triggers behaviour; other
  // notifications are just recorded. It returns 0 in every case.
  LParam proc(Hwnd w, unsigned m, WParam wp, LParam lp) {
    if (m == WM_INITDIALOG) fill_driven(w);
    if (m == WM_TIMER) on_timer(w, static_cast<unsigned>(wp));
    if (m != WM_COMMAND) return 0;
    // wParam is cast to LParam only so loword and hiword can split it.
    const int id = loword(static_cast<LParam>(wp));
    const std::uint16_t code = hiword(static_cast<LParam>(wp));
    notes.push_back({id, code, lp});
    if (code != BN_CLICKED) return 0;
    if (id == kOptions) open_options(w);
    // Shows the scripted or default answer by name, so "answer IDNO" then "click 21" leaves the
    // status reading IDNO.
    if (id == kAsk) set_text(w, kStatus, script::answer_name(message_box(w, "Delete \"all\"?", "Confirm", MB_YESNO)));
    if (id == kLoad) {
      FileDialog d;
      d.title = "Load List";
      d.filter = "LBL Files (*.lbl)|*.lbl||";
      d.default_ext = "lbl";
      // A dialog that yields no path writes "cancelled"; the transcript shows a scripted
      // "/tmp/list one" coming back with the default extension as "/tmp/list one.lbl".
      set_text(w, kStatus, file_dialog(w, d).value_or("cancelled"));
    }
    if (id == kCopy) {
      // A byte above 0x7F, quotes and CR LF force the transcript's clipboard line to escape them;
      // the URL's space shows the open line passes it unchanged.
      set_clipboard_text("caf\xE9 \"quoted\"\r\n");
      shell_open("http://127.0.0.1/a b");
    }
    if (id == kLater) {
      // A 20 ms timer, so the status changes only after the click has returned; until and wait
      // must let the loop run to see it.
      EXPECT_TRUE(set_timer(w, kLaterTimer, 20));
    }
    if (id == kNewWindow) {
      // Same delay for the late window, so "window 102" has to wait for a window that does not
      // exist yet.
      EXPECT_TRUE(set_timer(w, kWindowTimer, 20));
    }
    return 0;
  }

  // Kills the timer first so each one fires once. kLaterTimer sets the text the until test waits
  // for. kWindowTimer opens a modeless window with no procedure and keeps it in extra for
  // TearDown. It registers that window as form TLate, number 102, with its edit named Field.
  void on_timer(Hwnd w, unsigned id) {
    kill_timer(w, id);
    if (id == kLaterTimer) set_text(w, kStatus, "done later");
    if (id == kWindowTimer) {
      Template t;
      t.caption = "Late Window";
      t.width = 200;
      t.height = 60;
      t.controls = {edit(kLateField, "late text", {10, 10, 180, 22})};
      Hwnd late = create_dialog(t, nullptr);
      extra.push_back(late);
      EXPECT_TRUE(name_window(late, {"TLate", 102, {{"Field", kLateField}}}));
    }
  }

  // A modal dialog with one edit; OK keeps what was typed.
  void open_options(Hwnd owner) {
    Template t;
    t.caption = "Options";
    t.width = 200;
    t.height = 80;
    t.controls = {edit(kOptionsEdit, "", {10, 10, 180, 22}), button(IDOK, "OK", {10, 40, 60, 24}, kDefault),
                  button(IDCANCEL, "Cancel", {80, 40, 60, 24})};
    // Filled by the procedure when OK is pressed; the lambda captures it by reference, which holds
    // because do_modal returns before open_options does.
    std::string typed;
    int r = do_modal(
        t,
        [&typed](Hwnd w, unsigned m, WParam wp, LParam) -> LParam {
          // Reads the edit when the IDOK command arrives, while the dialog and its edit still
          // exist.
          if (m == WM_COMMAND && loword(static_cast<LParam>(wp)) == IDOK) typed = get_text(w, kOptionsEdit);
          return 0;
        },
        owner);
    // Reports both results, e.g. OK (result 1) after typing "inside" gives "options: 1 inside".
    set_text(owner, kStatus, "options: " + std::to_string(r) + " " + typed);
  }

  // Result of one run: transcript, error text, driver status and whether it finished within
  // kDeadline. The defaults stay when the script does not parse.
  struct Outcome {
    std::string out, err;
    int status = -1;
    bool finished = false;
  };

  // Runs `text` against the open windows until the driver is done.
  Outcome run(const std::string& text, Settings settings = leave_windows()) {
    std::string error;
    // A parse failure fails the test and returns the default Outcome, so no driver starts.
    std::optional<script::Script> s = script::parse_script(text, error);
    EXPECT_TRUE(s) << error;
    if (!s) return {};
    std::ostringstream out, err;
    Outcome o;
    {
      // The driver lives only in this scope, so the streams are read after it is destroyed and
      // hold everything it wrote.
      script::Driver d(std::move(*s), out, err, settings);
      d.start();
      // Pumps the thread's event loop until the driver reports finished or kDeadline passes; the
      // result says which.
      o.finished = EventLoop::current().spin_until([&] { return d.finished(); }, kDeadline);
      o.status = d.status();
    }
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  // Fixture default: windows stay open at the end, so a case list can run line after line on the
  // same dialog and the test can read the controls afterwards.
  static Settings leave_windows() {
    Settings s;
    s.at_end = AtEnd::LeaveWindows;
    return s;
  }

  // The last recorded note, or {-1, 0, 0} when nothing arrived, which matches no expected note.
  Note last() const { return notes.empty() ? Note{-1, 0, 0} : notes.back(); }
};

// ---------------------------------------------------------------------------
// Parsing.

TEST(ScriptParse, EveryActionOfTheGrammarParses) {
  // The lines cover a trailing # comment, leading and repeated spaces, the quote, backslash and
  // \xNN escapes, an empty quoted text, a bare word, an upper-case verb and a trailing CR.
  struct Case {
    const char* line;
    script::Verb verb;
    std::vector<std::string> args;
  } cases[] = {
      {"window \"Find Hosts\"", script::Verb::Window, {"Find Hosts"}},
      {"window 101", script::Verb::Window, {"101"}},
      {"  click Button30   # the start button", script::Verb::Click, {"Button30"}},
      {"dblclick 400 3", script::Verb::DblClick, {"400", "3"}},
      {"rclick 400 \"router\"", script::Verb::RClick, {"400", "router"}},
      {"type 101 \"a \\\"b\\\" \\\\ \\xE9\"", script::Verb::Type, {"101", "a \"b\" \\ \xE9"}},
      {"type 101 plain", script::Verb::Type, {"101", "plain"}},
      {"type 101 \"\"", script::Verb::Type, {"101", ""}},
      {"check 30 1", script::Verb::Check, {"30", "1"}},
      {"select 42 0 2 \"blue\"", script::Verb::Select, {"42", "0", "2", "blue"}},
      {"tab 45 \"Second\"", script::Verb::Tab, {"45", "Second"}},
      {"menu \"&Open\"", script::Verb::Menu, {"&Open"}},
      {"menu 40001", script::Verb::Menu, {"40001"}},
      {"key ComboBox1 down Down", script::Verb::Key, {"ComboBox1", "down", "Down"}},
      {"answer IDYES", script::Verb::Answer, {"IDYES"}},
      {"file \"/tmp/a b.lbl\"", script::Verb::File, {"/tmp/a b.lbl"}},
      {"file cancel", script::Verb::File, {"cancel"}},
      {"wait 250", script::Verb::Wait, {"250"}},
      {"until 201 \"End Search\"", script::Verb::Until, {"201", "End Search"}},
      {"dump", script::Verb::Dump, {}},
      {"DUMP LookForAddress", script::Verb::Dump, {"LookForAddress"}},
      {"close\r", script::Verb::Close, {}},
  };
  // Each line is parsed alone and must yield exactly one action; only each argument's text is
  // compared, not whether it was quoted.
  for (const Case& c : cases) {
    std::string error;
    std::optional<script::Script> s = script::parse_script(c.line, error);
    ASSERT_TRUE(s) << c.line << ": " << error;
    ASSERT_EQ(s->actions.size(), 1u) << c.line;
    const script::Action& a = s->actions[0];
    EXPECT_EQ(a.verb, c.verb) << c.line;
    std::vector<std::string> args;
    for (const script::Arg& arg : a.args) args.push_back(arg.text);
    EXPECT_EQ(args, c.args) << c.line;
  }
}

TEST(ScriptParse, ALineThatCannotBeParsedNamesItsLineAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"frobnicate 1", "script:1: unknown action \"frobnicate\""},
      {"# setup\n\nclick 1\nclick", "script:4: usage: click ID"},
      {"click 1 2", "script:1: usage: click ID"},
      {"type 5", "script:1: usage: type ID \"TEXT\""},
      {"close now", "script:1: usage: close"},
      {"click \"OK\"", "script:1: \"OK\" is not a control number or name"},
      {"click -1", "script:1: \"-1\" is not a control number or name"},
      {"dblclick 4 row", "script:1: row \"row\" is not a number or a \"TEXT\""},
      {"tab 45 next", "script:1: page \"next\" is not a number or a \"TEXT\""},
      {"check 30 2", "script:1: check takes 0 or 1, not \"2\""},
      {"key 5 sideways A", "script:1: key takes down or up, not \"sideways\""},
      {"key 5 down NoSuchKey", "script:1: unknown key \"NoSuchKey\""},
      {"answer IDMAYBE",
       "script:1: unknown answer \"IDMAYBE\" (IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE)"},
      {"file \"\"", "script:1: file takes a \"PATH\" or cancel"},
      {"wait soon", "script:1: wait takes a whole number of milliseconds up to 3600000, not \"soon\""},
      {"wait 99999999999", "script:1: wait takes a whole number of milliseconds up to 3600000, not \"99999999999\""},
      {"type 5 \"open", "script:1: a quoted text is not closed"},
      {"type 5 \"ends in a backslash\\", "script:1: a quoted text is not closed"},
      {"type 5 \"bad \\q\"", "script:1: unknown escape \\q in a quoted text (use \\\", \\\\ or \\xNN)"},
      {"type 5 \"a\"b", "script:1: a closing quote must end its argument"},
      {"type 5 a\"b\"", "script:1: a quote inside a word: put the whole argument in quotes"},
      {"\"click\" 5", "script:1: unknown action \"click\""},
      {"click 1\n\xE9t\xE9", "script:2: unknown action \"\\xE9t\\xE9\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(script::parse_script(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// quote escapes quote and backslash with a backslash and writes control bytes, DEL and bytes above
// 0x7F as \xNN in upper-case hex; the NUL case is built with its length so the zero byte is part
// of the string.
TEST(ScriptTranscript, TextsAreQuotedWithEscapes) {
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\temp", "\"C:\\\\temp\""},
      {"caf\xE9\t\x7F\r\n", "\"caf\\xE9\\x09\\x7F\\x0D\\x0A\""},
      {std::string("nul\0", 4), "\"nul\\x00\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script::quote(c.text), c.quoted);
    // What the transcript writes reads back as the same text in a script.
    std::string error;
    // Each quoted form goes back through parse_script as a type argument, so quote and the parser
    // must agree byte for byte.
    std::optional<script::Script> s = script::parse_script("type 1 " + c.quoted, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->actions[0].args[1].text, c.text);
  }
  // answer_name gives the name of a known result and the decimal number of any other, e.g. 99.
  EXPECT_EQ(script::answer_name(IDNO), "IDNO");
  EXPECT_EQ(script::answer_name(99), "99");
}

// ---------------------------------------------------------------------------
// Actions.

TEST_F(ScriptRun, EveryActionReachesTheWindowAsAUsersWould) {
  // Child b is the second child of the root's first child, site. Row 1 of the tree (site, child a,
  // child b, as dump lists them) is expected to arrive as node child_b - 1.
  Node child_b = tree_children(h, kTree, tree_children(h, kTree, kRoot)[0])[1];
  struct Case {
    const char* line;
    Note expect;
  } cases[] = {
      {"click 30", {kBold, BN_CLICKED, 0}},
      {"click Button30", {kBold, BN_CLICKED, 0}},
      {"type 40 \"hello world\"", {kName, EN_CHANGE, 0}},
      {"check 32 1", {kTwo, BN_CLICKED, 0}},
      {"select 41 \"Beta\"", {kCombo, CBN_SELCHANGE, 1}},
      {"select 42 0 2", {kColours, LBN_SELCHANGE, 2}},
      {"select 43 \"second\"", {kFiles, LVN_ITEMCHANGED, 1}},
      {"select 44 \"child b\"", {kTree, TVN_SELCHANGED, child_b}},
      {"select 44 1", {kTree, TVN_SELCHANGED, child_b - 1}},
      {"tab 45 \"Second\"", {kTabs, TCN_SELCHANGE, 1}},
      {"tab 45 0", {kTabs, TCN_SELCHANGE, 0}},
      {"dblclick 42 1", {kColours, LBN_DBLCLK, 1}},
      {"dblclick 40", {kName, NM_DBLCLK, 0}},
      {"dblclick Status", {kStatus, NM_DBLCLK, 0}},
      {"rclick 43 0", {kFiles, NM_RCLICK, 0}},
      {"menu \"Open\"", {kFileOpen, 0, 0}},
      {"menu \"&Open\\x09Ctrl+O\"", {kFileOpen, 0, 0}},
      {"menu exit", {kFileExit, 0, 0}},
      {"menu FileOpen", {kFileOpen, 0, 0}},
      {"menu 101", {kFileExit, 0, 0}},
      {"menu 200", {kToolNew, 0, 0}},
      {"key 41 down Down", {kCombo, NM_KEYDOWN, VK_DOWN}},
      {"key 41 up F5", {kCombo, NM_KEYUP, key_from_name("F5")}},
      {"key 40 down Return", {kName, NM_RETURN, 0}},
      {"key 0 down Escape", {IDCANCEL, BN_CLICKED, 0}},
  };
  // Each line runs as its own script on the same window, so state carries from case to case into
  // the checks after the loop.
  for (const Case& c : cases) {
    notes.clear();
    Outcome o = run(c.line);
    EXPECT_TRUE(o.finished) << c.line;
    EXPECT_EQ(o.status, script::kStatusDone) << c.line << ": " << o.err;
    EXPECT_EQ(last(), c.expect) << c.line;
  }
  EXPECT_EQ(get_text(h, kName), "hello world");
  EXPECT_TRUE(is_checked(h, kTwo));
  EXPECT_FALSE(is_checked(h, kOne));
  EXPECT_EQ(get_text(h, kCombo), "Beta");
  EXPECT_EQ(list_selected(h, kColours), (std::vector<int>{1}));  // the double click chose row 1 alone
}

// check clicks only when the box differs from the wanted state: the first line clicks Bold, the
// second finds it set, and "check 31 1" finds One already checked, so one note in all.
TEST_F(ScriptRun, CheckSetsABoxOnlyWhenItIsNotSoAlready) {
  Outcome o = run("check Button30 1\ncheck Button30 1\ncheck 31 1");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_TRUE(is_checked(h, kBold));
  EXPECT_EQ(notes, (std::vector<Note>{{kBold, BN_CLICKED, 0}}));  // One was checked already
  run("check Button30 0");
  EXPECT_FALSE(is_checked(h, kBold));
}

// Each line gives the control's script name or number, its kind, its quoted text and its state
// (checked, sel, rows, pos, hidden, disabled). Rows follow indented, with list view columns joined
// by " | " and tree children one step deeper per level.
TEST_F(ScriptRun, DumpListsEveryControlWithItsStateAndItems) {
  Outcome o = run("dump");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out,
            "Status static \"Ready\"\n"
            "-1 static \"Name:\"\n"
            "40 edit \"\"\n"
            "Button30 checkbox \"&Bold\"\n"
            "31 radio \"One\" checked\n"
            "32 radio \"Two\"\n"
            "41 combo \"Alpha\" sel=0 rows=3\n"
            "  Alpha\n"
            "  Beta\n"
            "  Gamma\n"
            "42 listbox \"\" rows=3\n"
            "  red\n"
            "  green\n"
            "  blue \\\"navy\\\"\n"
            "43 listview \"\" rows=2\n"
            "  first | 10\n"
            "  second | \n"
            "44 tree \"\" rows=3\n"
            "  site\n"
            "    child a\n"
            "    child b\n"
            "45 tab \"\" sel=0 rows=2\n"
            "  First\n"
            "  Second\n"
            "46 edit \"on page two\" hidden\n"
            "47 progress \"\" pos=40\n"
            "48 button \"Off\" disabled\n"
            "20 button \"&Options...\"\n"
            "21 button \"Ask\"\n"
            "22 button \"Load\"\n"
            "23 button \"Copy\"\n"
            "24 button \"Later\"\n"
            "25 button \"New Window\"\n"
            "49 toolbar \"\"\n");
  // Selecting rows 2 and 0 dumps as sel=0,2; dump with a control prints that control alone.
  Outcome one = run("select 42 2 0\nselect 44 2\ndump 42\ndump 44");
  EXPECT_EQ(one.out,
            "42 listbox \"\" sel=0,2 rows=3\n  red\n  green\n  blue \\\"navy\\\"\n"
            "44 tree \"\" sel=2 rows=3\n  site\n    child a\n    child b\n");
}

// ---------------------------------------------------------------------------
// Modal dialogs, questions and services.

TEST_F(ScriptRun, AModalDialogRunsTheNextLinesInsideIt) {
  // click 20 opens the modal Options and the next lines act inside it: type and dump reach its
  // edit 5, click 1 presses OK, and the transcript marks the window opening and closing.
  Outcome o = run(
      "click 20\n"
      "type 5 \"inside\"\n"
      "dump 5\n"
      "click 1\n"
      "dump Status\n");
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out,
            "window \"Options\" opened\n"
            "5 edit \"inside\"\n"
            "window \"Options\" closed\n"
            "Status static \"options: 1 inside\"\n");
  // The owner is enabled again once the modal has ended.
  EXPECT_TRUE(is_window_enabled(h));
}

// Without LeaveWindows the driver closes every window at the end, the open modal first and then
// the main window, logging each as closed.
TEST_F(ScriptRun, AtTheEndEveryWindowIsClosedAsTheUserWould) {
  Settings s;
  s.exit_grace = kDeadline;  // no loop to end here: the test's own spin ends
  Outcome o = run("click 20\ntype 5 \"left open\"", s);
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out,
            "window \"Options\" opened\n"
            "window \"Options\" closed\n"
            "window \"Driven\" closed\n");
  EXPECT_FALSE(is_window(h));
}

// Queued answers go to the next box or file dialog in order. An empty queue gives the box's
// default (IDYES here), as does an answer the box lacks, like IDOK for MB_YESNO. An empty file
// queue cancels.
TEST_F(ScriptRun, MessageBoxesAndFileDialogsAreAnsweredFromTheScript) {
  Outcome o = run(
      "answer IDNO\n"
      "click 21\n"
      "dump Status\n"
      "click 21\n"  // nothing queued: the default button
      "answer IDOK\n"
      "click 21\n"  // a button the box does not have: its default
      "file \"/tmp/list one\"\n"
      "click 22\n"
      "file cancel\n"
      "click 22\n"
      "click 22\n"  // nothing queued: cancelled
      "dump Status\n"
      "click 23\n");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out,
            "msgbox \"Confirm\" \"Delete \\\"all\\\"?\" -> IDNO\n"
            "Status static \"IDNO\"\n"
            "msgbox \"Confirm\" \"Delete \\\"all\\\"?\" -> IDYES\n"
            "msgbox \"Confirm\" \"Delete \\\"all\\\"?\" -> IDYES\n"
            "filedialog \"Load List\" \"LBL Files (*.lbl)|*.lbl||\" -> \"/tmp/list one.lbl\"\n"
            "filedialog \"Load List\" \"LBL Files (*.lbl)|*.lbl||\" -> cancel\n"
            "filedialog \"Load List\" \"LBL Files (*.lbl)|*.lbl||\" -> cancel\n"
            "Status static \"cancelled\"\n"
            "clipboard \"caf\\xE9 \\\"quoted\\\"\\x0D\\x0A\"\n"
            "open \"http://127.0.0.1/a b\"\n");
  // Scripted answers never reach the backend; the clipboard and the shell do.
  EXPECT_TRUE(headless::questions().empty());
  EXPECT_EQ(get_clipboard_text(), "caf\xE9 \"quoted\"\r\n");
  EXPECT_EQ(headless::opened(), (std::vector<std::string>{"http://127.0.0.1/a b"}));
}

// ---------------------------------------------------------------------------
// Waiting.

TEST_F(ScriptRun, UntilWaitsForTheTextAndGivesUpAtItsLimit) {
  // The Later click sets the status 20 ms on; until accepts a text containing "later", so "done
  // later" satisfies it.
  Outcome o = run("click 24\nuntil Status \"later\"\ndump Status");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out, "Status static \"done later\"\n");

  o = run("until 42 \"green\"\nuntil 43 \"first | 10\"");  // a list's rows are its text here
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;

  // With a 50 ms limit and a text that never shows, the run fails naming the limit and the current
  // text, and the dump after it never runs.
  Settings s = leave_windows();
  s.until_limit = 50ms;
  o = run("until Status \"never\"\ndump Status", s);
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.status, script::kStatusError);
  EXPECT_EQ(o.err, "script:1: control Status did not show \"never\" within 50 ms (it shows \"done later\")\n");
  EXPECT_EQ(o.out, "");  // the run stopped there
}

// wait 200 pumps the loop long enough for the 20 ms timer; wait 0 is accepted.
TEST_F(ScriptRun, WaitLetsTheWindowsRun) {
  Outcome o = run("click 24\nwait 200\ndump Status\nwait 0");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out, "Status static \"done later\"\n");
}

// "window 102" waits for the late window by number. TDriven is the main form name, "Late" part of
// a caption and Driven the main caption. Named controls dump under their names, so dump 7 prints
// Field, and after window Driven clicks reach the main window again.
TEST_F(ScriptRun, WindowFindsAWindowByNumberFormNameOrCaptionAndWaitsForIt) {
  Outcome o = run(
      "click 25\n"
      "window 102\n"  // opens 20 ms later
      "dump Field\n"
      "window TDriven\n"
      "dump Status\n"
      "window \"Late\"\n"  // part of the caption
      "dump 7\n"
      "window Driven\n"
      "click 30\n");
  EXPECT_EQ(o.status, script::kStatusDone) << o.err;
  EXPECT_EQ(o.out,
            "window \"Late Window\" opened\n"
            "Field edit \"late text\"\n"
            "Status static \"Ready\"\n"
            "Field edit \"late text\"\n");
  EXPECT_EQ(last(), (Note{kBold, BN_CLICKED, 0}));

  // window_wait bounds how long a window search lasts before the run fails.
  Settings s = leave_windows();
  s.window_wait = 50ms;
  o = run("window \"Nowhere\"", s);
  EXPECT_EQ(o.status, script::kStatusError);
  EXPECT_EQ(o.err, "script:1: no window \"Nowhere\" opened within 50 ms\n");
}

// ---------------------------------------------------------------------------
// Errors.

TEST_F(ScriptRun, AnActionThatCannotBeDoneStopsTheRunAtItsLine) {
  // Each text must fail at the given line with its message, and no command may reach the window,
  // neither from the failing action nor from lines after it.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"dump Status\nclick 99\nclick 30", "script:2: no control 99 in window \"Driven\""},
      {"click Nobody", "script:1: no control named Nobody in window \"Driven\""},
      {"click 48", "script:1: control 48 is disabled"},
      {"click 46", "script:1: control 46 is hidden"},
      {"type 42 \"x\"", "script:1: control 42 (listbox) does not take typing"},
      {"select 42 7", "script:1: control 42 has no row 7"},
      {"select 41 \"Delta\"", "script:1: control 41 has no row \"Delta\""},
      {"select 41 0 1", "script:1: control 41 does not take several rows"},
      {"dblclick 30 1", "script:1: control 30 has no rows"},
      {"tab 41 0", "script:1: control 41 is not a tab control"},
      {"check 40 1", "script:1: control 40 is a edit, not a check box"},
      {"check 31 0", "script:1: control 31 is a radio button: check another of its group"},
      {"menu \"Nothing\"", "script:1: no menu command \"Nothing\" in window \"Driven\""},
      {"menu 999", "script:1: no menu command 999 (menu or toolbar) that can be chosen in window \"Driven\""},
  };
  for (const Case& c : cases) {
    notes.clear();
    Outcome o = run(c.text);
    EXPECT_TRUE(o.finished) << c.text;
    EXPECT_EQ(o.status, script::kStatusError) << c.text;
    EXPECT_EQ(o.err, std::string(c.error) + "\n") << c.text;
    EXPECT_TRUE(notes.empty()) << c.text << ": nothing after the error ran";
  }
  // A disabled menu command is refused, and once the main window is gone any action fails with no
  // window open.
  menu_enable(h, kFileOpen, false);
  Outcome o = run("menu Open");
  EXPECT_EQ(o.err, "script:1: menu command Open is disabled\n");
  destroy_window(h);
  o = run("dump");
  EXPECT_EQ(o.err, "script:1: no window is open\n");
}

// ---------------------------------------------------------------------------
// A program's run: run_windows_with.

struct ProgramRun : ::testing::Test {
  fixture::TempDir dir{"script-test"};
  std::ostringstream out, err;
  // Set when program is called, so a test can tell whether run_windows_with started the program at
  // all.
  bool program_ran = false;

  // Writes text unchanged (binary mode, no line-end translation) to run.script in the temp dir,
  // replacing any earlier one.
  std::string script_file(const std::string& text) {
    std::string path = dir.file("run.script");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A program whose main window ends its loop when it goes, as programs do
  // (`quits` false: one that forgets to).
  int program(bool quits) {
    program_ran = true;
    EventLoop& loop = EventLoop::current();
    Template t;
    t.caption = "Main";
    t.width = 200;
    t.height = 60;
    t.controls = {edit(5, "", {10, 10, 180, 22})};
    // On WM_DESTROY a quitting program ends the loop with 7, which the tests expect as
    // run_windows_with's result.
    Hwnd w = create_dialog(t, [&loop, quits](Hwnd, unsigned m, WParam, LParam) -> LParam {
      if (m == WM_DESTROY && quits) loop.quit(7);
      return 0;
    });
    // A window that cannot be created gives 1; otherwise the loop's result is the program's.
    if (!w) return 1;
    return loop.run();
  }
  int run(const std::string& text, bool quits = true, Settings settings = {}) {
    WindowRun r{"prog", script_file(text), Display::Headless};
    return run_windows_with(
        r, [&] { return program(quits); }, nullptr, out, err, settings);
  }
};

// The program's own status 7 comes back after the driver closes Main at the end of the script.
TEST_F(ProgramRun, AScriptThatRanToItsEndClosesTheWindowsAndGivesTheProgramsStatus) {
  EXPECT_EQ(run("type 5 \"x\"\ndump 5"), 7);
  EXPECT_EQ(out.str(), "window \"Main\" opened\n5 edit \"x\"\nwindow \"Main\" closed\n");
  EXPECT_EQ(err.str(), "");
}

// The program never quits; after the 20 ms exit_grace the driver ends the loop itself, the result
// is 0 and err says why.
TEST_F(ProgramRun, AProgramThatKeepsItsLoopAfterItsLastWindowIsEnded) {
  Settings s;
  s.exit_grace = 20ms;
  EXPECT_EQ(run("dump 5", false, s), 0);
  EXPECT_EQ(err.str(), "script: the program kept running after its last window closed; its loop is ended\n");
}

// A parse error stops before the program runs. A line after close fails because the program has
// ended. A failing action names the window. An unreadable file gives kStatusError, and
// Display::Show with a third argument returning false gives 1.
TEST_F(ProgramRun, BadScriptsGiveStatus2) {
  EXPECT_EQ(run("dump 5\nclick"), script::kStatusError);
  EXPECT_FALSE(program_ran) << "a parse error stops the run before anything happens";
  EXPECT_EQ(err.str(), "script:2: usage: click ID\n");
  err.str("");
  EXPECT_EQ(run("close\ndump 5"), script::kStatusError);  // the program ends at the close
  EXPECT_EQ(err.str(), "script:2: the program ended before this line\n");
  err.str("");
  EXPECT_EQ(run("click 77\ndump 5"), script::kStatusError);
  EXPECT_EQ(err.str(), "script:1: no control 77 in window \"Main\"\n");
  err.str("");
  WindowRun missing{"prog", dir.file("none.script"), Display::Headless};
  EXPECT_EQ(run_windows_with(
                missing, [&] { return program(true); }, nullptr, out, err),
            script::kStatusError);
  EXPECT_EQ(err.str(), "script: " + dir.file("none.script") + ": cannot be read\n");
  err.str("");
  WindowRun show{"prog", "", Display::Show};
  EXPECT_EQ(run_windows_with(
                show, [&] { return program(true); }, [] { return false; }, out, err),
            1);
  EXPECT_EQ(err.str(), "prog: --show needs a display (and a build with the desktop)\n");
}

}  // namespace
}  // namespace plat::ui
