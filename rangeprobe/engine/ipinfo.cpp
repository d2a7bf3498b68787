#include "rangeprobe/engine/ipinfo.h"

#include <array>

#include "platform/socket.h"
#include "rangeprobe/engine/address.h"

namespace rangeprobe {
namespace {

constexpr unsigned kMsgLookupDone = plat::WM_USER + 1;   // wParam: lookup id
constexpr unsigned kMsgLocalAnswer = plat::WM_USER + 2;  // wParam: local token
constexpr unsigned kTimeoutTimer = 1;

// Answers that mean "this name or address has no entry": a normal end.
// "Try again" is not one of them: a name server that does not answer
// must not look like a range without names.
bool NoSuchName(int error) { return error == plat::WSAHOST_NOT_FOUND || error == plat::WSANO_DATA; }

// Dotted text of four digit runs with a part above 255: no address at all,
// so no name either.
bool OutOfRangeAddress(const std::string& text) {
  std::array<std::string, 4> parts;
  if (!SplitDotted(text, parts)) return false;
  bool above = false;
  for (const std::string& p : parts) {
    if (p.empty() || p.size() > 4) return false;
    for (char c : p) {
      if (c < '0' || c > '9') return false;
    }
    if (std::stoi(p) > 255) above = true;
  }
  return above;
}

}  // namespace

TipwIPInfo::TipwIPInfo(std::shared_ptr<plat::NameService> names) : names_(std::move(names)) {
  hwnd_ = plat::create_window(
      [this](plat::Hwnd, unsigned msg, plat::WParam wp, plat::LParam lp) { return Proc(msg, wp, lp); });
}

TipwIPInfo::~TipwIPInfo() {
  Drop();
  plat::destroy_window(hwnd_);
}

std::string TipwIPInfo::ErrorText(int code) {
  switch (code) {
    case 0: return "OK";
    case plat::WSAHOST_NOT_FOUND: return "Host not found";
    case plat::WSATRY_AGAIN: return "Non-authoritative host not found";
    case plat::WSANO_RECOVERY: return "Non-recoverable name service error";
    case plat::WSANO_DATA: return "No data record of the requested type";
    case plat::WSAEINVAL: return "Invalid argument";
    case plat::WSAENOBUFS: return "No buffer space available";
    case plat::WSAETIMEDOUT: return "Timed out";
    default: return "Error " + std::to_string(code);
  }
}

void TipwIPInfo::WinsockLoaded(bool on) {
  if (!on) Drop();
  loaded_ = on;
}

void TipwIPInfo::HostAddress(const std::string& dotted) {
  address_ = dotted;
  name_.clear();
  Start(Kind::kReverse, dotted);
}

void TipwIPInfo::HostName(const std::string& name) {
  name_ = name;
  address_.clear();
  Start(Kind::kForward, name);
}

void TipwIPInfo::Drop() {
  if (lookup_ != 0) names_->cancel(lookup_);
  lookup_ = 0;
  ++local_token_;
  if (busy_) plat::kill_timer(hwnd_, kTimeoutTimer);
  busy_ = false;
}

void TipwIPInfo::Start(Kind kind, const std::string& query) {
  Drop();
  loaded_ = true;
  busy_ = true;
  kind_ = kind;
  ++request_id_;
  if (kind == Kind::kReverse && OutOfRangeAddress(query)) {
    // Posted, so the answer comes after this call returns, like any other.
    (void)plat::post_message(hwnd_, kMsgLocalAnswer, local_token_, 0);  // our own window
  } else if (kind == Kind::kReverse) {
    lookup_ = names_->lookup_address(query, hwnd_, kMsgLookupDone);
  } else {
    lookup_ = names_->lookup_name(query, hwnd_, kMsgLookupDone);
  }
  if (timeout_ms_ > 0) (void)plat::set_timer(hwnd_, kTimeoutTimer, static_cast<unsigned>(timeout_ms_));  // own window
}

plat::LParam TipwIPInfo::Proc(unsigned msg, plat::WParam wp, plat::LParam) {
  if (msg == kMsgLookupDone) {
    plat::LookupResult result;
    // A dropped lookup's message may still be queued: only the current one counts.
    if (!busy_ || wp != lookup_ || !names_->take_result(lookup_, result)) return 0;
    lookup_ = 0;
    Finished(result);
    return 1;
  }
  if (msg == kMsgLocalAnswer) {
    if (!busy_ || lookup_ != 0 || wp != local_token_) return 0;
    plat::LookupResult none;
    none.error = plat::WSAHOST_NOT_FOUND;
    Finished(none);
    return 1;
  }
  if (msg == plat::WM_TIMER && wp == kTimeoutTimer) {
    if (busy_) Fail(plat::WSAETIMEDOUT);
    return 1;
  }
  return 0;
}

void TipwIPInfo::Finished(const plat::LookupResult& result) {
  if (!result.ok() && !NoSuchName(result.error)) {
    Fail(result.error);
    return;
  }
  plat::kill_timer(hwnd_, kTimeoutTimer);
  busy_ = false;
  if (kind_ == Kind::kReverse) {
    name_ = result.ok() ? result.name : std::string();
  } else {
    std::string first = result.ok() ? result.first_address() : std::string();
    address_ = first.empty() ? "0.0.0.0" : first;
  }
  RequestCompleteArgs args{request_id_, result.error, ErrorText(result.error)};
  if (OnRequestComplete) OnRequestComplete(*this, args);
}

void TipwIPInfo::Fail(int code) {
  Drop();
  ErrorArgs args{code, ErrorText(code)};
  if (OnError) OnError(*this, args);
}

}  // namespace rangeprobe
