#include "source_position.h"

#include <algorithm>

namespace zorv::viewer {

std::string to_string(SourcePosition position) {
  return std::to_string(position.line) + ":" + std::to_string(position.column);
}

LineIndex::LineIndex(std::string_view source) : source_(source), line_starts_{0} {
  for (std::size_t at = source.find('\n'); at != std::string_view::npos; at = source.find('\n', at + 1)) {
    line_starts_.push_back(at + 1);
  }
}

SourcePosition LineIndex::position(std::size_t offset) const {
  offset = std::min(offset, source_.size());
  const auto next_line = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::size_t line_start = *(next_line - 1);
  // UTF-8 continuation bytes do not start a character.
  const std::size_t characters = static_cast<std::size_t>(std::count_if(
      source_.begin() + static_cast<std::ptrdiff_t>(line_start), source_.begin() + static_cast<std::ptrdiff_t>(offset),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  return SourcePosition{static_cast<std::size_t>(next_line - line_starts_.begin()), characters + 1};
}

}  // namespace zorv::viewer
