// A crawler with its window on the test's thread, a fixture web server on
// loopback and a fresh folder for the log and the downloads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "crawlbench/engine/document.h"
#include "crawlbench/engine/thread_hub.h"
#include "platform/loop.h"
#include "testing/fixture_server.h"
#include "testing/temp_dir.h"

namespace crawlbench::testing {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `text` as the whole file; false when it cannot.
inline bool WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Harness {
 public:
  explicit Harness(COptions options = {}) {
    options.download_directory = dir.path() + "/dl/";
    crawler.SetOptions(options);
    crawler.log.Open(dir.file("cbench.log"));
    plat::http::Timeouts t;
    t.connect = plat::Millis(2000);
    t.send = plat::Millis(2000);
    t.receive = plat::Millis(1500);
    crawler.session.set_timeouts(t);
    crawler.SetMessageBox([this](const std::string& text) {
      std::lock_guard lock(boxes_mu);
      boxes.push_back(text);
    });
    frame = std::make_unique<CrawlerFrame>(crawler);
  }
  ~Harness() { frame.reset(); }

  // Waits until no thread works and every message was handled.
  bool WaitIdle(std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) { return frame->WaitIdle(limit); }

  std::string Log() { return ReadAll(dir.file("cbench.log")); }

  // Paths requested from a server, in order.
  static std::vector<std::string> Paths(const fixture::FixtureServer& web, const std::string& method = "GET") {
    std::vector<std::string> out;
    for (const auto& r : web.requests())
      if (r.method == method) out.push_back(r.path);
    return out;
  }

  // The node of the item with this url, 0 when none.
  NodeHandle NodeOf(const std::string& url, NodeHandle under = 0) const {
    for (NodeHandle h : frame->tree().Children(under)) {
      if (frame->tree().Get(h)->text == url) return h;
      if (NodeHandle found = NodeOf(url, h)) return found;
    }
    return 0;
  }
  std::vector<std::string> FileRows() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < frame->files().Count(); ++i) out.emplace_back(frame->files().At(i).text);
    return out;
  }

  fixture::TempDir dir;
  Crawler crawler;
  std::unique_ptr<CrawlerFrame> frame;
  std::mutex boxes_mu;
  std::vector<std::string> boxes;
};

}  // namespace crawlbench::testing
