// fixtureweb: serves a folder (and scripted answers) on a loopback address
// until SIGTERM or SIGINT. The demo starts it; a developer can point a
// program at it by hand.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/fixture_server.h"
#include "testing/tls_authority.h"

namespace {

// Printed to stdout by --help; on a bad argument usage_error prints only a pointer to --help, not
// this text.
const char kUsage[] =
    "usage: fixtureweb --root DIR [--bind ADDRESS] [--port N] [--script FILE]\n"
    "                  [--port-file FILE] [--tls MODE] [--tls-port-file FILE]\n"
    "                  [--ca-file FILE]\n"
    "\n"
    "Serves the files under DIR over HTTP on a loopback address until it gets\n"
    "SIGTERM or SIGINT. Paths with a \"..\" segment are refused (403), missing\n"
    "files give 404; GET, HEAD and POST are answered alike. Every answer closes\n"
    "the connection (HTTP/1.0) unless the script says keep-alive.\n"
    "\n"
    "  --root DIR        folder to serve (required)\n"
    "  --bind ADDRESS    numeric IPv4 address to listen on, 127.x.y.z\n"
    "                    (default 127.0.0.1); names are never resolved\n"
    "  --port N          port to listen on (default 0: the system picks one)\n"
    "  --script FILE     per-path answers (status, headers, body, delays,\n"
    "                    stalls, early close, raw bytes) in the line format\n"
    "                    of testing/web/README.md; relative file names in it\n"
    "                    are taken from the script's folder\n"
    "  --port-file FILE  write the port number (and a newline) to FILE once\n"
    "                    the server listens\n"
    "  --tls MODE        also serve the same pages over TLS on a second port\n"
    "                    the system picks; MODE is the certificate from the\n"
    "                    test authority made at start: good (127.0.0.1 and\n"
    "                    localhost), expired, wrong-name, self-signed; or\n"
    "                    stall (accept, never answer the handshake) or plain\n"
    "                    (answer in plain HTTP)\n"
    "  --tls-port-file FILE  write the TLS port (and a newline) to FILE\n"
    "  --ca-file FILE    write the test authority's certificate (PEM) to FILE,\n"
    "                    for SSL_CERT_FILE of the programs under test\n"
    "  --help            show this text\n"
    "\n"
    "Once listening it prints \"fixtureweb: serving DIR at http://ADDRESS:PORT\"\n"
    "(and the same line with https://ADDRESS:PORT for --tls).\n"
    "Exit status: 0 after a signal, 2 for bad arguments, 1 when it cannot\n"
    "listen or read the script.\n";

// Prints the refusal and the hint on stderr and returns 2, the exit status for bad arguments, so
// parse_args and main can return its result directly.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "fixtureweb: %s\n%s", what.c_str(), "Try 'fixtureweb --help'.\n");
  return 2;
}

// An empty file option means that file is neither read nor written; port 0 lets the system pick.
struct Args {
  std::string root, bind = "127.0.0.1", script, port_file;
  long port = 0;
  std::string tls_mode, tls_port_file, ca_file;  // tls_mode "": no TLS port
};

// "--tls MODE" to its mode; false for an unknown word.
bool parse_tls_mode(const std::string& word, fixture::TlsMode& mode) {
  // The match is exact and case-sensitive, so "Good" or "self_signed" is refused.
  static const struct {
    const char* word;
    fixture::TlsMode mode;
  } kModes[] = {
      {"good", fixture::TlsMode::kGood},
      {"expired", fixture::TlsMode::kExpired},
      {"wrong-name", fixture::TlsMode::kWrongName},
      {"self-signed", fixture::TlsMode::kSelfSigned},
      {"stall", fixture::TlsMode::kStallHandshake},
      {"plain", fixture::TlsMode::kPlainText},
  };
  for (const auto& m : kModes) {
    if (word == m.word) {
      mode = m.mode;
      return true;
    }
  }
  return false;
}

// "--port N": 0..65535; false (and `port` unchanged) otherwise.
bool parse_port(const std::string& v, long& port) {
  char* end = nullptr;
  // Base 10: "8080" gives 8080, "80x" stops at 'x' and is refused, "-1" and "65536" fail the range
  // test; the empty check is needed because strtol on "" returns 0 with end already at the
  // terminator.
  long p = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || p < 0 || p > 65535) return false;
  port = p;
  return true;
}

// The TLS options: 0 when `arg` is none of them, -1 when taken, else the
// exit status of its refusal. `value` reads the option's value.
template <class Value>
int parse_tls_arg(const std::string& arg, Value& value, Args& a) {
  // The word stays in a.tls_mode and is parsed here only to refuse an unknown word early; main
  // parses it again when it opens the port.
  if (arg == "--tls") {
    fixture::TlsMode mode;
    if (!value(a.tls_mode) || !parse_tls_mode(a.tls_mode, mode)) {
      return usage_error("--tls needs good, expired, wrong-name, self-signed, stall or plain");
    }
  } else if (arg == "--tls-port-file") {
    if (!value(a.tls_port_file)) return usage_error("--tls-port-file needs a file");
  } else if (arg == "--ca-file") {
    if (!value(a.ca_file)) return usage_error("--ca-file needs a file");
  } else {
    // 0 lets parse_args try its remaining options, such as --port, before rejecting the argument.
    return 0;
  }
  return -1;
}

// Reads the command line into `a`. -1 when the server should start, else
// the exit status (the help or the refusal printed).
int parse_args(int argc, char** argv, Args& a) {
  // Options may come in any order, and a repeated option overwrites the earlier value; --help
  // returns 0 as soon as it is reached, before later arguments are checked.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // value consumes the next argv entry by advancing i, so the loop skips it; at the last
    // argument it returns false and the option is refused as missing its value.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--root") {
      if (!value(a.root)) return usage_error("--root needs a folder");
    } else if (arg == "--bind") {
      if (!value(a.bind)) return usage_error("--bind needs an address");
    } else if (arg == "--script") {
      if (!value(a.script)) return usage_error("--script needs a file");
    } else if (arg == "--port-file") {
      if (!value(a.port_file)) return usage_error("--port-file needs a file");
    } else if (int status = parse_tls_arg(arg, value, a); status != 0) {
      if (status > 0) return status;
    } else if (arg == "--port") {
      if (!value(v)) return usage_error("--port needs a number");
      if (!parse_port(v, a.port)) return usage_error("--port needs a number from 0 to 65535, not \"" + v + "\"");
    } else {
      return usage_error("unknown argument \"" + arg + "\"");
    }
  }
  return -1;
}

// Loads the script file into the server; false with the reason printed.
bool load_script_file(const std::string& script, fixture::FixtureServer& server) {
  // Binary mode hands the script's bytes to load_script unchanged.
  std::ifstream f(script, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "fixtureweb: cannot read script %s\n", script.c_str());
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  // Relative names are taken from the script's folder: "web/s.txt" gives "web", "/s.txt" gives "/"
  // (a slash at 0 keeps the root rather than an empty string), and "s.txt" gives ".".
  std::string folder = ".";
  std::size_t slash = script.rfind('/');
  if (slash != std::string::npos) folder = script.substr(0, slash == 0 ? 1 : slash);
  std::string error;
  if (!fixture::load_script(text.str(), folder, server, error)) {
    std::fprintf(stderr, "fixtureweb: %s: %s\n", script.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Writes the port to a temporary name and renames it, so a reader never
// sees half. False with the reason printed.
bool write_port_file(const std::string& port_file, std::uint16_t port) {
  std::string tmp = port_file + ".tmp";
  std::ofstream out(tmp, std::ios::trunc);
  out << port << "\n";
  out.close();
  // close() flushes, so a failed write shows in the stream state only after it; the rename is
  // attempted only when the write succeeded.
  if (!out || std::rename(tmp.c_str(), port_file.c_str()) != 0) {
    std::fprintf(stderr, "fixtureweb: cannot write port file %s\n", port_file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  // parse_args returns -1 to go on, 0 after --help and 2 after a refusal; any status of 0 or more
  // is the exit status.
  if (int status = parse_args(argc, argv, a); status >= 0) return status;
  if (a.root.empty()) return usage_error("--root DIR is required");
  // Listing the folder needs read permission and opening files beneath it needs execute
  // permission; errno from access gives the reason printed.
  if (::access(a.root.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "fixtureweb: cannot read folder %s: %s\n", a.root.c_str(), std::strerror(errno));
    return 1;
  }
  // Only the "127." prefix is checked here; an address the server cannot bind is reported through
  // ok() and error().
  if (a.bind.compare(0, 4, "127.") != 0)
    return usage_error("--bind takes a loopback address 127.x.y.z, not \"" + a.bind + "\"");

  // Block the stop signals before the server's thread starts, so that only
  // sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // With SIGPIPE ignored, writing to a connection the client has already closed fails with an
  // error on the server thread instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  // The cast is exact because parse_port kept the port within 0..65535.
  fixture::FixtureServer server(a.bind, static_cast<std::uint16_t>(a.port));
  if (!server.ok()) {
    std::fprintf(stderr, "fixtureweb: %s\n", server.error().c_str());
    return 1;
  }
  server.set_root(a.root);
  if (!a.script.empty() && !load_script_file(a.script, server)) return 1;
  // The CA certificate is written before the TLS port opens, so a client given SSL_CERT_FILE can
  // trust that port as soon as it is announced.
  if (!a.ca_file.empty() && !fixture::TestAuthority::instance().write_ca(a.ca_file)) {
    std::fprintf(stderr, "fixtureweb: cannot write the CA certificate to %s\n", a.ca_file.c_str());
    return 1;
  }
  fixture::TlsMode mode = fixture::TlsMode::kGood;
  // parse_args already checked a.tls_mode, so parse_tls_mode succeeds here and only a failing
  // listen_tls ends the process with status 1.
  if (!a.tls_mode.empty() && parse_tls_mode(a.tls_mode, mode) && server.listen_tls(mode) == 0) {
    std::fprintf(stderr, "fixtureweb: %s\n", server.error().c_str());
    return 1;
  }
  // Port files are written only after listening, the folder and the script are set and the TLS
  // port is open, so a reader that waits for the file reaches a ready server; without --tls the
  // TLS port file gets 0 from tls_port().
  if (!a.port_file.empty() && !write_port_file(a.port_file, server.port())) return 1;
  if (!a.tls_port_file.empty() && !write_port_file(a.tls_port_file, server.tls_port())) return 1;
  std::printf("fixtureweb: serving %s at %s\n", a.root.c_str(), server.base_url().c_str());
  if (server.tls_port() != 0)
    std::printf("fixtureweb: serving %s at %s\n", a.root.c_str(), server.tls_base_url().c_str());
  // The flush lets a parent that reads stdout through a pipe see the serving lines at once, not
  // when the buffer fills.
  std::fflush(stdout);

  int sig = 0;
  // sigwait returns 0 with the signal in sig and an error number otherwise, which just waits
  // again; SIGTERM and SIGINT both end with status 0.
  while (sigwait(&stop_signals, &sig) != 0) {
  }
  // Closes every connection and ends the serving thread before main returns.
  server.stop();
  return 0;
}
