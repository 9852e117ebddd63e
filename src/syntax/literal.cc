#include "syntax/literal.h"

#include <cstddef>
#include <cstdint>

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
bool is_suffix(std::string_view rest) {
  if (rest.empty()) return true;
  if (!is_suffix_start_byte(rest[0])) return false;
  for (const char c : rest) {
    if (!is_suffix_start_byte(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool is_continuation_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
void append_utf8(std::string& out, std::uint32_t scalar) {
  const std::size_t continuations = scalar < 0x80 ? 0 : scalar < 0x800 ? 1 : scalar < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  char bytes[4];
  bytes[0] = static_cast<char>(kLeadMarks[continuations] | (scalar >> (6 * continuations)));
  for (std::size_t k = 1; k <= continuations; ++k) {
    bytes[k] = static_cast<char>(0x80 | ((scalar >> (6 * (continuations - k))) & 0x3F));
  }
  out.append(bytes, continuations + 1);
}

// `i` is just past `\u`. Reads `{` 1-6 hex digits `}`, with `_` allowed
// after the first digit, and appends the scalar value it names.
bool unicode_escape(std::string_view text, std::size_t& i, std::string& out) {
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
  append_utf8(out, scalar);
  return true;
}

// `i` is just past `\x`; Rust allows only ASCII here.
bool hex_escape(std::string_view text, std::size_t& i, std::string& out) {
  if (i + 1 >= text.size()) return false;
  const int high = hex_value(text[i]);
  const int low = hex_value(text[i + 1]);
  if (high < 0 || low < 0 || high > 7) return false;
  out += static_cast<char>(high * 16 + low);
  i += 2;
  return true;
}

// `text` starts with `"`.
bool decode_cooked(std::string_view text, std::string& value) {
  std::size_t i = 1;
  while (true) {
    if (i >= text.size()) return false;
    const char c = text[i++];
    if (c == '"') break;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (i >= text.size()) return false;
    const char escape = text[i++];
    if (const int simple = simple_escape(escape); simple >= 0) {
      value += static_cast<char>(simple);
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
        while (i < text.size() && is_continuation_space(text[i])) ++i;
        break;
      default:
        return false;
    }
  }
  return is_suffix(text.substr(i));
}

// `text` starts with `r`. The value runs verbatim up to the first `"`
// followed by as many `#` as opened the literal.
bool decode_raw(std::string_view text, std::string& value) {
  std::size_t i = 1;
  while (i < text.size() && text[i] == '#') ++i;
  const std::size_t hashes = i - 1;
  if (i >= text.size() || text[i] != '"') return false;
  const std::size_t content = i + 1;
  std::size_t search_from = content;
  while (true) {
    const std::size_t quote = text.find('"', search_from);
    if (quote == std::string_view::npos) return false;
    std::size_t end = quote + 1;
    while (end - quote - 1 < hashes && end < text.size() && text[end] == '#') ++end;
    if (end - quote - 1 == hashes) {
      if (!is_suffix(text.substr(end))) return false;
      value.assign(text.substr(content, quote - content));
      return true;
    }
    search_from = end;
  }
}

}  // namespace

bool decode_string_literal(std::string_view text, std::string& value) {
  value.clear();
  if (text.empty()) return false;
  if (text[0] == '"') return decode_cooked(text, value);
  if (text[0] == 'r') return decode_raw(text, value);
  return false;
}

std::string_view escape_of(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: return {};
  }
}

std::string encode_string_literal(std::string_view value) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  for (const char c : value) {
    const std::string_view escape = escape_of(c);
    if (!escape.empty()) {
      text += escape;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      text += c;
      continue;
    }
    const char code[] = {'\\', 'u', '{', kHexDigits[byte >> 4], kHexDigits[byte & 0xF], '}'};
    text.append(code, sizeof code);
  }
  text += '"';
  return text;
}

}  // namespace zorv
