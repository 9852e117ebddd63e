// The parser of a derive's input.
//
// It accepts every struct, enum and union that the host accepts, looking
// through the invisible groups that declarative macros wrap their fragments
// in; in a discriminant, such a group is one whole operand or type, as it is
// to the host. A discriminant ends where the host's parser ends it, or the
// parser fails: it never guesses where an enum's variants begin. It never
// recurses: a group is skipped through its partner index, and generic
// argument lists are tracked with a depth counter, so any nesting depth
// parses in linear time with bounded stack.
#pragma once

#include <string>

#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// Why an input does not parse, pointing at the tokens where it went wrong:
/// `start` is the span of the first of them and `end` of the last. When the
/// input ended too early, both are the span of its last token, or the call
/// site when the input is empty.
struct Diagnostic {
  std::string message;
  Span start = Span::call_site();
  Span end = Span::call_site();
};

/// What `parse_type_definition` makes of an input: the definition, or why
/// the input is none. The parser stops at the first error, so there is one
/// diagnostic at most.
struct Parsed {
  TypeDefinition definition;
  Diagnostic error;  // its message is empty when the input parsed

  bool failed() const { return !error.message.empty(); }
};

/// Parses the whole input as one type definition. The tokens' spans are the
/// input indices that the diagnostic reports; the result views `input`.
Parsed parse_type_definition(const TokenStream& input);

}  // namespace zorv
