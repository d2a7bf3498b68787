/*
 * Packs eight text bytes into a number that orders like the bytes, and tracks the leading text
 * that every noted text shares.
 */
#include "crawlbench/engine/block_list.h"

namespace crawlbench {

std::uint64_t KeyWord(std::string_view text, std::size_t skip, LetterCase letters) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < sizeof word; ++i) {
    unsigned char c = skip + i < text.size() ? static_cast<unsigned char>(text[skip + i]) : 0;
    if (letters == LetterCase::kFolded && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    word = (word << 8) | c;
  }
  return word;
}

bool SharedPrefix::Note(std::string_view text) {
  ++noted_;
  if (noted_ == 1) {
    first_ = text;
    length_ = text.size();
    return false;
  }
  std::size_t shared = 0;
  const std::size_t most = std::min(length_, text.size());
  while (shared < most && first_[shared] == text[shared]) ++shared;
  if (shared == length_) return false;
  // With length_ 40 and 38 shared bytes, the result is 38 while remade_ is at most twice noted_,
  // else min(38, 20) = 20.
  length_ = remade_ <= 2 * noted_ ? shared : std::min(shared, length_ / 2);
  return true;
}

}  // namespace crawlbench
