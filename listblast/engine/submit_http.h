// One submission request on the wire: connect, send, read the answer's
// head, close. The body of the answer is never read.
//
// The workers need two things of their HTTP exchange that a general client
// does not give them: the receive time-out bounds the whole head (a server
// that trickles its head a byte at a time is cut off after the time-out,
// not after 64 KB of head), and the socket can be shut down from another
// thread (the supervisor's, when a worker outlives the reaping wait), so
// that a blocked worker ends at once. Errors use the internet library's
// codes and messages (platform/http.h), as the status texts expect.
//
//   SocketCancel cancel;                    // shared with the supervisor
//   HeadResult r = SendForHead(req, "17", timeouts, names, cancel);
//   if (!r.ok) ...r.error.message...        // transport error
//   else ...r.status...
//   cancel.Cancel();                        // any thread: the exchange ends
#pragma once

#include <mutex>
#include <string>

#include "listblast/engine/expand.h"
#include "platform/http.h"
#include "platform/names.h"

namespace listblast {

// The socket of the exchange in progress, as another thread sees it.
class SocketCancel {
 public:
  // Shuts the current socket down (both ways) and makes every later
  // exchange fail at once with "The operation was canceled".
  void Cancel();
  bool cancelled() const;

  // The exchange's side: false (the socket is closed here) when cancelled.
  [[nodiscard]] bool Attach(int fd);
  // Forgets and closes the socket.
  void Close();

 private:
  mutable std::mutex mu_;
  int fd_ = -1;
  bool cancelled_ = false;
};

struct HeadResult {
  bool ok = false;  // a head arrived (whatever its status)
  int status = 0;
  plat::http::Error error;  // when !ok
};

// Sends `req` (its verb, object, referer, headers and body) to its host and
// port with `agent` as the User-Agent and reads the answer's head. Names go
// through `names` (the system's when null). Connect, send and receive are
// each bounded by their time-out; the receive time-out is for the whole
// head. Never throws; a failure is in the result.
HeadResult SendForHead(const SubmitRequest& req, const std::string& agent, const plat::http::Timeouts& timeouts,
                       plat::NameService* names, SocketCancel& cancel);

// The request's bytes as they go out: request line, headers, empty line,
// body. Empty when the request cannot be sent (CR or LF where a line would
// split, header text that is not "Name: value" lines).
std::string ComposeRequest(const SubmitRequest& req, const std::string& agent);

}  // namespace listblast
