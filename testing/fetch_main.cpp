// wsfetch: fetches one URL through the platform's HTTP client and prints
// the status line, the headers and the body, as a quick check of a server
// (the fixture web server in the demo, for instance).

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/http.h"
#include "platform/url.h"

namespace {

// Help text goes to stdout with exit status 0 for --help, and to stderr with exit status 2 for bad
// usage.
void usage(FILE* to) {
  std::fprintf(to,
               "usage: wsfetch [--head] [--no-redirect] [--agent NAME] URL\n"
               "Fetches URL (http:// or https://) and prints the status line, the\n"
               "headers, an empty line and the body. https:// certificates are checked\n"
               "against the system's trust store (SSL_CERT_FILE / SSL_CERT_DIR when set).\n"
               "  --head         send HEAD instead of GET (no body)\n"
               "  --no-redirect  print a 3xx answer instead of following it\n"
               "  --agent NAME   User-Agent to send (default \"wsfetch\")\n"
               "Exit status: 0 for a 2xx or 3xx answer, 1 for other answers,\n"
               "2 for a transport error or bad usage.\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool head = false;
  plat::http::RequestFlags flags;
  std::string agent = "wsfetch";
  std::string url;
  // Arguments are read left to right, and the first bad one ends the program. For example,
  // "--agent" as the last argument fails the agent test, and its leading '-' also rules it out as
  // a URL.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    if (a == "--head") {
      head = true;
    } else if (a == "--no-redirect") {
      flags.follow_redirects = false;
    } else if (a == "--agent" && i + 1 < argc) {
      agent = argv[++i];
    } else if (url.empty() && !a.empty() && a[0] != '-') {
      url = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (url.empty()) {
    usage(stderr);
    return 2;
  }
  plat::ParsedUrl u;
  if (!plat::parse_url(url, u) || (u.service != plat::kServiceHttp && u.service != plat::kServiceHttps)) {
    std::fprintf(stderr, "wsfetch: not an http:// or https:// URL: %s\n", url.c_str());
    return 2;
  }

  plat::http::Session session(agent);
  // The scheme alone picks TLS or plain transport; the port comes from the parsed URL.
  const auto transport = u.service == plat::kServiceHttps ? plat::http::Transport::kTls : plat::http::Transport::kPlain;
  plat::http::Connection conn = session.connect(u.server, u.port, u.user, u.password, transport);
  plat::http::Request req = conn.open_request(head ? "HEAD" : "GET", u.object, "", flags);
  // A failed send means no answer was read, so it counts as a transport error.
  if (!req.send()) {
    std::fprintf(stderr, "wsfetch: %s\n", req.error().message.c_str());
    return 2;
  }
  std::string head_text = req.raw_headers();
  std::fwrite(head_text.data(), 1, head_text.size(), stdout);
  char buf[4096];
  long n;
  while ((n = req.read(buf, sizeof buf)) > 0) std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
  // Flushing first keeps the body output ahead of any error text written to stderr.
  std::fflush(stdout);
  // A failed read still exits with status 2, even though the headers and part of the body were
  // already printed.
  if (n < 0) {
    std::fprintf(stderr, "\nwsfetch: %s\n", req.error().message.c_str());
    return 2;
  }
  int status = req.status_code();
  // For example, a 301 seen with --no-redirect gives exit status 0, and a 404 gives 1.
  return status >= 200 && status < 400 ? 0 : 1;
}
