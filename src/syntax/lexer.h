// The lexer turns Rust source text into a flat token stream.
//
// It follows the tokenisation of the host's procedural-macro interface:
// identifiers (raw ones keep their `r#`), literals as their source text,
// single-character punctuation and delimited groups. Operators are split as
// `operator_length` says. A lifetime is a joint `'` followed by an
// identifier, as the host represents it. Doc comments become
// `#[doc = "..."]` attributes (`#![doc = "..."]` for inner ones).
//
// It reads what users write, for the viewer, the tests, the fuzzers and the
// benchmark. The derives never lex: the host hands them tokens, and the
// templates lex their own texts (`template.h`), so the proc macro's build
// leaves this file out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// Lexed tokens with the byte offset in the source where each one starts,
/// for tools that point at source positions. The tokens of a doc comment
/// all start where the comment does.
struct LexedSource {
  explicit LexedSource(Arena& arena) : tokens(arena), offsets(arena) {}

  TokenStream tokens;
  Array<std::uint32_t> offsets;  // one per token
  /// When the source does not lex, the byte offset where lexing stopped:
  /// the offending character, or the start of an unterminated literal or
  /// comment or of an unclosed group.
  std::size_t error_offset = 0;
};

/// Lexes `source`, which must be shorter than 4 GiB, into the context's
/// arena. The tokens view `source`, which must outlive them, or the arena,
/// which holds the texts of doc comments' literals; every token carries the
/// call-site span. When the source does not lex, the context records why
/// (`FailureKind::ParseError`, its message saying what is wrong and
/// `error_offset` where); then, as when the context has failed otherwise,
/// there are no tokens and no offsets.
LexedSource lex(Context& context, Text source);

}  // namespace zorv
