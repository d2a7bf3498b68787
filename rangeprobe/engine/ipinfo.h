// TipwIPInfo: the name-lookup component the scanner's slots are made of.
//
// Each component does one lookup at a time through a platform name service
// and reports on the thread that created it, by events:
//
//   ipw.WinsockLoaded(true);
//   ipw.HostAddress("10.0.0.7");    // starts the reverse lookup
//   ... OnRequestComplete: ipw.HostAddress() is "10.0.0.7", ipw.HostName()
//       the name found or "" when the address has none
//   ipw.HostName("www.example.com"); // starts a forward lookup
//   ... OnRequestComplete: ipw.HostAddress() is the first address found,
//       or "0.0.0.0" when there is none
//
// Answers the name service gives for "no such name" (host not found, no
// data, try again) complete normally with an empty result; any other
// failure (a bad request, a resolver that fails, a lookup that takes longer
// than Timeout) fires OnError instead, and OnRequestComplete does not come.
// Starting a lookup while one is out drops the old one: only the newest
// request ever reports. An address with a part above 255 cannot have a name
// and is answered "no name" without asking the service (a scan's first
// batch may hold fourth parts up to 263).
//
// The component owns a hidden window that receives the service's completion
// messages and its time-out timer; its events run from that window's
// procedure, on the creating thread's event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/loop.h"
#include "platform/names.h"

namespace rangeprobe {

// A lookup that has not been answered after this long fails with 10060.
inline constexpr int kDefaultLookupTimeoutMs = 60000;

class TipwIPInfo {
 public:
  struct RequestCompleteArgs {
    int RequestId = 0;
    int StatusCode = 0;  // 0, or the name service's "no such name" code
    std::string Description;
  };
  struct ErrorArgs {
    int ErrorCode = 0;
    std::string Description;
  };
  using RequestCompleteHandler = std::function<void(TipwIPInfo&, const RequestCompleteArgs&)>;
  using ErrorHandler = std::function<void(TipwIPInfo&, const ErrorArgs&)>;

  explicit TipwIPInfo(std::shared_ptr<plat::NameService> names);
  ~TipwIPInfo();
  TipwIPInfo(const TipwIPInfo&) = delete;
  TipwIPInfo& operator=(const TipwIPInfo&) = delete;

  bool WinsockLoaded() const { return loaded_; }
  // False drops a lookup still out (it reports nothing).
  void WinsockLoaded(bool on);

  const std::string& HostAddress() const { return address_; }
  void HostAddress(const std::string& dotted);  // starts a reverse lookup
  const std::string& HostName() const { return name_; }
  void HostName(const std::string& name);  // starts a forward lookup

  int Timeout() const { return timeout_ms_; }
  void Timeout(int ms) { timeout_ms_ = ms < 0 ? 0 : ms; }  // 0: no limit

  // A lookup is out and has not reported yet.
  bool Busy() const { return busy_; }

  RequestCompleteHandler OnRequestComplete;
  ErrorHandler OnError;

  // Readable text of a name-service or socket error number.
  static std::string ErrorText(int code);

 private:
  enum class Kind { kReverse, kForward };

  void Start(Kind kind, const std::string& query);
  void Drop();
  plat::LParam Proc(unsigned msg, plat::WParam wp, plat::LParam lp);
  void Finished(const plat::LookupResult& result);
  void Fail(int code);

  std::shared_ptr<plat::NameService> names_;
  plat::Hwnd hwnd_ = 0;
  bool loaded_ = false;
  bool busy_ = false;
  Kind kind_ = Kind::kReverse;
  plat::LookupId lookup_ = 0;  // 0 while answered locally
  unsigned local_token_ = 0;   // tells a local answer from a dropped one
  int request_id_ = 0;
  int timeout_ms_ = kDefaultLookupTimeoutMs;
  std::string address_;
  std::string name_;
};

}  // namespace rangeprobe
