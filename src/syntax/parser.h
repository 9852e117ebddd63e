// The parser of a derive's input.
//
// It accepts every struct, enum and union that the host accepts, looking
// through the invisible groups that declarative macros wrap their fragments
// in, but in a discriminant: there a fragment is one whole operand or type,
// as the compiler reads it, and where the parser cannot be sure where the
// expression ends it fails rather than guess, since a wrong end would lose
// variants. It never recurses: a group is skipped through its partner
// index, generic argument lists are tracked with a depth counter and the
// fragments of a discriminant on a stack in the arena, so any nesting depth
// parses in linear time with bounded stack.
#pragma once

#include "syntax/small_types.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// Why an input does not parse, pointing at the tokens where it went wrong:
/// `start` is the span of the first of them and `end` of the last. When the
/// input ended too early, both are the span of its last token, or the call
/// site when the input is empty.
struct Diagnostic {
  Text message;  // in the arena, or static
  Span start = Span::call_site();
  Span end = Span::call_site();
};

/// What `parse_type_definition` makes of an input: the definition, or why
/// the input is none. The parser stops at the first error, so there is one
/// diagnostic at most.
struct Parsed {
  explicit Parsed(Arena& arena) : definition(arena) {}

  TypeDefinition definition;
  Diagnostic error;  // its message is empty when the input parsed

  bool failed() const { return !error.message.empty(); }
};

/// Parses the whole input as one type definition, in `arena`. The tokens'
/// spans are the input indices that the diagnostic reports; the result
/// views `input`. When the arena runs out of memory the result is
/// incomplete and the arena says so: check it before reading the result.
Parsed parse_type_definition(Arena& arena, TokenSlice input);

}  // namespace zorv
