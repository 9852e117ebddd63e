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

class LineIndex {
 public:
  /// `source` must outlive the index.
  explicit LineIndex(std::string_view source);

  SourcePosition position(std::size_t offset) const;

 private:
  std::string_view source_;
  std::vector<std::size_t> line_starts_;
};

}  // namespace zorv::viewer
