/*
 * Parses derive input and copies the outcome off a short-lived context. `parse_input` lexes first
 * and parses the stored tokens; when parsing fails it returns the definition as constructed.
 */
#include "testing/parse.h"

#include <gtest/gtest.h>

#include "testing/token_dump.h"

namespace zorv::testing {

Parsed parse_type_definition(Arena& arena, TokenSlice input) {
  Parsed parsed(arena);
  Context context(arena);
  parsed.definition = zorv::parse_type_definition(context, input);
  parsed.failure = context.failure();
  parsed.error = context.diagnostic();
  return parsed;
}

ParsedInput parse_input(std::string_view rust_text) {
  ParsedInput parsed(input_tokens(rust_text));
  Parsed result = parse_type_definition(test_arena(), parsed.tokens);
  // Tested before `failed()`, which is also true here and would report a syntax error.
  if (result.failure == FailureKind::OutOfMemory) {
    ADD_FAILURE() << "the test arena ran out of memory parsing: " << rust_text;
    return parsed;
  }
  if (result.failed()) {
    ADD_FAILURE() << "does not parse: " << rust_text << "\n" << result.error.message;
    return parsed;
  }
  parsed.definition = std::move(result.definition);
  return parsed;
}

}  // namespace zorv::testing
