// Speed of Explode and Implode over a mixed buffer of text, random bytes,
// runs and counters (1 MiB), in both literal modes.
//
//   qsetup_bench                    the Google Benchmark runs
//   qsetup_bench --compare-gzip [MB [FILE]]
//       explode and implode MB (default 50) of the same kind of data, or of
//       FILE repeated, beside `gzip -6` and `gzip -d` of it, in the same run;
//       also the whole archive reader (ExpandArchive) over it
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qsetup/engine/archive.h"
#include "qsetup/engine/explode.h"
#include "qsetup/engine/implode.h"
#include "qsetup/engine/packer.h"
#include "qsetup/tests/test_util.h"
#include "testing/temp_dir.h"

namespace {

using qsetup::testutil::Bytes;

constexpr std::size_t kBenchSize = 1 << 20;

// Shared state for the two callbacks: a read cursor into the input, and a count of output bytes.
// The output itself is never kept.
struct Mem {
  const Bytes* in;
  std::size_t pos = 0;
  std::size_t out = 0;
};
// Copies at most *size bytes from the cursor and returns the count, reaching 0 once the input is
// used up. For example, 1,000,000 bytes read 4096 at a time end with a call that returns 576.
unsigned Read(char* buf, unsigned* size, void* p) {
  auto* m = static_cast<Mem*>(p);
  std::size_t n = std::min<std::size_t>(*size, m->in->size() - m->pos);
  std::memcpy(buf, m->in->data() + m->pos, n);
  m->pos += n;
  return static_cast<unsigned>(n);
}
// Only adds *size to the count, so explode timings leave out the cost of storing the output.
void Write(char*, unsigned* size, void* p) { static_cast<Mem*>(p)->out += *size; }

// Runs Explode over the whole packed buffer and returns the bytes it produced, which callers
// compare with the original size. Any result other than kExplodeOk aborts the process, so a broken
// stream is never timed as a fast run.
std::size_t ExplodeAll(const Bytes& packed) {
  Mem m{&packed};
  char work[qsetup::kExplodeWorkSize];
  if (qsetup::Explode(Read, Write, work, &m) != qsetup::kExplodeOk) std::abort();
  return m.out;
}

// Built on the first call and shared by every benchmark, so each run packs and unpacks the same 1
// MiB.
const Bytes& Sample() {
  static const Bytes data = qsetup::testutil::Mixed(kBenchSize, 2024);
  return data;
}

void BM_Explode(benchmark::State& state) {
  auto mode = static_cast<std::uint8_t>(state.range(0));
  Bytes packed;
  // Packed once, outside the timed loop, so only Explode is measured.
  qsetup::Implode(Sample().data(), Sample().size(), mode, 4096, packed);
  for (auto _ : state) benchmark::DoNotOptimize(ExplodeAll(packed));
  // Rates count the unpacked size, i.e. the bytes Explode writes out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
  // Packed size as a percentage of the input: 300,000 bytes out of 1,048,576 gives about 28.6.
  state.counters["ratio%"] = 100.0 * static_cast<double>(packed.size()) / static_cast<double>(Sample().size());
}
BENCHMARK(BM_Explode)->Arg(qsetup::dcl::kModeBinary)->Arg(qsetup::dcl::kModeAscii)->Unit(benchmark::kMillisecond);

void BM_Implode(benchmark::State& state) {
  auto mode = static_cast<std::uint8_t>(state.range(0));
  Bytes packed;
  for (auto _ : state) {
    qsetup::Implode(Sample().data(), Sample().size(), mode, 4096, packed);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_Implode)->Arg(qsetup::dcl::kModeBinary)->Arg(qsetup::dcl::kModeAscii)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The shortest of a few runs: the machine is shared, and the shortest run
// is the one least disturbed.
constexpr int kRuns = 3;
// Returns -1 as soon as any run reports failure; otherwise the minimum of kRuns timings. The 1e300
// start means the first run always replaces it.
template <typename Fn>
double Best(Fn fn) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    auto t = std::chrono::steady_clock::now();
    if (!fn()) return -1;
    best = std::min(best, Seconds(t));
  }
  return best;
}

void ProgressNone(const char*, int) {}

int CompareWithGzip(std::size_t mb, const char* from) {
  // Decimal megabytes: 50 gives 50,000,000 bytes.
  const std::size_t size = mb * 1000 * 1000;
  Bytes data;
  if (from != nullptr) {
    // Real files, repeated up to the size asked for.
    Bytes file = qsetup::testutil::ReadAll(from);
    if (file.empty()) {
      std::fprintf(stderr, "cannot read %s\n", from);
      return 1;
    }
    while (data.size() < size) data.insert(data.end(), file.begin(), file.end());
    data.resize(size);
    std::printf("%zu MB from %s, best of %d runs each\n", mb, from, kRuns);
  } else {
    data = qsetup::testutil::Mixed(size, 7);
    std::printf("%zu MB of mixed text and binary data, best of %d runs each\n", mb, kRuns);
  }
  fixture::TempDir dir("qsetup-bench");
  if (dir.path().empty()) return 1;
  std::string raw = dir.file("data");
  // A copy on disk for the gzip commands to read.
  qsetup::testutil::WriteAll(raw, data);

  Bytes packed;
  double pack_s = Best(
      [&] { return qsetup::Implode(data.data(), data.size(), qsetup::dcl::kModeBinary, 4096, packed); });
  double explode_s = Best([&] { return ExplodeAll(packed) == size; });

  // The whole reader: unscramble, check, explode, write the file, check it.
  Bytes body;
  // A one-entry archive of the same data, sealed with the installer key, so ExpandArchive is timed
  // end to end.
  qsetup::AppendEntry(body, "data.bin", 0, 0, data.data(), data.size(), qsetup::dcl::kModeBinary, 4096);
  Bytes archive = qsetup::SealArchive(body, qsetup::kInstallerKey);
  std::string archive_path = dir.file("payload.qzp");
  std::string dest = dir.file("dest");
  double expand_s = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    // The rewrite happens before the clock starts, so writing the archive is not counted.
    qsetup::testutil::WriteAll(archive_path, archive);  // the reader deletes it
    auto t = std::chrono::steady_clock::now();
    int r = qsetup::ExpandArchive(archive_path.c_str(), dest.c_str(), qsetup::kInstallerKey, ProgressNone);
    expand_s = std::min(expand_s, Seconds(t));
    if (r != qsetup::kExpandOk) return 1;
  }

  std::string gz = raw + ".gz";
  double gzip_s = Best([&] { return std::system(("gzip -6 -c " + raw + " > " + gz).c_str()) == 0; });
  double gunzip_s = Best([&] { return std::system(("gzip -d -c " + gz + " > /dev/null").c_str()) == 0; });
  std::size_t gz_size = qsetup::testutil::ReadAll(gz).size();
  // Checked only after every stage has run, so a failure exits with 1 and prints no figures.
  if (pack_s < 0 || explode_s < 0 || gzip_s < 0 || gunzip_s < 0) return 1;

  double m = static_cast<double>(size) / 1e6;
  // The ratio is gunzip time over explode time; above 1 means explode is faster.
  std::printf("explode   %8.1f MB/s      gzip -d %8.1f MB/s   (explode/gzip -d = %.2f)\n", m / explode_s, m / gunzip_s,
              gunzip_s / explode_s);
  std::printf("expand    %8.1f MB/s      (ExpandArchive: unscramble, check, explode, write)\n", m / expand_s);
  std::printf("implode   %8.1f MB/s      gzip -6 %8.1f MB/s\n", m / pack_s, m / gzip_s);
  std::printf("size      %10zu bytes   gzip -6 %10zu bytes   (of %zu; %.1f%% and %.1f%%)\n", packed.size(), gz_size,
              size, 100.0 * static_cast<double>(packed.size()) / static_cast<double>(size),
              100.0 * static_cast<double>(gz_size) / static_cast<double>(size));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--compare-gzip") {
    // A non-numeric MB parses as 0, which the next line turns into the default of 50.
    std::size_t mb = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 50;
    return CompareWithGzip(mb == 0 ? 50 : mb, argc >= 4 ? argv[3] : nullptr);
  }
  // Without --compare-gzip, the usual Google Benchmark flags and runs apply.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
