// Test helpers for expansions: a derive's output with what its context
// said, the wrapper's text, and ways to pick an impl apart so a test can
// compare the piece it is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "syntax/token.h"

namespace zorv::testing {

/// The scoping wrapper up to the generated impl; the expected text of a
/// wrapped expansion is this, the impl, and `};`.
inline constexpr const char* kWrapperStart =
    "#[allow(non_upper_case_globals, unused_qualifications)] const _: () = { "
    "#[allow(clippy::useless_attribute)] #[allow(rust_2018_idioms)] "
    "extern crate zorv_traits as _zorv_traits; ";

/// The input index of the string literal in an input that starts with
/// `#[zorv_traits = "..."]`: `#`, `[`, `zorv_traits`, `=`, the literal.
inline constexpr std::uint32_t kPathLiteral = 4;

/// What `expand` gave, in the test arena.
struct Expansion {
  TokenStream tokens;
  /// The panic message when the derive refused the type; empty when it did
  /// not.
  std::string refusal;

  bool refused() const { return !refusal.empty(); }
};

/// Expands `input` with its own context, in the test arena. A failure of
/// the core (a fault or no memory) fails the test.
Expansion expansion_of(Derive derive, TokenSlice input);

/// Expands and fails the test on a refusal.
Expansion expand_accepted(Derive derive, TokenSlice input);

/// `expected` with every `path` identifier given the span of the path
/// literal, as an explicit path takes it. Fails the test unless `input`'s
/// path literal spells `path`.
TokenStream with_path_span(TokenSlice expected, std::string_view path, TokenSlice input);

/// The tokens of the method `name`, from its `#[inline]` to the end of its
/// body.
TokenSlice inline_method(TokenSlice tokens, std::string_view name);

/// The expansion with its impl's body emptied: the wrapper, if any, and the
/// header.
TokenStream impl_frame(TokenSlice tokens);

/// The names of the generated methods, in order.
std::vector<std::string> method_names(TokenSlice tokens);

}  // namespace zorv::testing
