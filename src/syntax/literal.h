// Decoding and encoding of Rust string literals.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

/// Sets `value` to the value of a string literal token (`"..."` with escapes
/// resolved, or a raw `r"..."` / `r#"..."#`) and returns true, or returns
/// false, leaving `value` unspecified, when `text` is any other literal: a
/// byte string, a C string, a character, a number, or a malformed string. A
/// suffix after the closing quote is ignored.
bool decode_string_literal(std::string_view text, std::string& value);

/// How Rust text writes `c` in a string literal with an escape of its own
/// (`\"`, `\\`, `\n`, `\r`, `\t`, `\0`), as the host's `{:?}` writes it too;
/// empty for any other character.
std::string_view escape_of(char c);

/// The source text of a string literal whose value is `value`.
std::string encode_string_literal(std::string_view value);

}  // namespace zorv
