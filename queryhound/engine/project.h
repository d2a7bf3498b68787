// Settings ("search.ini") and project files ("*.src").
//
// Both are text lines "key=value" in the working directory. The settings
// hold program-wide preferences and are read once at start ("ini.dat" is
// the shipped default while no "search.ini" exists) and written once at
// the end. A project holds one search: the query and its history, the
// search options, the chosen engines and domains, the announced totals and
// every record of the last run; the project named by "deffile=" is loaded
// at start and saved at the end, so the last results survive a restart.
//
//   Settings settings; SearchOptions options;
//   LoadSettings(settings, options);
//   Project project{.options = options};
//   ProjectState state{project, engines, domains, totals, results};
//   LoadProject(settings.deffile, state);
//   ... a hunt ...
//   SaveProject(settings.deffile, state, message);
//   SaveSettings(kSettingsFile, settings, message);
//
// A line's key is the text before its first "="; a known key at the start
// of the line decides. Lines whose start is no known key are read as the
// program always read them: the first key of the list that occurs anywhere
// in the line decides.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "queryhound/engine/engines.h"
#include "queryhound/engine/results.h"

namespace queryhound {

inline constexpr const char* kSettingsFile = "search.ini";
inline constexpr const char* kShippedSettingsFile = "ini.dat";
inline constexpr const char* kDefaultProject = "default.src";
inline constexpr const char* kProjectExtension = ".src";
// The release number written as the project's owner.
inline constexpr int kProjectOwnerVersion = 202;
// The query box's history: ten entries.
inline constexpr std::size_t kHistorySize = 10;
// "total=" carries the announced totals of profiles 0..11.
inline constexpr std::size_t kSavedTotals = 12;
// "packcount=" bounds, as the preferences keep them.
inline constexpr int kMinPackCount = 1;
inline constexpr int kMaxPackCount = 20;

// The search options the window shows and a project keeps.
struct SearchOptions {
  long hits = 10;
  MatchMode mode = kMatchAll;
  unsigned types = WEB;  // SearchType bits
  bool bold = true;      // "Bold Kewords"
  bool titles_only = true;
  bool no_duplicates = true;
  int sort = 0;  // 0 "Group", 1 "By Domain", 2 "By Engine"
};

// The program-wide preferences of "search.ini".
struct Settings {
  int packcount = 20;
  long timeout = 2000;  // heartbeat period, milliseconds
  std::string browser;  // "" = not set
  std::string deffile = kDefaultProject;
  std::string proxy;  // "" = direct connections
  int port = 8080;
  int newwin = 0;  // 1: the browser opens a new window
  int news = 0;
  int lastwarn = 0;
  int version = 0;
  int upgrade = 0;
  int upgradenew = 0;
  int file = 0;
  int filenew = 0;
  int next = 0;  // the "$COUNT" counter
  // The update server, "http://host[:port]"; "" = none: no news request,
  // no downloads.
  std::string newsserver;
};

// Which file the settings came from.
enum class SettingsSource { kSearchIni, kShippedDefault, kNone };

// Reads "search.ini" from `folder` (the working directory when empty), or
// "ini.dat" when it cannot be opened. Without either file the built-in
// defaults apply (hits 10, match mode 1). With a file, the search options
// start from hits 50 and match mode 0 unless the file sets them.
SettingsSource LoadSettings(Settings& settings, SearchOptions& options, const std::string& folder = "");
// The settings by contents.
void ParseSettings(std::string_view contents, Settings& settings, SearchOptions& options);
std::string FormatSettings(const Settings& settings);
// Writes "search.ini" whole (a temporary file, then renamed over the old
// one). When it cannot be written shows "Unable to open file 'search.ini'"
// (caption "Error") and returns false; the old file is then untouched.
bool SaveSettings(const std::string& path, const Settings& settings, const MessageFn& message);

// One search as the project file keeps it (engines, domains, totals and
// records live with the hunt and come in through ProjectState).
struct Project {
  std::string query;
  std::array<std::string, kHistorySize> history;
  SearchOptions options;
  std::string save;  // carried unchanged from file to file
  bool has_save = false;
};

struct ProjectState {
  Project& project;
  EngineList& engines;  // selected flags
  DomainList& domains;  // selected flags
  ProfileCounters& totals;
  ResultList& results;
};

// The project's text, in the order the file keeps it.
std::string FormatProject(const ProjectState& state);
// Loads project text: empties the results, the hit count and the history
// first; selections the text does not name stay as they are. Every record
// takes the visibility of its engine.
void ParseProject(std::string_view contents, ProjectState& state);
// Empties the results, the hit count and the history, then loads `path`
// when it names a file that can be read. Returns whether a file was read
// (a missing project is no error: defaults stay).
bool LoadProject(const std::string& path, ProjectState& state);
// Writes the project whole to `path` (nothing when `path` is empty). When
// it cannot be written shows "Unable to write Save File" (caption "Error")
// and returns false; the old file is then untouched.
bool SaveProject(const std::string& path, const ProjectState& state, const MessageFn& message);

// Puts the query at the top of the history (once; the oldest entry drops
// out). An empty query changes nothing.
void RememberQuery(std::array<std::string, kHistorySize>& history, const std::string& query);

// Delete: empties the results and the hit count, removes the project file
// `deffile` from disk, takes "default.src" as the project and forgets the
// query. The engine and domain selections stay. False when the file
// exists and cannot be removed (the rest is done all the same).
bool DeleteProject(std::string& deffile, ProjectState& state);

// The project operations' file names.
// The name shown in the title: the path without its folder.
std::string ProjectFileName(const std::string& path);
// "queryhound - [NAME]".
std::string ProjectWindowTitle(const std::string& path);
// Save As: ".src" added when the name holds no ".".
std::string SaveAsPath(const std::string& chosen);

// Writes `contents` to `path` whole: a new temporary file in the same
// folder (exclusive, with an unpredictable name), then renamed over `path`.
// False when any step fails; `path` is then as it was.
bool WriteFileWhole(const std::string& path, std::string_view contents);

}  // namespace queryhound
