// Requests per second of the blocking HTTP client against the fixture
// server on loopback: 2,000 small pages over one session, each with a
// fresh connection or over one kept connection, plain and over TLS.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/http.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

namespace http = plat::http;

// The pages of a small manual: a kilobyte of HTML each.
constexpr int kPages = 2000;
constexpr std::size_t kPageBytes = 1024;

void BM_SmallPages(benchmark::State& state, http::Transport transport, http::ConnectionUse use) {
  fixture::TestAuthority::instance().trust();
  fixture::FixtureServer web;
  fixture::Response page = fixture::Response::text(std::string(kPageBytes, 'p'));
  page.status = "HTTP/1.1 200 OK";
  page.keep_alive = true;
  web.set_default(page);
  const std::uint16_t port = transport == http::Transport::kTls ? web.listen_tls() : web.port();
  http::Session session("bench");
  http::RequestFlags flags;
  flags.connection = use;
  http::Connection conn = session.connect("127.0.0.1", port, "", "", transport);
  int i = 0;
  std::string body;
  for (auto _ : state) {
    http::Request req = conn.open_request("GET", "/page" + std::to_string(i++ % kPages) + ".html", "", flags);
    body.clear();
    if (!req.send() || !req.read_all(body) || body.size() != kPageBytes) {
      state.SkipWithError(("request failed: " + req.error().message).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["connections"] = static_cast<double>(web.connections_accepted());
}

BENCHMARK_CAPTURE(BM_SmallPages, http_fresh, http::Transport::kPlain, http::ConnectionUse::kClose)
    ->Iterations(kPages)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SmallPages, http_keepalive, http::Transport::kPlain, http::ConnectionUse::kKeepAlive)
    ->Iterations(kPages)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SmallPages, https_keepalive, http::Transport::kTls, http::ConnectionUse::kKeepAlive)
    ->Iterations(kPages)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SmallPages, https_fresh, http::Transport::kTls, http::ConnectionUse::kClose)
    ->Iterations(kPages)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
