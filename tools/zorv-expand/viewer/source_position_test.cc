#include "source_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace zorv::viewer {
namespace {

TEST(LineIndex, GivesTheLineAndTheCharacterColumnOfAnOffset) {
  struct PositionCase {
    std::string_view source;
    std::size_t offset;
    std::string_view position;
  };
  const PositionCase cases[] = {
      {"", 0, "1:1"},
      {"ab", 0, "1:1"},
      {"ab", 2, "1:3"},
      {"ab", 9, "1:3"},  // past the end: the end
      {"a\nb", 1, "1:2"},
      {"a\nb", 2, "2:1"},
      {"a\n\nb", 3, "3:1"},
      // `é` is two bytes and one character, `€` three, `𝄞` four.
      {"é€𝄞x", 9, "1:4"},
      {"x\n\xC3\xA9\xE2\x82\xAC=", 6, "2:3"},
  };
  for (const PositionCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source << ", offset " << row.offset);
    EXPECT_EQ(to_string(LineIndex(row.source).position(row.offset)), row.position);
  }
}

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Every offset where a character starts, in lines long enough to cross
// many of the index's counting steps, with characters of every width
// across every byte boundary: against counting from the line's start.
TEST(LineIndex, CountsLongLinesAsTheirCharacters) {
  for (const std::string_view unit : {"a", "é", "€a", "𝄞", "ab\n", "é\n€\n\n"}) {
    std::string source;
    while (source.size() < 300) source += unit;
    const LineIndex lines(source);
    for (std::size_t offset = 0; offset <= source.size(); ++offset) {
      if (offset < source.size() && !starts_character(source[offset])) continue;
      const std::string_view before = std::string_view(source).substr(0, offset);
      const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
      std::size_t column = 1;
      for (const char byte : before.substr(line_start)) column += starts_character(byte) ? 1 : 0;
      const SourcePosition position = lines.position(offset);
      ASSERT_EQ(position.line, static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1)
          << "unit " << unit << ", offset " << offset;
      ASSERT_EQ(position.column, column) << "unit " << unit << ", offset " << offset;
    }
  }
}

}  // namespace
}  // namespace zorv::viewer
