/*
 * Parses the update server's "#" command lines into Settings numbers, pop-ups and due downloads,
 * and produces the maker jobs that fetch them. NextJob yields the news request first, then a
 * pending file, then the block index; HandleReply and SaveDownload move the numbers and queue or
 * finish those downloads. Settings is shared with the caller, who saves it. The parsed block index
 * is kept in blocks_, and WriteBlock inserts its blocks into reports while advancing the "next="
 * counter.
 */
#include "queryhound/engine/news.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "queryhound/engine/hunt.h"
#include "queryhound/engine/text.h"

namespace queryhound {

namespace {

// How many characters "VERSION=" and "FREQ=" read their numbers from.
constexpr std::size_t kVersionDigits = 3;
// Fixed widths: "VERSION=2024" reads "202", giving 202, and "FREQ=12345" reads "1234".
constexpr std::size_t kFreqDigits = 4;

// A decimal number: white space, a sign, digits; no digits gives 0; held
// within an int.
int Decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamps instead of overflowing: "99999999999" gives 2147483647, "-99999999999" gives
    // -2147483647.
    if (value > 0x7fffffff) return negative ? -0x7fffffff : 0x7fffffff;
  }
  return static_cast<int>(negative ? -value : value);
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A command's text: up to the next ";" or the end of the line.
std::string TextUpToSemicolon(std::string_view s) { return std::string(s.substr(0, s.find(';'))); }

// "n,text": the number and the text after the first ",".
std::pair<int, std::string> NumberAndText(std::string_view s) {
  const std::size_t comma = s.find(',');
  // "3,Hello;more" gives {3, "Hello"}; without a comma the whole text is the number and the text
  // is empty.
  return {Decimal(s.substr(0, comma)), comma == std::string_view::npos ? "" : TextUpToSemicolon(s.substr(comma + 1))};
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> DownloadFileName(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view name = Trimmed(url.substr(slash + 1));
  if (name.empty() || name.find("..") != std::string_view::npos) return std::nullopt;
  for (char c : name) {
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return std::string(name);
}

std::array<std::optional<std::string>, kBlockCount> ParseBlocks(std::string_view contents) {
  std::array<std::optional<std::string>, kBlockCount> blocks;
  // A start line holds "%%" then "*" or "$" and two digits, e.g. "%%*02" opens block 2; numbers
  // 04..99 open nothing. Body lines collect until a line containing "|", which is not kept; a
  // repeated number replaces the earlier block.
  int open = -1;  // the block being read, or -1
  std::string text;
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? contents.size() : end + 1;
    const std::string_view line = contents.substr(pos, next - pos);  // with its line end
    pos = next;
    if (open >= 0) {
      if (line.find('|') != std::string_view::npos) {
        blocks[static_cast<std::size_t>(open)] = std::move(text);
        text.clear();
        open = -1;
      } else {
        text += line;
        // A final line without line feed gets one, so every kept block ends in "\n".
        if (line.back() != '\n') text += '\n';
      }
      continue;
    }
    const std::size_t mark = line.find("%%");
    if (mark == std::string_view::npos || line.size() < mark + 5) continue;
    const char kind = line[mark + 2];
    const char tens = line[mark + 3];
    const char ones = line[mark + 4];
    if ((kind != '*' && kind != '$') || tens < '0' || tens > '9' || ones < '0' || ones > '9') continue;
    const int number = (tens - '0') * 10 + (ones - '0');
    if (number < kBlockCount) open = number;
  }
  return blocks;  // a block without its end line is dropped
}

NewsChannel::NewsChannel(Settings& settings, MessageFn message)
    : settings_(settings), message_(std::move(message)), frequency_(kDefaultBlockFrequency) {}

void NewsChannel::Connect(HuntSession& hunt) {
  RunHooks& h = hunt.run->hooks();
  // The previous reset is kept and chained so the session still clears its results; StartRun comes
  // first.
  std::function<void()> reset = h.reset_results;
  h.reset_results = [this, reset] {
    StartRun();
    if (reset) reset();
  };
  h.maker_job = [this](SearchJob& job) { return NextJob(job); };
  h.is_maker_url = [this](const std::string& url) { return IsMakerUrl(url); };
  h.news_reply = [this](const SearchJob&, std::string& text) { HandleReply(text); };
  h.save_download = [this](const SearchJob& job, std::string& text) { SaveDownload(job, text); };
  hunt.blocks = [this](std::string& out, int k) { WriteBlock(out, k); };
  hunt.block_frequency = [this] { return frequency_; };
}

std::string NewsChannel::ServerUrl(const char* path) const {
  std::string base = settings_.newsserver;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

bool NewsChannel::IsMakerUrl(std::string_view url) const {
  if (settings_.newsserver.empty()) return false;
  return StartsWith(url, ServerUrl("")) || (!pending_download_.empty() && url == pending_download_);
}

bool NewsChannel::NextJob(SearchJob& job) {
  if (settings_.newsserver.empty()) return false;
  job = SearchJob{};
  job.name = kMakerJobName;
  // replies_handled_ is never reset, so once any reply was handled later runs make no news
  // request; before that, StartRun allows one per run.
  if (replies_handled_ == 0 && !requested_this_run_) {
    requested_this_run_ = true;
    job.kind = JobKind::kNews;
    job.url = ServerUrl(kNewsPath);
    return true;
  }
  if (!pending_download_.empty()) {
    job.kind = JobKind::kDownload;
    // exchange empties the pending URL, so each accepted FILE line yields one download job.
    job.url = std::exchange(pending_download_, std::string());
    return true;
  }
  // index_fetched_ is never reset, so the block index is requested at most once in the channel's
  // lifetime.
  if (index_due_ && !index_fetched_) {
    index_fetched_ = true;
    job.kind = JobKind::kDownload;
    job.url = ServerUrl(kIndexPath);
    return true;
  }
  return false;
}

void NewsChannel::Say(std::string_view text, const char* caption) {
  if (message_) message_(std::string(text), caption);
}

void NewsChannel::HandleCommand(std::string_view line) {
  if (StartsWith(line, "NEWS=")) {
    auto [n, text] = NumberAndText(line.substr(5));
    // Shown only for a higher number: with news=4, "NEWS=5,Hi" pops up and stores 5; a repeated 5
    // stays silent.
    if (n > settings_.news) {
      Say(text, kNewsCaption);
      settings_.news = n;
    }
  } else if (StartsWith(line, "MESSAGE=")) {
    Say(TextUpToSemicolon(line.substr(8)), kMessageCaption);
  } else if (StartsWith(line, "MESSAGEV=")) {
    auto [v, text] = NumberAndText(line.substr(9));
    // "MESSAGEV=150,x" is shown (150 < 202); "MESSAGEV=300,x" is not.
    if (v < kOwnRelease) Say(text, kMessageCaption);
  } else if (StartsWith(line, "MESSAGEVEQ=")) {
    auto [v, text] = NumberAndText(line.substr(11));
    if (v == kOwnRelease) Say(text, kMessageCaption);
  } else if (StartsWith(line, "VER1=")) {
    const std::string_view rest = line.substr(5);
    const std::size_t semi = rest.find(';');
    // Stored even when not above the own release; the text is shown only when it is.
    settings_.lastwarn = Decimal(rest.substr(0, semi));
    if (settings_.lastwarn > kOwnRelease) {
      Say(semi == std::string_view::npos ? "" : TextUpToSemicolon(rest.substr(semi + 1)), kMessageCaption);
    }
  } else if (StartsWith(line, "VERSION=")) {
    settings_.version = Decimal(line.substr(8, kVersionDigits));
  } else if (StartsWith(line, "FREQ=")) {
    frequency_ = Decimal(line.substr(5, kFreqDigits));
  } else if (StartsWith(line, "UPGRADE=")) {
    const int n = Decimal(line.substr(8));
    // upgrade itself advances only in SaveDownload, after the index was written.
    if (n > settings_.upgrade) {
      settings_.upgradenew = n;
      index_due_ = true;
    }
  } else if (StartsWith(line, "FILE=")) {
    const std::string_view rest = line.substr(5);
    const std::size_t semi = rest.find(';');
    const int n = Decimal(rest.substr(0, semi));
    if (n <= settings_.file || semi == std::string_view::npos) return;
    const std::string url(Trimmed(rest.substr(semi + 1)));
    // Only a plain file name of the working directory is fetched.
    if (!DownloadFileName(url)) {
      refused_.push_back(url);
      return;
    }
    settings_.filenew = n;
    pending_download_ = url;
  }
}

void NewsChannel::HandleReply(std::string_view reply) {
  std::size_t pos = 0;
  while (pos < reply.size()) {
    const std::size_t end = reply.find('\n', pos);
    // The loop also skips white space after each line feed, so blank lines and indentation vanish
    // before the "#" test; other lines are ignored.
    if (end == std::string_view::npos) break;  // a last line without line feed is ignored
    std::string_view line = reply.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    while (pos < reply.size() && IsSpace(reply[pos])) ++pos;
    if (!line.empty() && line.front() == '#') HandleCommand(line.substr(1));
  }
  // Counted even when the reply held no command, which ends news requests for later runs.
  ++replies_handled_;
}

bool NewsChannel::SaveDownload(const SearchJob& job, std::string_view response) {
  const std::optional<std::string> name = DownloadFileName(job.url);
  if (!name) {
    refused_.push_back(job.url);
    return false;
  }
  // The body starts after the first blank line; a response without one saves nothing and shows no
  // message.
  const std::size_t blank = response.find("\r\n\r\n");
  if (blank == std::string_view::npos) return false;
  if (!WriteFileWhole(*name, response.substr(blank + 4))) {
    Say("Unable to write upgrade file", "Error");
    return false;
  }
  // Any URL containing ".idx" counts as the block index: upgrade advances and blocks are reread
  // from "search.idx", whatever the downloaded name.
  if (job.url.find(".idx") != std::string::npos) {
    settings_.upgrade = settings_.upgradenew;
    ReadBlocks();
  } else {
    settings_.file = settings_.filenew;
  }
  return true;
}

void NewsChannel::ReadBlocks(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto read = ParseBlocks(contents);
  for (std::size_t k = 0; k < blocks_.size(); ++k) {
    // Blocks absent from the new file keep their previous text.
    if (read[k]) blocks_[k] = std::move(read[k]);
  }
}

void NewsChannel::WriteBlock(std::string& out, int k) {
  if (k < 0 || k >= kBlockCount || !blocks_[static_cast<std::size_t>(k)]) return;
  std::string copy = *blocks_[static_cast<std::size_t>(k)];
  const std::string count = std::to_string(settings_.next);
  // The search resumes after the inserted digits, so each "$COUNT" is replaced exactly once.
  for (std::size_t at = copy.find("$COUNT"); at != std::string::npos; at = copy.find("$COUNT", at + count.size())) {
    copy.replace(at, 6, count);
  }
  out += copy;
  out += '\n';
  // Cycles 1..99: 99 or more gives 1, otherwise it counts up by one.
  settings_.next = settings_.next >= kLastCount ? 1 : settings_.next + 1;
}

}  // namespace queryhound
