#include "testing/parse.h"

#include <gtest/gtest.h>

#include "testing/token_dump.h"

namespace zorv::testing {

ParsedInput parse_input(std::string_view rust_text) {
  ParsedInput parsed(input_tokens(rust_text));
  Parsed result = parse_type_definition(parsed.tokens);
  if (result.failed()) {
    ADD_FAILURE() << "does not parse: " << rust_text << "\n" << result.error.message;
    return parsed;
  }
  parsed.definition = std::move(result.definition);
  return parsed;
}

}  // namespace zorv::testing
