// A certificate authority for tests, made in memory.
//
// The first use in a process makes a CA key and certificate and four
// server certificates, all for 127.0.0.1 (IP) and "localhost" (DNS) unless
// said otherwise: a good one signed by the CA, an expired one signed by the
// CA, one signed by the CA for another name only ("wrong.invalid"), and a
// self-signed one. The CA certificate is written as PEM to a temporary
// file, removed when the process ends; pointing SSL_CERT_FILE at it (trust()
// does so) makes the platform's TLS client trust exactly this CA.
//
//   const fixture::TestAuthority& ca = fixture::TestAuthority::instance();
//   ca.trust();                                   // before the first connection
//   SSL_CTX* server_side = ca.server_context(fixture::TlsCert::kExpired);
//
// Everything is made once and never changes, so the authority may be used
// from any thread.
#pragma once

#include <openssl/types.h>

#include <string>

namespace fixture {

enum class TlsCert { kGood, kExpired, kWrongName, kSelfSigned };

class TestAuthority {
 public:
  // The process's authority, made on first use. A failure to make it
  // (no OpenSSL algorithms, no temporary file) leaves ok() false.
  static const TestAuthority& instance();

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // The CA certificate as PEM, and the file that holds it.
  const std::string& ca_pem() const { return ca_pem_; }
  const std::string& ca_file() const { return ca_file_; }
  // Writes the CA certificate to `path` (for fixtureweb); false on failure.
  bool write_ca(const std::string& path) const;
  // Sets SSL_CERT_FILE to ca_file() for this process (call it before any
  // thread starts, as setenv is not thread-safe).
  void trust() const;
  // A TLS 1.2/1.3 server context presenting `cert`; null when !ok().
  SSL_CTX* server_context(TlsCert cert) const;

  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

 private:
  TestAuthority();
  ~TestAuthority();
  bool make();

  bool ok_ = false;
  std::string error_;
  std::string ca_pem_;
  std::string ca_file_;
  SSL_CTX* contexts_[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace fixture
