/*
 * Resolves host names and dotted IPv4 addresses for windows. Each lookup gets a process-wide id,
 * is recorded as pending under the service's lock, and is passed to dispatch, which resolves it
 * and stores the answer. Completion posts the caller's message with the id in wParam and the error
 * in lParam's high word; the window then takes the answer once with take_result. SystemNameService
 * resolves through getaddrinfo and getnameinfo on a pool of worker threads started as needed.
 * TableNameService answers from an in-memory table filled by add or hosts text, can force an error
 * per name, and can hold lookups until they are released.
 */
#include "platform/names.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Ids are unique across all name services of the process.
std::atomic<LookupId> g_next_id{1};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A name the resolver may be asked about: printable, no blanks, not too long.
bool plausible_name(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Dotted text to an address, "255.255.255.255" included. False for
// anything else.
bool dotted_address(const std::string& text, std::uint32_t& out) {
  if (text.find('\0') != std::string::npos) return false;  // the C parser would stop there
  out = inet_addr(text);
  // kAddrNone is also what the broadcast text yields, so that one text is accepted by comparing it
  // directly.
  return out != kAddrNone || text == "255.255.255.255";
}

// Text from a file shown in a message: control bytes (a NUL would cut the
// message short) as \xNN.
std::string shown(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // A tab, for one, is shown as \x09; bytes above 0x7F are copied unchanged.
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A name written as a dotted address needs no lookup: it stands for that
// address. True, with `r` filled, when `name` is one.
bool numeric_name(const std::string& name, LookupResult& r) {
  // Unlike dotted_address, no exception is made here for the broadcast text, so that name goes on
  // to the caller's other checks.
  std::uint32_t numeric = inet_addr(name);
  if (numeric == kAddrNone) return false;
  r.name = name;
  r.addresses.push_back(numeric);
  return true;
}

LookupResult failed(const std::string& query, int error) {
  LookupResult r;
  r.query = query;
  r.error = error;
  return r;
}

// Maps getaddrinfo and getnameinfo return codes to the WSA numbers carried in results; any code
// not listed, EAI_SYSTEM included, becomes WSANO_RECOVERY.
int wsa_from_gai(int rc) {
  switch (rc) {
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_MEMORY: return WSAENOBUFS;
    default: return WSANO_RECOVERY;
  }
}

}  // namespace

// Hosts-file lines, one at a time: "ADDRESS NAME [ALIASES...]", spaces or
// tabs between, "#" to the end of the line a comment.
struct HostsReader {
  // Longest line taken; a hosts line is a few hundred bytes at most.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  struct Host {
    std::uint32_t address;
    std::vector<std::string> names;
  };
  std::vector<Host> hosts;
  // Counts blank and comment lines too, so an error names the line's number in the text.
  int number = 0;

  // Takes the next line; false with `error` naming the line when it is bad.
  bool add_line(std::string line, std::string& error) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) {
      error = where + "longer than " + std::to_string(kMaxLine) + " bytes";
      return false;
    }
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    for (char& c : line) {
      if (c == '\t' || c == '\r') c = ' ';
    }
    std::istringstream words(line);
    std::string address, name;
    if (!(words >> address)) return true;  // blank or comment
    Host h{};
    if (!dotted_address(address, h.address)) {
      error = where + "\"" + shown(address) + "\" is not an IPv4 address";
      return false;
    }
    // The first name becomes the canonical one in lookups, the rest its aliases.
    while (words >> name) {
      if (!plausible_name(name)) {
        error = where + "bad host name \"" + shown(name) + "\"";
        return false;
      }
      h.names.push_back(name);
    }
    if (h.names.empty()) {
      error = where + "address without a host name";
      return false;
    }
    hosts.push_back(std::move(h));
    return true;
  }
};

std::string LookupResult::first_address() const {
  return addresses.empty() ? std::string() : inet_ntoa(addresses.front());
}

// ---- NameService ----

NameService::~NameService() = default;

LookupId NameService::lookup_name(const std::string& name, Hwnd hwnd, unsigned msg) {
  return start(Kind::kName, name, hwnd, msg);
}

LookupId NameService::lookup_address(const std::string& dotted, Hwnd hwnd, unsigned msg) {
  return start(Kind::kAddress, dotted, hwnd, msg);
}

LookupId NameService::start(Kind kind, const std::string& query, Hwnd hwnd, unsigned msg) {
  LookupId id = g_next_id.fetch_add(1);
  {
    // The entry exists before dispatch runs, because a dispatch that resolves at once calls
    // complete, which drops the answer when no entry is found.
    std::lock_guard<std::mutex> lock(mu_);
    pending_[id] = Pending{kind, query, hwnd, msg};
  }
  dispatch(id);
  return id;
}

void NameService::dispatch(LookupId id) { run_lookup(id); }

void NameService::run_lookup(LookupId id) {
  Kind kind;
  std::string query;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // cancelled before it ran
    kind = it->second.kind;
    query = it->second.query;
  }
  // Resolution runs with the lock released, so cancel, take_result and other lookups are not held
  // up by a slow resolver; kind and query are copied out for that reason.
  LookupResult r = kind == Kind::kName ? resolve_name(query) : resolve_address(query);
  r.query = query;
  complete(id, std::move(r));
}

void NameService::complete(LookupId id, LookupResult result) {
  Hwnd hwnd;
  unsigned msg;
  // The error is read before the result is moved into the entry; it travels in lParam's high word
  // with the low word 0, so a not-found answer arrives with hiword(lp) == WSAHOST_NOT_FOUND.
  int error = result.error;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    it->second.done = true;
    it->second.result = std::move(result);
    hwnd = it->second.hwnd;
    msg = it->second.msg;
  }
  // A window that has gone away meanwhile wants no answer.
  (void)post_message(hwnd, msg, id, make_lparam(0, static_cast<std::uint16_t>(error)));
}

bool NameService::take_result(LookupId id, LookupResult& out) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = pending_.find(id);
  // False while the lookup is still running or for an unknown id; a successful take erases the
  // entry, so taking the same id again is false.
  if (it == pending_.end() || !it->second.done) return false;
  out = std::move(it->second.result);
  pending_.erase(it);
  return true;
}

bool NameService::cancel(LookupId id) {
  std::lock_guard<std::mutex> lock(mu_);
  // Removes running and finished-but-untaken lookups alike; a lookup already resolving then
  // completes without posting.
  return pending_.erase(id) > 0;
}

std::size_t NameService::outstanding() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pending_.size();
}

// ---- SystemNameService ----

SystemNameService::SystemNameService() = default;

SystemNameService::~SystemNameService() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Queued ids are discarded without running; workers wake, see stopping_ and return, and join
    // waits for any lookup still inside the resolver.
    stopping_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  for (auto& t : workers_) t.join();
}

void SystemNameService::dispatch(LookupId id) {
  std::lock_guard<std::mutex> lock(mu_);
  queue_.push_back(id);
  // A new worker when none is idle, up to the limit; the rest queue up.
  if (idle_ < queue_.size() && workers_.size() < kMaxWorkers) {
    workers_.emplace_back([this] { worker(); });
  } else {
    cv_.notify_one();
  }
}

void SystemNameService::worker() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    LookupId id = queue_.front();
    queue_.pop_front();
    ++running_;
    peak_ = std::max(peak_, running_);
    // Unlocked for the lookup, which blocks for as long as the resolver takes, so dispatch and
    // other workers can proceed meanwhile.
    lock.unlock();
    run_lookup(id);
    lock.lock();
    --running_;
  }
}

std::size_t SystemNameService::peak_concurrency() const {
  std::lock_guard<std::mutex> lock(mu_);
  return peak_;
}

LookupResult SystemNameService::resolve_name(const std::string& name) {
  LookupResult r;
  r.query = name;
  if (numeric_name(name, r)) return r;
  if (!plausible_name(name)) return failed(name, WSAEINVAL);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // A single socket type keeps getaddrinfo from listing each address once per protocol;
  // AI_CANONNAME asks for the canonical name, taken from the first entry that carries one.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &res);
  if (rc != 0) return failed(name, wsa_from_gai(rc));
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    if (r.name.empty() && p->ai_canonname) r.name = p->ai_canonname;
    auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
    std::uint32_t a = sin->sin_addr.s_addr;
    if (std::find(r.addresses.begin(), r.addresses.end(), a) == r.addresses.end()) r.addresses.push_back(a);
  }
  ::freeaddrinfo(res);
  if (r.name.empty()) r.name = name;
  if (r.addresses.empty()) return failed(name, WSANO_DATA);
  return r;
}

LookupResult SystemNameService::resolve_address(const std::string& dotted) {
  std::uint32_t a;
  if (!dotted_address(dotted, a)) return failed(dotted, WSAEINVAL);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = a;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes getnameinfo fail when the address has no name, instead of returning the
  // dotted text.
  int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&sin), sizeof sin, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  // No name for the address is "not found"; a server that did not answer,
  // or any other failure, is an error of the lookup.
  if (rc != 0) return failed(dotted, wsa_from_gai(rc));
  LookupResult r;
  r.query = dotted;
  r.name = host;
  r.addresses.push_back(a);
  return r;
}

std::shared_ptr<NameService> system_name_service() {
  static std::shared_ptr<NameService> instance = std::make_shared<SystemNameService>();
  return instance;
}

// ---- TableNameService ----

bool TableNameService::add(const std::string& address, const std::vector<std::string>& names) {
  std::uint32_t a;
  // All or nothing: one bad name or an empty list leaves the table unchanged; the first name
  // becomes the canonical one.
  if (!dotted_address(address, a) || names.empty()) return false;
  for (const auto& n : names) {
    if (!plausible_name(n)) return false;
  }
  std::lock_guard<std::mutex> lock(table_mu_);
  hosts_.push_back({a, names});
  return true;
}

void TableNameService::add_failure(const std::string& name_or_address, int error) {
  std::lock_guard<std::mutex> lock(table_mu_);
  // Keyed in lower case and checked before the table and before any parsing, so a failure can be
  // forced even for dotted text.
  failures_[lower(name_or_address)] = error;
}

bool TableNameService::load_hosts(const std::string& text, std::string& error) {
  std::istringstream in(text);
  HostsReader reader;
  std::string line;
  while (std::getline(in, line)) {
    if (!reader.add_line(line, error)) return false;
  }
  take_hosts(reader);
  error.clear();
  return true;
}

bool TableNameService::load_hosts_file(const std::string& path, std::string& error) {
  // Opened without waiting (a FIFO would block until a writer came), then
  // refused unless it is a regular file: a folder or a device reads as
  // nothing or for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = fd < 0 || S_ISREG(st.st_mode) ? "cannot read " + path : path + " is not a regular file";
    if (fd >= 0) ::close(fd);
    return false;
  }
  // On success the stream owns fd and fclose closes it; only a failed fdopen leaves the close to
  // this code.
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    ::close(fd);
    error = "cannot read " + path;
    return false;
  }
  // Line by line: memory follows the table, not the file's size.
  HostsReader reader;
  char* buf = nullptr;
  std::size_t cap = 0;
  bool ok = true;
  for (ssize_t n; ok && (n = ::getline(&buf, &cap, f)) >= 0;) {
    // Built from the byte count, so a NUL inside a line stays in the text, where dotted_address or
    // plausible_name refuse it.
    std::string line(buf, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    ok = reader.add_line(line, error);
  }
  if (ok && std::ferror(f)) {
    error = "cannot read " + path;
    ok = false;
  }
  std::free(buf);
  std::fclose(f);
  if (!ok) return false;
  take_hosts(reader);
  error.clear();
  return true;
}

void TableNameService::take_hosts(HostsReader& reader) {
  std::lock_guard<std::mutex> lock(table_mu_);
  for (HostsReader::Host& h : reader.hosts) hosts_.push_back(Host{h.address, std::move(h.names)});
}

void TableNameService::clear() {
  std::lock_guard<std::mutex> lock(table_mu_);
  hosts_.clear();
  failures_.clear();
}

void TableNameService::set_held(bool held) {
  {
    std::lock_guard<std::mutex> lock(table_mu_);
    held_mode_ = held;
  }
  // Leaving held mode runs every held lookup at once, on this thread, after the lock is released.
  if (!held) release_all();
}

std::vector<LookupId> TableNameService::held() const {
  std::lock_guard<std::mutex> lock(table_mu_);
  return held_;
}

bool TableNameService::release(LookupId id) {
  {
    std::lock_guard<std::mutex> lock(table_mu_);
    auto it = std::find(held_.begin(), held_.end(), id);
    if (it == held_.end()) return false;
    held_.erase(it);
  }
  // The lookup runs on the caller's thread; an id cancelled while held still returns true here,
  // but run_lookup then finds no entry and posts nothing.
  run_lookup(id);
  return true;
}

void TableNameService::release_all() {
  std::vector<LookupId> ids;
  {
    std::lock_guard<std::mutex> lock(table_mu_);
    ids.swap(held_);
  }
  for (LookupId id : ids) run_lookup(id);
}

void TableNameService::dispatch(LookupId id) {
  {
    std::lock_guard<std::mutex> lock(table_mu_);
    if (held_mode_) {
      // In held mode the id waits in held_ until release or release_all; otherwise it resolves at
      // once on the calling thread.
      held_.push_back(id);
      return;
    }
  }
  run_lookup(id);
}

LookupResult TableNameService::resolve_name(const std::string& name) {
  LookupResult r;
  r.query = name;
  std::string key = lower(name);
  std::lock_guard<std::mutex> lock(table_mu_);
  auto f = failures_.find(key);
  if (f != failures_.end()) return failed(name, f->second);
  if (numeric_name(name, r)) return r;
  if (!plausible_name(name)) return failed(name, WSAEINVAL);
  for (const Host& h : hosts_) {
    for (const std::string& n : h.names) {
      if (lower(n) != key) continue;
      if (r.addresses.empty()) {
        r.name = h.names.front();
        r.aliases.assign(h.names.begin() + 1, h.names.end());
      }
      if (std::find(r.addresses.begin(), r.addresses.end(), h.address) == r.addresses.end()) {
        r.addresses.push_back(h.address);
      }
      break;
    }
  }
  if (r.addresses.empty()) return failed(name, WSAHOST_NOT_FOUND);
  return r;
}

LookupResult TableNameService::resolve_address(const std::string& dotted) {
  std::lock_guard<std::mutex> lock(table_mu_);
  auto f = failures_.find(lower(dotted));
  if (f != failures_.end()) return failed(dotted, f->second);
  std::uint32_t a;
  if (!dotted_address(dotted, a)) return failed(dotted, WSAEINVAL);
  // Only the first line with this address answers, and the result holds just that one address.
  for (const Host& h : hosts_) {
    if (h.address != a) continue;
    LookupResult r;
    r.query = dotted;
    r.name = h.names.front();
    r.aliases.assign(h.names.begin() + 1, h.names.end());
    r.addresses.push_back(a);
    return r;
  }
  return failed(dotted, WSAHOST_NOT_FOUND);
}

}  // namespace plat
