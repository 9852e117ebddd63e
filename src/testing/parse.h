// Test helper: parse Rust text that stands for a derive's input.
#pragma once

#include <string_view>
#include <utility>

#include "syntax/context.h"
#include "syntax/parser.h"
#include "syntax/small_types.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv::testing {

/// A parse as the tests read it: the definition, and the failure and
/// diagnostic that the parse left on a context of its own.
struct Parsed {
  explicit Parsed(Arena& arena) : definition(arena) {}

  TypeDefinition definition;
  FailureKind failure = FailureKind::None;
  Diagnostic error;

  bool failed() const { return failure != FailureKind::None; }
};

/// Parses `input` in `arena`, as the core does.
Parsed parse_type_definition(Arena& arena, TokenSlice input);

/// A derive input lexed and parsed, both in the test arena; the definition
/// views `tokens`.
struct ParsedInput {
  TokenStream tokens;
  TypeDefinition definition;

  explicit ParsedInput(TokenStream input) : tokens(std::move(input)), definition(tokens.arena()) {}
  ParsedInput(const ParsedInput&) = delete;
  ParsedInput& operator=(const ParsedInput&) = delete;
  ParsedInput(ParsedInput&&) = default;
  ParsedInput& operator=(ParsedInput&&) = default;
};

/// Lexes and parses `rust_text`, failing the test when it does not parse.
/// `definition` views the tokens' storage in the arena, which stays where
/// it is when the value moves.
ParsedInput parse_input(std::string_view rust_text);

}  // namespace zorv::testing
