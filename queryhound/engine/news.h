// The news and update channel: the maker's update server, asked through
// the same fetch engine as the search engines.
//
// At the start of a run one job fetches the news reply (when an update
// server is set). Its "#" command lines pop up news and messages, announce
// the current release, set how often block 2 appears in reports, announce
// a newer block index ("search.idx") and a file to download; the
// downloads follow as the next jobs. The block index holds up to four HTML
// blocks the report writer inserts ("$COUNT" becomes the "next=" counter).
//
//   NewsChannel news(settings, say);          // settings.newsserver: "http://127.0.0.1:8080"
//   news.ReadBlocks();                        // "search.idx" of the working directory
//   news.Connect(hunt);                       // maker jobs, reply, downloads, report blocks
//   ... runs ...                              // settings' numbers change as replies say
//
// All numbers live in Settings ("news=", "lastwarn=", "version=",
// "upgrade=", "upgradenew=", "file=", "filenew=", "next="), which the
// caller saves. Without a server no maker job is ever made; an unreachable
// server fails its job each run and the program works without news.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queryhound/engine/engines.h"
#include "queryhound/engine/project.h"
#include "queryhound/engine/search.h"

namespace queryhound {

struct HuntSession;

// The program's own release number, for every comparison of the channel.
inline constexpr int kOwnRelease = 202;
inline constexpr const char* kMakerJobName = "Hound HQ";
inline constexpr const char* kNewsPath = "/cgi-bin/qhx/getfile?filename=qh";
inline constexpr const char* kIndexPath = "/download/search.idx";
inline constexpr const char* kBlockFile = "search.idx";
inline constexpr const char* kNewsCaption = "Newsflash from Hound HQ";
inline constexpr const char* kMessageCaption = "Message from Hound HQ";
// Report blocks 0..3.
inline constexpr int kBlockCount = 4;
// "$COUNT" runs 1..99, then starts again at 1.
inline constexpr int kLastCount = 99;

// The file name a download is saved under: the URL after its last "/",
// white space trimmed. nullopt when the URL has no "/" or the name is not
// a plain file name of the working directory (empty, ".." anywhere, "\",
// ":" or a control character).
std::optional<std::string> DownloadFileName(std::string_view url);

// The blocks of a block index by contents.
std::array<std::optional<std::string>, kBlockCount> ParseBlocks(std::string_view contents);

class NewsChannel {
 public:
  NewsChannel(Settings& settings, MessageFn message);

  // Hooks the channel into the hunt's run (maker jobs, news reply,
  // downloads) and its report (blocks, their frequency).
  void Connect(HuntSession& hunt);

  // The run's next maker job: the news request (first in a run, until a
  // reply has been handled since start), then a pending download, then a
  // due block index. False when none is due or no server is set.
  bool NextJob(SearchJob& job);
  // A new run starts: its news request may be made again.
  void StartRun() { requested_this_run_ = false; }
  bool IsMakerUrl(std::string_view url) const;

  // The news handler: the whole text of a successful reply.
  void HandleReply(std::string_view reply);
  // The file saver: the whole response of a successful download job.
  // False when nothing was saved.
  bool SaveDownload(const SearchJob& job, std::string_view response);

  // Reads "search.idx" (or `path`); nothing changes when it cannot be read.
  void ReadBlocks(const std::string& path = kBlockFile);
  // Appends block `k` with "$COUNT" filled, then advances "next=".
  void WriteBlock(std::string& out, int k);

  long frequency() const { return frequency_; }
  int replies_handled() const { return replies_handled_; }
  const std::string& pending_download() const { return pending_download_; }
  bool index_due() const { return index_due_; }
  // FILE lines refused for their file name, in order (for the log).
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  void HandleCommand(std::string_view line);
  std::string ServerUrl(const char* path) const;
  void Say(std::string_view text, const char* caption);

  Settings& settings_;
  MessageFn message_;
  int replies_handled_ = 0;
  bool requested_this_run_ = false;
  bool index_due_ = false;
  bool index_fetched_ = false;
  std::string pending_download_;
  long frequency_;
  std::array<std::optional<std::string>, kBlockCount> blocks_;
  std::vector<std::string> refused_;
};

}  // namespace queryhound
