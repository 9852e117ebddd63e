// Decoding and encoding of Rust string literals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

/// The value of a string literal token (`"..."` with escapes resolved, or a
/// raw `r"..."` / `r#"..."#`), or nothing when `text` is any other literal:
/// a byte string, a C string, a character, a number, or a malformed string.
/// A suffix after the closing quote is ignored.
std::optional<std::string> decode_string_literal(std::string_view text);

/// The source text of a string literal whose value is `value`.
std::string encode_string_literal(std::string_view value);

}  // namespace zorv
