// The parser of a derive's input.
//
// It accepts every struct, enum and union that the host accepts, looking
// through the invisible groups that declarative macros wrap their fragments
// in. It never recurses: a group is skipped through its partner index, and
// generic argument lists are tracked with a depth counter, so any nesting
// depth parses in linear time with bounded stack.
#pragma once

#include <string>
#include <vector>

#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// One message of a parse error, pointing at the tokens where it went wrong:
/// `start` is the span of the first of them and `end` of the last. When the
/// input ended too early, both are the span of its last token, or the call
/// site when the input is empty.
struct Diagnostic {
  std::string message;
  Span start = Span::call_site();
  Span end = Span::call_site();
};

struct ParseError {
  std::vector<Diagnostic> diagnostics;
};

/// What `parse_type_definition` makes of an input: the definition, when the
/// error holds no diagnostics.
struct Parsed {
  TypeDefinition definition;
  ParseError error;

  bool failed() const { return !error.diagnostics.empty(); }
};

/// Parses the whole input as one type definition. The tokens' spans are the
/// input indices that the diagnostics report; the result views `input`.
Parsed parse_type_definition(const TokenStream& input);

}  // namespace zorv
