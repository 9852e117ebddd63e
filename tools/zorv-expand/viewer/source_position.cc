/*
 * Turns a byte offset into a line and column, both counted from 1, with columns in characters
 * rather than bytes. The constructor records line starts and a running character count at each
 * stride, so `position` needs a binary search and two short counts instead of a scan from the
 * start.
 */
#include "source_position.h"

#include <algorithm>

namespace zorv::viewer {
namespace {

// Bytes between two counts of characters: a position counts at most this
// many bytes itself.
constexpr std::size_t kStride = 64;

// UTF-8 continuation bytes do not start a character.
std::size_t count_characters(std::string_view bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string to_string(SourcePosition position) {
  return std::to_string(position.line) + ":" + std::to_string(position.column);
}

LineIndex::LineIndex(std::string_view source) : source_(source), line_starts_{0} {
  for (std::size_t at = source.find('\n'); at != std::string_view::npos; at = source.find('\n', at + 1)) {
    line_starts_.push_back(at + 1);
  }
  characters_at_stride_.reserve(source.size() / kStride + 1);
  std::size_t characters = 0;
  // `<=` gives an offset at the very end its entry: 128 bytes need entries for 0, 64 and 128.
  for (std::size_t at = 0; at <= source.size(); at += kStride) {
    characters_at_stride_.push_back(characters);
    characters += count_characters(source.substr(at, kStride));
  }
}

std::size_t LineIndex::characters_before(std::size_t offset) const {
  const std::size_t stride_start = offset - offset % kStride;
  return characters_at_stride_[offset / kStride] +
         count_characters(source_.substr(stride_start, offset - stride_start));
}

SourcePosition LineIndex::position(std::size_t offset) const {
  offset = std::min(offset, source_.size());
  const auto next_line = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::size_t line_start = *(next_line - 1);
  return SourcePosition{static_cast<std::size_t>(next_line - line_starts_.begin()),
                        characters_before(offset) - characters_before(line_start) + 1};
}

}  // namespace zorv::viewer
