// The headless backend: the window model without a display.
//
// It is the backend in use until a desktop backend is installed (see
// platform/ui/app.h), so tests and command-line runs need nothing to set up.
// Windows keep their state only. Questions are answered from a script that a
// test queues in advance; when the script for a kind of question is empty,
// message boxes answer with their default button (the first one, or the one
// named by MB_DEFBUTTON2/3) and file, folder and popup-menu questions are
// cancelled. Every question asked and every target opened is recorded. The
// clipboard is kept in memory. shell_open() records and starts nothing.
// Without a display, text is 6 pixels a character (7 bold), dialog units
// use the 6 x 13 base units of the classic dialog font, and minimizing,
// the wait cursor and beeps are kept in detail::app_state() only.
//
// All functions are safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace plat::ui::headless {

enum class Ask { MessageBox, OpenFile, SaveFile, Folder, Popup };

struct Question {
  Ask kind = Ask::MessageBox;
  Hwnd owner = 0;
  std::string text;                 // message text, file dialog filter, folder start
  std::string caption;              // message caption or dialog title
  unsigned type = 0;                // message box type bits
  FileDialog file;                  // file dialogs: what was asked
  int answer = 0;                   // message box: the button that answered
  std::optional<std::string> path;  // file/folder dialogs: the answer
};

// Scripted answers, used in order, one per question of that kind.
void answer_message(int button);                    // IDOK, IDYES, ...
void answer_file(std::optional<std::string> path);  // nullopt: cancel
void answer_folder(std::optional<std::string> path);
void answer_popup(int command);  // 0: dismiss

std::vector<Question> questions();  // everything asked so far, in order
std::vector<std::string> opened();  // every shell_open target, in order
// Forgets scripts, questions, opened targets and the clipboard.
void reset();

}  // namespace plat::ui::headless
