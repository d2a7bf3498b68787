// Speed of Explode and Implode over a mixed buffer of text, random bytes,
// runs and counters (1 MiB), in both literal modes.
//
//   qsetup_bench                    the Google Benchmark runs
//   qsetup_bench --compare-gzip [MB] explode and implode MB (default 50) of
//                                   the same kind of data beside `gzip -6`
//                                   and `gzip -d` of it, in the same run
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qsetup/engine/explode.h"
#include "qsetup/engine/implode.h"
#include "qsetup/tests/test_util.h"

namespace {

using qsetup::testutil::Bytes;

constexpr std::size_t kBenchSize = 1 << 20;

struct Mem {
  const Bytes* in;
  std::size_t pos = 0;
  std::size_t out = 0;
};
unsigned Read(char* buf, unsigned* size, void* p) {
  auto* m = static_cast<Mem*>(p);
  std::size_t n = std::min<std::size_t>(*size, m->in->size() - m->pos);
  std::memcpy(buf, m->in->data() + m->pos, n);
  m->pos += n;
  return static_cast<unsigned>(n);
}
void Write(char*, unsigned* size, void* p) { static_cast<Mem*>(p)->out += *size; }

std::size_t ExplodeAll(const Bytes& packed) {
  Mem m{&packed};
  char work[qsetup::kExplodeWorkSize];
  if (qsetup::Explode(Read, Write, work, &m) != qsetup::kExplodeOk) std::abort();
  return m.out;
}

const Bytes& Sample() {
  static const Bytes data = qsetup::testutil::Mixed(kBenchSize, 2024);
  return data;
}

void BM_Explode(benchmark::State& state) {
  auto mode = static_cast<std::uint8_t>(state.range(0));
  Bytes packed;
  qsetup::Implode(Sample().data(), Sample().size(), mode, 4096, packed);
  for (auto _ : state) benchmark::DoNotOptimize(ExplodeAll(packed));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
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

int CompareWithGzip(std::size_t mb) {
  const std::size_t size = mb * 1000 * 1000;
  std::printf("generating %zu MB of mixed data...\n", mb);
  Bytes data = qsetup::testutil::Mixed(size, 7);
  char dir[] = "/tmp/qsetup-bench-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  std::string raw = std::string(dir) + "/data";
  qsetup::testutil::WriteAll(raw, data);

  auto t = std::chrono::steady_clock::now();
  Bytes packed;
  qsetup::Implode(data.data(), data.size(), qsetup::dcl::kModeBinary, 4096, packed);
  double pack_s = Seconds(t);
  t = std::chrono::steady_clock::now();
  std::size_t out = ExplodeAll(packed);
  double explode_s = Seconds(t);
  if (out != size) return 1;

  std::string gz = raw + ".gz";
  t = std::chrono::steady_clock::now();
  if (std::system(("gzip -6 -c " + raw + " > " + gz).c_str()) != 0) return 1;
  double gzip_s = Seconds(t);
  t = std::chrono::steady_clock::now();
  if (std::system(("gzip -d -c " + gz + " > /dev/null").c_str()) != 0) return 1;
  double gunzip_s = Seconds(t);
  std::size_t gz_size = qsetup::testutil::ReadAll(gz).size();
  std::system(("rm -rf " + std::string(dir)).c_str());

  double m = static_cast<double>(size) / 1e6;
  std::printf("explode   %8.1f MB/s      gzip -d %8.1f MB/s\n", m / explode_s, m / gunzip_s);
  std::printf("implode   %8.1f MB/s      gzip -6 %8.1f MB/s\n", m / pack_s, m / gzip_s);
  std::printf("size      %10zu bytes   gzip -6 %10zu bytes   (of %zu)\n", packed.size(), gz_size, size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--compare-gzip") {
    return CompareWithGzip(argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 50);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
