// The test CA: EC P-256 keys (quick to make), X.509 v3 certificates signed
// with SHA-256, server contexts built once.
#include "testing/tls_authority.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace fixture {
namespace {

// X509_gmtime_adj takes offsets in seconds from now, so all the validity bounds below are in
// seconds.
constexpr long kDay = 24L * 60 * 60;
// Good certificates are valid from a day ago for a year; the expired one
// ended a day ago, so clock skew between test machines never matters.
constexpr long kValidBefore = -kDay;
constexpr long kValidFor = 365 * kDay;
// The expired certificate was valid from 30 days ago until one day ago.
constexpr long kExpiredStart = -30 * kDay;
constexpr long kExpiredEnd = -kDay;
// A subjectAltName value in OpenSSL's config syntax; the IP entry lets a certificate match a
// connection to 127.0.0.1.
constexpr const char* kServerNames = "IP:127.0.0.1,DNS:localhost";
constexpr const char* kWrongNames = "DNS:wrong.invalid";

// Deleters so that keys and certificates are freed on every early return in make().
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// With no config database only literal values work; passing the issuer lets "keyid:always" copy
// the issuer's subject key identifier. Returns false if the value cannot be parsed or added.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

struct CertSpec {
  std::string common_name;
  const char* alt_names;  // null: none (the CA)
  long not_before, not_after;
  bool ca;
  long serial;
};

// A certificate for `key`, signed by `issuer_key` (and named after
// `issuer`; null: self-signed). Null on failure.
Cert make_cert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509* c = cert.get();
  // The version field counts from zero, so 2 means X.509 v3, which extensions need.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), spec.serial);
  X509_gmtime_adj(X509_getm_notBefore(c), spec.not_before);
  X509_gmtime_adj(X509_getm_notAfter(c), spec.not_after);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ws test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.common_name.c_str()),
                             -1, -1, 0);
  // A self-signed certificate is its own signer: the issuer name equals the subject and the
  // identifiers come from itself.
  X509* signer = issuer ? issuer : c;
  X509_set_issuer_name(c, X509_get_subject_name(signer));
  bool ok = add_extension(c, signer, NID_subject_key_identifier, "hash");
  // Only issued certificates get an authority key identifier; it links each one to the CA's
  // subject key identifier, which every certificate made here carries.
  if (issuer) ok = ok && add_extension(c, signer, NID_authority_key_identifier, "keyid:always");
  if (spec.ca) {
    ok = ok && add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && add_extension(c, signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && add_extension(c, signer, NID_ext_key_usage, "serverAuth");
    if (spec.alt_names) ok = ok && add_extension(c, signer, NID_subject_alt_name, spec.alt_names);
  }
  // Any failed extension or signature returns null, and the Cert frees the half-built certificate.
  if (!ok || X509_sign(c, issuer_key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return "";
  std::string out;
  if (PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    // Memory BIO data is not NUL-terminated, so the copy uses the returned length.
    long n = BIO_get_mem_data(bio, &data);
    if (n > 0) out.assign(data, static_cast<std::size_t>(n));
  }
  BIO_free(bio);
  return out;
}

SSL_CTX* server_context_for(X509* cert, EVP_PKEY* key) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  // TLS 1.2 is the lowest version accepted; the two modes let SSL_write report a partial write and
  // be retried with a buffer that has moved.
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // check_private_key fails when the key does not match the certificate, and the context is then
  // freed.
  if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Writes `text` to a new temporary file; its name, or "" on failure.
std::string write_temp(const std::string& text) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/ws-test-ca-XXXXXX";
  // mkstemp replaces the XXXXXX with a unique name and creates the file itself, so two test
  // processes never share a CA file.
  int fd = ::mkstemp(path.data());
  if (fd < 0) return "";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return "";
  }
  return path;
}

}  // namespace

// A function-local static is built once, on the first call, even with concurrent callers; its
// destructor at exit unlinks the CA file and frees the contexts.
const TestAuthority& TestAuthority::instance() {
  static TestAuthority authority;
  return authority;
}

TestAuthority::TestAuthority() { ok_ = make(); }

TestAuthority::~TestAuthority() {
  if (!ca_file_.empty()) ::unlink(ca_file_.c_str());
  for (SSL_CTX* ctx : contexts_) SSL_CTX_free(ctx);
}

bool TestAuthority::make() {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  Key own_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key || !own_key) {
    error_ = "cannot make EC keys";
    return false;
  }
  // Serial 1, valid for a year from a day ago, and signed with its own key.
  Cert ca = make_cert({"ws test CA", nullptr, kValidBefore, kValidFor, true, 1}, ca_key.get(), nullptr, ca_key.get());
  if (!ca) {
    error_ = "cannot make the CA certificate";
    return false;
  }
  // server_context indexes contexts_ by the TlsCert value, so the order of this array decides
  // which certificate each value selects.
  Cert certs[4] = {
      make_cert({"127.0.0.1", kServerNames, kValidBefore, kValidFor, false, 2}, server_key.get(), ca.get(),
                ca_key.get()),
      make_cert({"127.0.0.1", kServerNames, kExpiredStart, kExpiredEnd, false, 3}, server_key.get(), ca.get(),
                ca_key.get()),
      make_cert({"wrong.invalid", kWrongNames, kValidBefore, kValidFor, false, 4}, server_key.get(), ca.get(),
                ca_key.get()),
      make_cert({"127.0.0.1", kServerNames, kValidBefore, kValidFor, false, 5}, own_key.get(), nullptr, own_key.get()),
  };
  // The three certificates issued by the CA share one server key; the self-signed one uses its
  // own.
  EVP_PKEY* keys[4] = {server_key.get(), server_key.get(), server_key.get(), own_key.get()};
  for (int i = 0; i < 4; ++i) {
    // A certificate that failed to build leaves a null context, reported with its index.
    contexts_[i] = certs[i] ? server_context_for(certs[i].get(), keys[i]) : nullptr;
    if (!contexts_[i]) {
      error_ = "cannot make server certificate " + std::to_string(i);
      return false;
    }
  }
  ca_pem_ = pem_of(ca.get());
  // The PEM text backs ca_pem() and write_ca(); the file is what trust() points at.
  ca_file_ = ca_pem_.empty() ? "" : write_temp(ca_pem_);
  if (ca_file_.empty()) {
    error_ = "cannot write the CA certificate to a temporary file";
    return false;
  }
  return true;
}

bool TestAuthority::write_ca(const std::string& path) const {
  if (!ok_) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << ca_pem_;
  out.close();
  // After close() the stream's state reflects failures in opening, writing and closing.
  return static_cast<bool>(out);
}

void TestAuthority::trust() const {
  // Overwrites the variable for the whole process; it affects only the OpenSSL verify setups that
  // read their default paths afterwards.
  if (ok_) ::setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
}

SSL_CTX* TestAuthority::server_context(TlsCert cert) const {
  if (!ok_) return nullptr;
  // A failed authority returns null for every certificate instead of indexing contexts that were
  // never filled.
  return contexts_[static_cast<int>(cert)];
}

}  // namespace fixture
