#include "sitedock/engine/t_http.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/http.h"
#include "platform/url.h"
#include "sitedock/engine/datafile.h"

namespace sitedock {

namespace http = plat::http;

namespace {

// Bytes read from the answer at a time.
constexpr std::size_t kReadBlock = 16 * 1024;
constexpr const char* kAgent = "sitedock";
constexpr const char* kStopped = "stopped";

// The URL read for a request: its parts (object encoded) and transport.
// False when it is neither an http:// nor an https:// URL.
bool ParseRequestUrl(const std::string& url, plat::ParsedUrl& u, http::Transport& transport) {
  if (!plat::parse_url(EncodeUnsafe(url), u)) return false;
  if (u.service == plat::kServiceHttp) {
    transport = http::Transport::kPlain;
  } else if (u.service == plat::kServiceHttps) {
    transport = http::Transport::kTls;
  } else {
    return false;
  }
  return true;
}

// Cancels a running request once the stop flag is set. The flag is a
// plain atomic that the window thread sets without telling anyone, so a
// small thread looks at it every kStopPoll while the request runs.
class StopWatch {
 public:
  StopWatch(const std::atomic<bool>* stop, http::Canceller canceller) {
    if (stop) thread_ = std::thread([this, stop, c = std::move(canceller)]() mutable { Watch(*stop, c); });
  }
  ~StopWatch() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  void Watch(const std::atomic<bool>& stop, http::Canceller& canceller) {
    std::unique_lock<std::mutex> lock(mu_);
    while (!done_) {
      if (stop.load()) {
        canceller.cancel();
        return;
      }
      cv_.wait_for(lock, kStopPoll, [this] { return done_; });
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;  // last: started once the rest is made
};

// The readable text of the request's failure.
std::string ErrorOf(const http::Request& request) {
  const http::Error& e = request.error();
  return e.message.empty() ? http::error_message(e.code) : e.message;
}

}  // namespace

std::string EncodeUnsafe(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 0x20 && c < 0x7F && c != '#') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

T_HTTP::T_HTTP(HttpSettings settings, const std::atomic<bool>* stop) : settings_(std::move(settings)), stop_(stop) {}

std::string T_HTTP::Compose(const std::string& verb, const std::string& url, bool no_cache) {
  plat::ParsedUrl u;
  http::Transport transport = http::Transport::kPlain;
  if (!ParseRequestUrl(url, u, transport)) return "";
  std::string req = verb + " " + u.object + " HTTP/1.0\r\n";
  req += "Host: " + u.server + (u.port != http::default_port(transport) ? ":" + std::to_string(u.port) : "") + "\r\n";
  req += std::string("User-Agent: ") + kAgent + "\r\n";
  req += "Accept: */*\r\n";
  if (no_cache) req += "Pragma: no-cache\r\n";
  req += "\r\n";
  return req;
}

bool T_HTTP::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool T_HTTP::Action() {
  body_.clear();
  status_ = 0;
  error_.clear();
  if (!Exchange("HEAD")) return false;
  body_.clear();
  if (!Exchange("GET")) return false;
  if (status_ < 200 || status_ > 299) {
    body_.clear();
    return Fail("the server answered " + std::to_string(status_));
  }
  return true;
}

bool T_HTTP::SaveToFile(const std::string& path) const { return SaveBytes(path, body_); }

bool T_HTTP::Exchange(const std::string& verb) {
  plat::ParsedUrl u;
  http::Transport transport = http::Transport::kPlain;
  if (!ParseRequestUrl(URL, u, transport)) return Fail("not an http address: " + URL);
  if (Stopped()) return Fail(kStopped);

  http::Session session(kAgent, settings_.names);
  session.set_timeouts({settings_.timeout, settings_.timeout, settings_.timeout});
  http::RequestFlags flags;
  flags.follow_redirects = false;  // the component answers with the 3xx itself
  flags.no_cache = NoCache;
  flags.version = http::HttpVersion::kHttp10;
  http::Request request = session.connect(u.server, u.port, "", "", transport).open_request(verb, u.object, "", flags);
  StopWatch watch(stop_, request.canceller());

  // A failure after the stop flag was set is the stop, whatever the wait saw.
  auto failed = [&] { return Fail(Stopped() ? kStopped : ErrorOf(request)); };
  if (!request.send()) return failed();
  char block[kReadBlock];
  for (;;) {
    const long n = request.read(block, sizeof block);
    if (n == 0) break;
    if (n < 0) return failed();
    body_.append(block, static_cast<std::size_t>(n));
    if (body_.size() > settings_.max_body) return Fail("the answer is too long");
  }
  status_ = request.status_code();
  return true;
}

}  // namespace sitedock
