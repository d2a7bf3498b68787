// The fixture server's TLS ports: the same script over TLS, "$BASE" naming
// the port the request came on, several ports with their own modes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/http.h"
#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

using namespace std::chrono_literals;
namespace http = plat::http;
using fixture::Response;

std::string fetch(std::uint16_t port, http::Transport transport, const std::string& object, int* code = nullptr) {
  http::Session session("fixture-tls");
  http::Timeouts t;
  t.connect = 500ms;
  t.receive = 2s;
  session.set_timeouts(t);
  http::Request req = session.connect("127.0.0.1", port, "", "", transport).open_request("GET", object);
  std::string body;
  bool ok = req.send() && req.read_all(body);
  if (code) *code = req.error().code;
  return ok ? body : "error: " + req.error().message;
}

TEST(FixtureTls, TheScriptIsServedOverTlsAndBaseNamesThePortOfTheRequest) {
  const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
  ASSERT_TRUE(ca.ok()) << ca.error();
  // trust() points SSL_CERT_FILE at the authority's CA file so the client accepts the fixture's
  // certificates; it has to run before any fetch.
  ca.trust();
  fixture::FixtureServer web;
  std::string error;
  // An empty folder is enough because this script names no files.
  ASSERT_TRUE(fixture::load_script("path /links\nexpand\nbody <a href=\"$BASE/next\">next</a>\n", "", web, error))
      << error;
  const std::uint16_t tls_port = web.listen_tls();
  // listen_tls returns 0 on failure and leaves the reason in error().
  ASSERT_NE(tls_port, 0) << web.error();
  EXPECT_EQ(web.tls_port(), tls_port);
  EXPECT_EQ(web.tls_base_url(), "https://127.0.0.1:" + std::to_string(tls_port));

  // The same rule expands $BASE to the plain or the https base URL, depending on the port the
  // request arrived on.
  EXPECT_EQ(fetch(web.port(), http::Transport::kPlain, "/links"), "<a href=\"" + web.base_url() + "/next\">next</a>\n");
  EXPECT_EQ(fetch(tls_port, http::Transport::kTls, "/links"), "<a href=\"" + web.tls_base_url() + "/next\">next</a>\n");
  ASSERT_EQ(web.request_count(), 2u);
  // secure records which kind of port each request came in on.
  EXPECT_FALSE(web.requests()[0].secure);
  EXPECT_TRUE(web.requests()[1].secure);
  EXPECT_EQ(web.requests()[1].target, "/links");
}

TEST(FixtureTls, EachTlsPortKeepsItsOwnMode) {
  fixture::TestAuthority::instance().trust();
  fixture::FixtureServer web;
  web.set_default(Response::text("fine"));
  // The first TLS port opened is what tls_port() reports; the kExpired port presents a certificate
  // that the client rejects with the date-invalid code.
  const std::uint16_t good = web.listen_tls(fixture::TlsMode::kGood);
  const std::uint16_t expired = web.listen_tls(fixture::TlsMode::kExpired);
  ASSERT_NE(good, 0);
  ASSERT_NE(expired, 0);
  EXPECT_EQ(web.tls_port(), good);
  int code = 0;
  EXPECT_EQ(fetch(expired, http::Transport::kTls, "/", &code), "error: certificate has expired");
  EXPECT_EQ(code, http::kErrorSecureCertDateInvalid);
  EXPECT_EQ(fetch(good, http::Transport::kTls, "/"), "fine");
  EXPECT_EQ(fetch(web.port(), http::Transport::kPlain, "/"), "fine");
  // Three connections counted, including the one whose handshake the client refused.
  EXPECT_EQ(web.connections_accepted(), 3u);
}

TEST(FixtureTls, TheCaFileHoldsTheAuthoritysCertificate) {
  const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
  ASSERT_TRUE(ca.ok());
  // rfind(..., 0) == 0 means the PEM text starts with the certificate header.
  EXPECT_EQ(ca.ca_pem().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  for (fixture::TlsCert c : {fixture::TlsCert::kGood, fixture::TlsCert::kExpired, fixture::TlsCert::kWrongName,
                             fixture::TlsCert::kSelfSigned}) {
    EXPECT_NE(ca.server_context(c), nullptr);
  }
}

}  // namespace
