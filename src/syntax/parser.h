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

#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// Parses the whole input as one type definition, in the context's arena;
/// the result views `input`. The parser stops at the first error, which it
/// records on the context (`FailureKind::ParseError`), its diagnostic
/// pointing at the tokens' spans, the input indices (at the last token's, or
/// the call site's when there is none, when the input ended too early). When the context has
/// failed, by that error or for want of memory, the result is incomplete:
/// check `context.failed()` before reading it.
TypeDefinition parse_type_definition(Context& context, TokenSlice input);

}  // namespace zorv
