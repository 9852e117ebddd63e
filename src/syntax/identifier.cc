#include "syntax/identifier.h"

#include <cstddef>

#include "syntax/identifier_tables.h"
#include "syntax/literal.h"

namespace zorv {
namespace {

// What `next_code_point` gives for a byte that starts no well-formed UTF-8
// sequence: no code point is this large.
constexpr char32_t kMalformed = 0xFFFFFFFF;

// The code point that starts at `at`, which then moves past it, or
// `kMalformed` for a byte that starts no well-formed UTF-8 sequence, which it
// moves past.
char32_t next_code_point(Text text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  std::size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kMalformed;
  }
  if (text.size() - at < length) return kMalformed;
  for (std::size_t k = 0; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if (byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) return kMalformed;
    code = (code << 6) | (byte & 0x3F);
  }
  at += length;
  return code;
}

// How many of the first values of `table` (all but its terminating zero),
// which ascend, are at most `value`.
template <std::size_t N>
std::size_t count_at_most(const char32_t (&table)[N], char32_t value) {
  // A binary search for the first value above `value`.
  std::size_t low = 0;
  std::size_t high = N - 1;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (table[middle] <= value) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The role of the run that starts last at or before `code`; the first run
// starts at 0. A run's entry is its first code point times four plus its
// role, so the ones that start at `code` are at most `code * 4 + 3`.
identifier_tables::Role role_of(char32_t code) {
  const std::size_t runs = count_at_most(identifier_tables::kRoleRuns, code << 2 | 3);
  return static_cast<identifier_tables::Role>(identifier_tables::kRoleRuns[runs - 1] & 3);
}

// Whether the host surely refuses `text`: a code point fails where it
// stands, and normalisation cannot change that. A malformed byte fails too,
// though no host text holds one: a Rust string is UTF-8.
bool is_surely_refused(Text text) {
  if (text.empty()) return true;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool first = at == 0;
    const char32_t code = next_code_point(text, at);
    if (code == kMalformed) return true;
    const identifier_tables::Role role = role_of(code);
    if (role == identifier_tables::Role::Never || (first && role == identifier_tables::Role::Continue)) return true;
  }
  return false;
}

// Appends `text` as the host's `{:?}` writes a string: in double quotes,
// with a backslash before `"` and `\`, the escapes `\0`, `\t`, `\r` and
// `\n`, and `\u{...}` in lowercase hex for what it does not print as it is.
void append_debug_quoted(TextBuilder& out, Text text) {
  out.append('"');
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t code = next_code_point(text, at);
    if (code == kMalformed) {
      out.append("\xEF\xBF\xBD");  // U+FFFD for each byte that starts no well-formed sequence
      continue;
    }
    const Text escape = code < 0x80 ? escape_of(static_cast<char>(code)) : Text();
    if (!escape.empty()) {
      out.append(escape);
    } else if (count_at_most(identifier_tables::kDebugEscapedBounds, code) % 2 == 0) {
      out.append(text.substr(start, at - start));
    } else {
      append_unicode_escape(out, code, 1);
    }
  }
  out.append('"');
}

}  // namespace

Text identifier_refusal(Arena& arena, Text text) {
  // The one text with a `$` that the host takes: the crate of a macro.
  if (text == "$crate" || !is_surely_refused(text)) return Text();
  TextBuilder out(arena);
  out.append("`");
  append_debug_quoted(out, text);
  out.append("` is not a valid identifier");
  // An append that failed leaves the text short, though later ones fit.
  return arena.out_of_memory() ? Text() : out.text();
}

}  // namespace zorv
