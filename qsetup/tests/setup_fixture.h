// Helpers for the tests of the installer's windows: a sandbox with its own
// prefix and XDG folders, a host whose drives and free space a test can
// set, the product payload as an installer file, and a scripted run of the
// whole flow (headless).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/script.h"
#include "platform/winprefix/winprefix.h"
#include "qsetup/engine/archive.h"
#include "qsetup/engine/implode.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"
#include "qsetup/ui/setup.h"
#include "testing/pe_file.h"

namespace qsetup::testutil {

namespace wp = plat::winprefix;

// The prefix's own answers, except where a test has set one.
class TestHost final : public SetupHost {
 public:
  using SetupHost::SetupHost;

  std::optional<std::optional<std::uint64_t>> free;  // set: every FreeBytes answers this
  std::map<std::string, wp::FindAnswer> find;        // folders answered here
  std::vector<wp::DriveInfo> extra_drives;           // listed after the prefix's
  mutable std::vector<std::string> free_asked;       // the roots FreeBytes was asked for
  mutable std::vector<std::string> host_asked;       // the paths HostPath was asked for

  std::vector<wp::DriveInfo> Drives() const override {
    std::vector<wp::DriveInfo> d = SetupHost::Drives();
    d.insert(d.end(), extra_drives.begin(), extra_drives.end());
    return d;
  }
  wp::FindAnswer FindAny(const std::string& folder) const override {
    auto it = find.find(folder);
    return it != find.end() ? it->second : SetupHost::FindAny(folder);
  }
  std::optional<std::uint64_t> FreeBytes(const std::string& root) const override {
    free_asked.push_back(root);
    return free ? *free : SetupHost::FreeBytes(root);
  }
  std::optional<std::string> HostPath(const std::string& path) const override {
    host_asked.push_back(path);
    return SetupHost::HostPath(path);
  }
};

// The six files the product needs, as (name in the archive, bytes). The
// libraries are PE files: Wininet older than its minimum, Shlwapi newer.
inline std::vector<std::pair<std::string, std::string>> ProductFiles() {
  fixture::PeImage old_wininet;
  old_wininet.file_version = {4, 70, 1300, 0};
  fixture::PeImage new_shlwapi;
  new_shlwapi.file_version = {5, 0, 2314, 0};
  return {{"Topicor.exe", "MZ placeholder of the main program"},
          {"Help\\contents.htm", "<html><body><h1>Topicor Help</h1></body></html>"},
          {"uninst.exe", "MZ placeholder of the uninstaller"},
          {"Queries\\Sample.twq", "[Query]\r\nText=garden tools\r\n"},
          {"Wininet.dl_", fixture::pe_image(old_wininet)},
          {"Shlwapi.dl_", fixture::pe_image(new_shlwapi)}};
}

// An installer file: a stand-in program image, the marker, the archive of
// `files` under the installer's key. `damage` flips one byte of the body.
inline bool WriteInstaller(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                           bool damage = false) {
  Bytes body;
  for (const auto& [name, data] : files) {
    if (!AppendEntry(body, name, UnixToDosTime(1000000000), kAttrArchive, data.data(), data.size(), dcl::kModeBinary,
                     4096)) {
      return false;
    }
  }
  Bytes archive = SealArchive(body, kInstallerKey);
  if (damage && !archive.empty()) archive[archive.size() / 2] ^= 0x40;
  Bytes file = ToBytes("program image\n" + ArchiveMarker());
  file.insert(file.end(), archive.begin(), archive.end());
  WriteAll(path, file);
  return Exists(path);
}

// One test's world: a prefix, XDG folders and a home of its own.
class Sandbox {
 public:
  Sandbox() {
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* old = ::getenv(var);
      saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    ::setenv("HOME", (dir.path() + "/home").c_str(), 1);
    int error = 0;
    prefix = wp::Prefix::open(dir.path() + "/prefix", error);
    if (prefix) host = std::make_unique<TestHost>(*prefix);
    plat::ui::headless::reset();
    if (host) State().host = host.get();
  }
  ~Sandbox() {
    for (const auto& [var, value] : saved_) {
      if (value)
        ::setenv(var.c_str(), value->c_str(), 1);
      else
        ::unsetenv(var.c_str());
    }
    plat::ui::headless::reset();
    State().host = nullptr;
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  bool ok() const { return prefix.has_value() && host != nullptr; }
  // This machine's path of a Windows path; "" when refused.
  std::string Host(const std::string& windows) const { return prefix->to_host(windows).value_or(""); }

  // Runs the whole flow from `script` on the installer file; the script's
  // status (0 when every line was done) and its transcript in `transcript`.
  int RunScripted(const std::string& script, const std::string& installer) {
    std::string error;
    std::optional<plat::ui::script::Script> parsed = plat::ui::script::parse_script(script, error);
    if (!parsed) {
      ADD_FAILURE() << error;
      return -1;
    }
    std::ostringstream out, err;
    plat::ui::script::Settings settings;
    settings.at_end = plat::ui::script::AtEnd::LeaveWindows;
    int status = 0;
    {
      plat::ui::script::Driver driver(std::move(*parsed), out, err, settings);
      driver.start();
      SetupOptions options;
      options.installer_path = installer;
      options.script_done = [&driver] { return driver.finished(); };
      EXPECT_EQ(RunSetup(*host, options), 0);
      status = driver.conclude();
    }
    transcript = out.str() + err.str();
    State().host = host.get();
    return status;
  }

  // The message boxes of the last scripted run, as the transcript shows
  // them: msgbox "CAPTION" "TEXT" -> ANSWER.
  std::vector<std::string> ScriptBoxes() const {
    std::vector<std::string> boxes;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("msgbox ", 0) == 0) boxes.push_back(line);
    }
    return boxes;
  }
  static std::string BoxLine(const std::string& caption, const std::string& text, const std::string& answer) {
    return "msgbox " + plat::ui::script::quote(caption) + " " + plat::ui::script::quote(text) + " -> " + answer;
  }
  bool ScriptAsked(const std::string& caption, const std::string& text) const {
    for (const std::string& b : ScriptBoxes()) {
      if (b.rfind(BoxLine(caption, text, ""), 0) == 0) return true;
    }
    return false;
  }

  // The message boxes asked so far without a script.
  static std::vector<plat::ui::headless::Question> Boxes() {
    std::vector<plat::ui::headless::Question> boxes;
    for (const auto& q : plat::ui::headless::questions()) {
      if (q.kind == plat::ui::headless::Ask::MessageBox) boxes.push_back(q);
    }
    return boxes;
  }
  static bool Asked(const std::string& text) {
    for (const auto& q : Boxes()) {
      if (q.text == text) return true;
    }
    return false;
  }

  TempDir dir{"qsetup-ui"};
  std::optional<wp::Prefix> prefix;
  std::unique_ptr<TestHost> host;
  std::string transcript;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qsetup::testutil
