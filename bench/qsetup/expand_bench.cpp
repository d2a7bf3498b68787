// `qsetup expand` and qzpack as whole processes beside gzip, on the same
// data in the same run. CPU seconds (user + system) of each child process
// come from wait4(), so the shared machine's other load does not count.
//
//   qsetup_expand_bench [MB [QSETUP QZPACK]]
//       MB megabytes (default 50); other builds of the two programs can be
//       given to compare them with this one's
//
// 1. Writes MB megabytes of mixed data as a small product: text files from
//    a word generator and binary files of random bytes, runs, counters and
//    text, in turns; always the same bytes, so runs of different builds
//    compare.
// 2. Packs it with `qzpack --bare` (CPU seconds, peak memory, size) and
//    the same bytes, concatenated, with `gzip -6` (CPU seconds, size).
// 3. Five pairs: `qsetup expand` into a fresh folder, then `gzip -d` of the
//    same data into a file; prints each pair and the medians.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qsetup/tests/test_util.h"
#include "testing/temp_dir.h"

namespace {

using qsetup::testutil::Bytes;

constexpr int kPairs = 5;
constexpr std::size_t kDefaultMegabytes = 50;
// Files of the product: small enough to be many, large enough that the
// per-file costs do not dominate.
constexpr std::size_t kFileSize = 2'500'000;

struct Run {
  bool ok = false;
  double cpu = 0;       // user + system seconds
  long max_rss_kb = 0;  // peak resident set
};

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; }

// Runs argv with stdout to out_path (or discarded when empty); the child's
// own resource use.
Run Spawn(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    int out = ::open(out_path.empty() ? "/dev/null" : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) != pid) return {};
  Run r;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.cpu = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  r.max_rss_kb = ru.ru_maxrss;
  return r;
}

// The product folder, and all its bytes in packing order in all_path for
// gzip; returns that size. Nothing stays in memory: a child's peak memory
// counts the parent's pages it was forked with.
std::size_t MakeProduct(const std::string& dir, std::size_t total, const std::string& all_path) {
  ::mkdir(dir.c_str(), 0777);
  ::mkdir((dir + "/bin").c_str(), 0777);
  ::mkdir((dir + "/doc").c_str(), 0777);
  std::vector<std::string> names;
  std::size_t made = 0;
  for (std::uint32_t i = 0; made < total; ++i) {
    std::size_t n = std::min(kFileSize, total - made);
    char name[32];
    bool text = i % 2 == 0;
    std::snprintf(name, sizeof name, text ? "doc/page%03u.txt" : "bin/data%03u.bin", i);
    qsetup::testutil::WriteAll(dir + "/" + name,
                               text ? qsetup::testutil::Text(n, 100 + i) : qsetup::testutil::Mixed(n, 200 + i));
    names.emplace_back(name);
    made += n;
  }
  // qzpack stores a folder's files in name order.
  std::sort(names.begin(), names.end());
  std::FILE* all = std::fopen(all_path.c_str(), "wb");
  if (all == nullptr) return 0;
  for (const std::string& name : names) {
    Bytes data = qsetup::testutil::ReadAll(dir + "/" + name);
    std::fwrite(data.data(), 1, data.size(), all);
  }
  std::fclose(all);
  return made;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = argc >= 2 ? std::strtoul(argv[1], nullptr, 10) : kDefaultMegabytes;
  if (mb == 0) mb = kDefaultMegabytes;
  const std::string qsetup = argc >= 4 ? argv[2] : QSETUP_BIN;
  const std::string qzpack = argc >= 4 ? argv[3] : QZPACK_BIN;
  fixture::TempDir tmp("qsetup-expand-bench");
  if (tmp.path().empty()) return 1;
  const std::string product = tmp / "product";
  const std::size_t total = MakeProduct(product, mb * 1'000'000, tmp / "all.bin");
  if (total == 0) return 1;
  std::printf("%zu bytes of mixed text and binary data in a product folder\n", total);

  Run pack = Spawn({qzpack, "--bare", "-o", tmp / "payload.qzp", product}, "");
  Run gz = Spawn({"gzip", "-6", "-c", tmp / "all.bin"}, tmp / "all.gz");
  if (!pack.ok || !gz.ok) {
    std::fprintf(stderr, "packing failed\n");
    return 1;
  }
  std::size_t packed = qsetup::testutil::ReadAll(tmp / "payload.qzp").size();
  std::size_t gzipped = qsetup::testutil::ReadAll(tmp / "all.gz").size();
  std::printf("qzpack   %6.2f s CPU  peak %6ld MB  %10zu bytes (%.1f%%)\n", pack.cpu, pack.max_rss_kb / 1024, packed,
              100.0 * static_cast<double>(packed) / static_cast<double>(total));
  std::printf("gzip -6  %6.2f s CPU  peak %6ld MB  %10zu bytes (%.1f%%)\n", gz.cpu, gz.max_rss_kb / 1024, gzipped,
              100.0 * static_cast<double>(gzipped) / static_cast<double>(total));

  std::vector<double> expand_cpu, gunzip_cpu;
  for (int i = 0; i < kPairs; ++i) {
    std::string dest = tmp / ("dest" + std::to_string(i));
    Run ex = Spawn({qsetup, "expand", tmp / "payload.qzp", dest}, "");
    Run gd = Spawn({"gzip", "-d", "-c", tmp / "all.gz"}, tmp / "all.out");
    if (!ex.ok || !gd.ok) {
      std::fprintf(stderr, "expanding failed\n");
      return 1;
    }
    std::printf("pair %d   qsetup expand %5.2f s CPU (peak %ld MB)   gzip -d %5.2f s CPU\n", i + 1, ex.cpu,
                ex.max_rss_kb / 1024, gd.cpu);
    expand_cpu.push_back(ex.cpu);
    gunzip_cpu.push_back(gd.cpu);
    qsetup::testutil::RemoveTree(dest);
    ::unlink((tmp / "all.out").c_str());
  }
  double e = Median(expand_cpu), g = Median(gunzip_cpu);
  std::printf("median   qsetup expand %5.2f s   gzip -d %5.2f s   (speed relative to gzip -d: %.2fx)\n", e, g,
              e > 0 ? g / e : 0.0);
  return 0;
}
