#include "testing/parse.h"

#include <gtest/gtest.h>

#include <variant>

#include "testing/token_dump.h"

namespace zorv::testing {

ParsedInput parse_input(std::string_view rust_text) {
  ParsedInput parsed(input_tokens(rust_text));
  auto result = parse_type_definition(parsed.tokens);
  if (auto* error = std::get_if<ParseError>(&result)) {
    ADD_FAILURE() << "does not parse: " << rust_text << "\n"
                  << (error->diagnostics.empty() ? "" : error->diagnostics.front().message);
    return parsed;
  }
  parsed.definition = std::move(std::get<TypeDefinition>(result));
  return parsed;
}

}  // namespace zorv::testing
