// Name service: forward lookups (name to IPv4 addresses) and reverse
// lookups (address to name), asynchronous, completing by window message.
//
// The meta-search program starts one host lookup per connection slot, each
// reporting on its own message number; the host scanner keeps ten reverse
// lookups going at once and one forward lookup. Both only need: start a
// lookup with (hwnd, msg), get the message, fetch the result by the request
// handle. The HTTP client needs the same forward lookup, blocking, on its
// worker threads.
//
//   NameService& ns = ...;                  // system or table double
//   LookupId id = ns.lookup_name("localhost", hwnd, 1332);
//   // later: message 1332 with wParam == id, lookup_error(lParam) == 0
//   LookupResult r;
//   ns.take_result(id, r);                   // r.first_address() == "127.0.0.1"
//
// Completion message: wParam = the request's id, lParam = make_lparam(0,
// error) with error 0 on success or a name-service error (WSAHOST_NOT_FOUND
// 11001, WSATRY_AGAIN 11002, WSANO_RECOVERY 11003, WSANO_DATA 11004,
// WSAEINVAL 10022 for text that is no name or address). The message is
// posted even on failure, and always after the start call has returned.
// Results wait to be taken until take_result or cancel; cancel before the
// completion means no message is posted. Ids are never reused.
//
// Two implementations:
//   SystemNameService — getaddrinfo/getnameinfo in worker threads, several
//     lookups really running at once.
//   TableNameService — answers from a table (or hosts-file text), for tests
//     and for running offline; can hold completions until a test releases
//     them, to show lookups finishing in any order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop.h"
#include "platform/socket.h"

namespace plat {

using LookupId = std::uintptr_t;  // fits a WParam; 0 is "no lookup"

// The error word of a completion message.
constexpr int lookup_error(LParam lp) { return hiword(lp); }

struct LookupResult {
  int error = 0;                         // 0 or a WSA* name-service error
  std::string query;                     // the name or address asked for
  std::string name;                      // canonical or reverse name
  std::vector<std::string> aliases;      // further names (table double)
  std::vector<std::uint32_t> addresses;  // IPv4, network byte order

  bool ok() const { return error == 0; }
  // Dotted text of the first address, "" when there is none.
  std::string first_address() const;
};

// Reads hosts-file lines one at a time (names.cpp).
struct HostsReader;

class NameService {
 public:
  virtual ~NameService();

  // Asynchronous forms. Any thread; the message goes to `hwnd` through
  // post_message. Never returns 0.
  LookupId lookup_name(const std::string& name, Hwnd hwnd, unsigned msg);
  LookupId lookup_address(const std::string& dotted, Hwnd hwnd, unsigned msg);

  // Moves a finished lookup's result into `out` and forgets the request.
  // False when the id is unknown, cancelled, or not finished yet.
  [[nodiscard]] bool take_result(LookupId id, LookupResult& out);
  // Forgets the request; a lookup still running completes without message.
  // False when the id is unknown.
  bool cancel(LookupId id);
  // Lookups started and not yet taken or cancelled.
  std::size_t outstanding() const;

  // Blocking forms, for worker threads (the HTTP client). Thread-safe.
  // A dotted address given to resolve_name is returned as is.
  virtual LookupResult resolve_name(const std::string& name) = 0;
  virtual LookupResult resolve_address(const std::string& dotted) = 0;

 protected:
  enum class Kind { kName, kAddress };
  struct Pending {
    Kind kind;
    std::string query;
    Hwnd hwnd;
    unsigned msg;
    bool done = false;
    bool cancelled = false;
    LookupResult result;
  };

  // How a started lookup is carried out: the base runs `resolve_*` at once
  // and posts; SystemNameService hands it to a worker thread;
  // TableNameService may hold it.
  virtual void dispatch(LookupId id);
  // Runs the blocking lookup for `id` and completes it.
  void run_lookup(LookupId id);
  // Stores the result and posts the message unless cancelled.
  void complete(LookupId id, LookupResult result);

  mutable std::mutex mu_;
  std::map<LookupId, Pending> pending_;

 private:
  LookupId start(Kind kind, const std::string& query, Hwnd hwnd, unsigned msg);
};

class SystemNameService : public NameService {
 public:
  // At most this many lookups run at the same time; more wait their turn.
  static constexpr std::size_t kMaxWorkers = 24;

  SystemNameService();
  // Waits for the lookups that are running (queued ones are dropped).
  ~SystemNameService() override;

  LookupResult resolve_name(const std::string& name) override;
  LookupResult resolve_address(const std::string& dotted) override;

  // Most lookups seen running at the same moment (for tests).
  std::size_t peak_concurrency() const;

 protected:
  void dispatch(LookupId id) override;

 private:
  void worker();

  std::condition_variable cv_;
  std::deque<LookupId> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  std::size_t peak_ = 0;
  bool stopping_ = false;
};

class TableNameService : public NameService {
 public:
  // Adds one host: its address (dotted) and names. Forward lookups match
  // any of the names, ignoring case; a reverse lookup of the address gives
  // the first name. False for a bad address or an empty name list.
  [[nodiscard]] bool add(const std::string& address, const std::vector<std::string>& names);
  // Makes lookups of this name or address fail with `error`.
  void add_failure(const std::string& name_or_address, int error);
  // Reads hosts-file text: one host per line, "ADDRESS NAME [ALIASES...]",
  // separated by spaces or tabs; "#" starts a comment; blank lines are
  // skipped. On a bad line nothing is added and `error` names the line.
  [[nodiscard]] bool load_hosts(const std::string& text, std::string& error);
  [[nodiscard]] bool load_hosts_file(const std::string& path, std::string& error);
  void clear();

  // Held mode (tests): completions wait until released, in any order.
  void set_held(bool held);
  std::vector<LookupId> held() const;
  [[nodiscard]] bool release(LookupId id);
  void release_all();

  LookupResult resolve_name(const std::string& name) override;
  LookupResult resolve_address(const std::string& dotted) override;

 protected:
  void dispatch(LookupId id) override;

 private:
  // Moves the hosts a file's lines gave into the table.
  void take_hosts(HostsReader& reader);

  struct Host {
    std::uint32_t address;
    std::vector<std::string> names;
  };
  mutable std::mutex table_mu_;
  std::vector<Host> hosts_;
  std::map<std::string, int> failures_;  // lower-cased key
  bool held_mode_ = false;
  std::vector<LookupId> held_;
};

// The process-wide system name service (created on first use).
std::shared_ptr<NameService> system_name_service();

}  // namespace plat
