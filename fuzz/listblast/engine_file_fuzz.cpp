// The "submit.dat" loader on arbitrary bytes: it must end, and every row it
// makes must be found again by its name (or by an earlier row's).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listblast/engine/engine_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  listblast::EngineTable table;
  int calls = 0;
  listblast::ParseEngineText(text, table, [&](const std::string&, int count) {
    if (count != ++calls) std::abort();
  });
  if (calls != table.size()) std::abort();
  for (int i = 0; i < table.size(); ++i) {
    int found = table.FindEngine(table.Name(i));
    if (found < 0 || found > i) std::abort();
    if (table.Name(i).size() > size || table.Flags(i).size() > size) std::abort();
  }
  return 0;
}
