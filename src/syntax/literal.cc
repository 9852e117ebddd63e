#include "syntax/literal.h"

#include <cstddef>
#include <cstdint>

#include "syntax/token.h"

namespace zorv {
namespace {

// The value of a hex digit, or -1.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_suffix_start_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte >= 0x80;
}

// What may follow the closing quote: nothing, or an identifier.
bool is_suffix(Text rest) {
  if (rest.empty()) return true;
  if (!is_suffix_start_byte(rest[0])) return false;
  for (const char c : rest) {
    if (!is_suffix_start_byte(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The character that a backslash and `escape` stand for, when they stand
// for one by themselves, or -1.
int simple_escape(char escape) {
  switch (escape) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '0': return '\0';
    case '\\':
    case '\'':
    case '"': return escape;
    default: return -1;
  }
}

// Appends the bytes of `scalar` in UTF-8: the lead byte marks how many
// continuation bytes of six bits each follow it.
bool append_utf8(TextBuilder& out, std::uint32_t scalar) {
  const std::size_t continuations = scalar < 0x80 ? 0 : scalar < 0x800 ? 1 : scalar < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  char bytes[4];
  bytes[0] = static_cast<char>(kLeadMarks[continuations] | (scalar >> (6 * continuations)));
  for (std::size_t k = 1; k <= continuations; ++k) {
    bytes[k] = static_cast<char>(0x80 | ((scalar >> (6 * (continuations - k))) & 0x3F));
  }
  return out.append(Text(bytes, continuations + 1));
}

// `i` is just past `\u`. Reads `{` 1-6 hex digits `}`, with `_` allowed
// after the first digit, and appends the scalar value it names.
bool unicode_escape(Text text, std::size_t& i, TextBuilder& out) {
  if (i >= text.size() || text[i] != '{') return false;
  ++i;
  if (i >= text.size() || hex_value(text[i]) < 0) return false;
  std::uint32_t scalar = 0;
  int digits = 0;
  for (; i < text.size() && text[i] != '}'; ++i) {
    if (text[i] == '_') continue;
    const int value = hex_value(text[i]);
    if (value < 0 || ++digits > 6) return false;
    scalar = scalar * 16 + static_cast<std::uint32_t>(value);
  }
  if (i >= text.size()) return false;
  ++i;
  const bool surrogate = scalar >= 0xD800 && scalar <= 0xDFFF;
  if (scalar > 0x10FFFF || surrogate) return false;
  return append_utf8(out, scalar);
}

// `i` is just past `\x`; Rust allows only ASCII here.
bool hex_escape(Text text, std::size_t& i, TextBuilder& out) {
  if (i + 1 >= text.size()) return false;
  const int high = hex_value(text[i]);
  const int low = hex_value(text[i + 1]);
  if (high < 0 || low < 0 || high > 7) return false;
  i += 2;
  return out.append(static_cast<char>(high * 16 + low));
}

// `text` starts with `"`.
bool decode_cooked(Text text, TextBuilder& value) {
  std::size_t i = 1;
  while (true) {
    if (i >= text.size()) return false;
    const char c = text[i++];
    if (c == '"') break;
    if (c != '\\') {
      if (!value.append(c)) return false;
      continue;
    }
    if (i >= text.size()) return false;
    const char escape = text[i++];
    if (const int simple = simple_escape(escape); simple >= 0) {
      if (!value.append(static_cast<char>(simple))) return false;
      continue;
    }
    switch (escape) {
      case 'x':
        if (!hex_escape(text, i, value)) return false;
        break;
      case 'u':
        if (!unicode_escape(text, i, value)) return false;
        break;
      case '\r':
        if (i >= text.size() || text[i] != '\n') return false;
        [[fallthrough]];
      case '\n':
        // A line continuation: the newline and the whitespace after it vanish.
        while (i < text.size() && is_blank(text[i])) ++i;
        break;
      default:
        return false;
    }
  }
  return is_suffix(text.substr(i));
}

// `text` starts with `r`. The value runs verbatim up to the first `"`
// followed by as many `#` as opened the literal.
bool decode_raw(Text text, TextBuilder& value) {
  std::size_t i = 1;
  while (i < text.size() && text[i] == '#') ++i;
  const std::size_t hashes = i - 1;
  if (i >= text.size() || text[i] != '"') return false;
  const std::size_t content = i + 1;
  std::size_t search_from = content;
  while (true) {
    const std::size_t quote = text.find('"', search_from);
    if (quote == Text::npos) return false;
    std::size_t end = quote + 1;
    while (end - quote - 1 < hashes && end < text.size() && text[end] == '#') ++end;
    if (end - quote - 1 == hashes) {
      if (!is_suffix(text.substr(end))) return false;
      return value.append(text.substr(content, quote - content));
    }
    search_from = end;
  }
}

}  // namespace

bool decode_string_literal(Text text, TextBuilder& value) {
  if (text.empty()) return false;
  if (text[0] == '"') return decode_cooked(text, value);
  if (text[0] == 'r') return decode_raw(text, value);
  return false;
}

Text escape_of(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: return Text();
  }
}

bool append_unicode_escape(TextBuilder& out, char32_t code, int digits) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  char escape[12] = {'\\', 'u', '{'};
  std::size_t size = 3;
  int shift = 28;
  while (shift >= 4 * digits && ((code >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) escape[size++] = kHexDigits[(code >> shift) & 0xF];
  escape[size++] = '}';
  return out.append(Text(escape, size));
}

Text encode_string_literal(Arena& arena, Text value) {
  TextBuilder text(arena);
  if (!text.reserve(value.size() + 2)) return Text();
  text.append('"');
  for (const char c : value) {
    const Text escape = escape_of(c);
    const auto byte = static_cast<unsigned char>(c);
    if (!escape.empty()) {
      text.append(escape);
    } else if (byte >= 0x20 && byte != 0x7F) {
      text.append(c);
    } else {
      append_unicode_escape(text, byte, 2);
    }
  }
  text.append('"');
  // An append that failed leaves the text short, though later ones fit.
  return arena.out_of_memory() ? Text() : text.text();
}

}  // namespace zorv
