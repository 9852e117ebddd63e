// Line and column numbers of byte offsets in a source text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::viewer {

/// Both count from 1; a column counts characters, as the compiler's do.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

/// `line:column`.
std::string to_string(SourcePosition position);

/// Positions in time that does not grow with the length of a line, so that
/// a file of one long line costs what the same file on many lines does.
class LineIndex {
 public:
  /// `source` must outlive the index.
  explicit LineIndex(std::string_view source);

  SourcePosition position(std::size_t offset) const;

 private:
  /// The number of characters before `offset`.
  std::size_t characters_before(std::size_t offset) const;

  std::string_view source_;
  std::vector<std::size_t> line_starts_;
  /// The number of characters before each multiple of `kStride` bytes.
  std::vector<std::size_t> characters_at_stride_;
};

}  // namespace zorv::viewer
