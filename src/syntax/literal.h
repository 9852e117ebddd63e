// Decoding and encoding of Rust string literals.
#pragma once

#include "syntax/small_types.h"

namespace zorv {

/// Appends the value of a string literal token (`"..."` with escapes
/// resolved, or a raw `r"..."` / `r#"..."#`) to `value` and returns true, or
/// returns false, leaving `value` unspecified, when `text` is any other
/// literal: a byte string, a C string, a character, a number, or a
/// malformed string. A suffix after the closing quote is ignored. False too
/// when the arena runs out of memory, which the arena then says.
bool decode_string_literal(Text text, TextBuilder& value);

/// How Rust text writes `c` in a string literal with an escape of its own
/// (`\"`, `\\`, `\n`, `\r`, `\t`, `\0`), as the host's `{:?}` writes it too;
/// empty for any other character.
Text escape_of(char c);

/// Appends `\u{...}` with the lowercase hex digits of `code`, at least
/// `digits` of them, as Rust text and the host's `{:?}` escape a character.
bool append_unicode_escape(TextBuilder& out, char32_t code, int digits);

/// The source text of a string literal whose value is `value`, in the
/// arena; empty when there is no memory.
Text encode_string_literal(Arena& arena, Text value);

}  // namespace zorv
