// Explode over arbitrary bytes: any stream must end with a result of 0..4,
// never read or write outside its work area, and never deliver an output
// block larger than 4096 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qsetup/engine/explode.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  std::size_t chunk;
};

unsigned Read(char* buf, unsigned* size, void* param) {
  auto* in = static_cast<Input*>(param);
  std::size_t n = *size;
  if (n > in->chunk) n = in->chunk;
  if (n > in->size - in->pos) n = in->size - in->pos;
  std::memcpy(buf, in->data + in->pos, n);
  in->pos += n;
  return static_cast<unsigned>(n);
}

void Write(char*, unsigned* size, void*) {
  if (*size > qsetup::kExplodeOutBlock) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the input is handed out, to reach the block
  // refill paths with short reads as well as full blocks.
  Input in{data + 1, size - 1, 0, data[0] < 128 ? qsetup::kExplodeInBlock : 1u + data[0] % 16};
  char* work = static_cast<char*>(std::malloc(qsetup::kExplodeWorkSize));
  unsigned r = qsetup::Explode(Read, Write, work, &in);
  std::free(work);
  if (r > qsetup::kExplodeAborted) std::abort();
  return 0;
}
