#include "derived_types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "syntax/lexer.h"

namespace zorv::viewer {
namespace {

struct FindCase {
  std::string_view source;
  // Per type found: its source text from the first attribute to the end,
  // then `=>` and its derives.
  std::vector<std::string_view> found;
};

std::string describe(std::string_view source, const LexedSource& lexed, const DerivedType& type) {
  const Token& last = lexed.tokens[type.last];
  const std::size_t end = lexed.offsets[type.last] + (last.kind == TokenKind::Close ? 1 : last.text.size());
  std::string text(source.substr(lexed.offsets[type.first], end - lexed.offsets[type.first]));
  text += " =>";
  for (const Derive derive : type.derives) {
    text += ' ';
    text += *derive_name(derive);
  }
  text += " @";
  text += lexed.tokens[type.name].text;
  return text;
}

TEST(DerivedTypes, FindsEveryTypeThatDerivesOneOfOurs) {
  const FindCase cases[] = {
      {"#[derive(Debug, Zero, zorv_derive::One, ::zorv_derive::Float)] struct A(f64);",
       {"#[derive(Debug, Zero, zorv_derive::One, ::zorv_derive::Float)] struct A(f64); => Zero One Float @A"}},
      // Every outer attribute is part of the input, doc comments too.
      {"/// Meters.\n#[derive(Zero)]\n#[repr(transparent)]\n#[derive(Clone, One)]\npub struct M(f64);",
       {"/// Meters.\n#[derive(Zero)]\n#[repr(transparent)]\n#[derive(Clone, One)]\npub struct M(f64); => Zero One "
        "@M"}},
      {"#[derive(FromPrimitive)] pub(crate) enum E { A, B = 3 } fn f() {}",
       {"#[derive(FromPrimitive)] pub(crate) enum E { A, B = 3 } => FromPrimitive @E"}},
      {"#[derive(Unsigned)] union U { a: u8 }", {"#[derive(Unsigned)] union U { a: u8 } => Unsigned @U"}},
      {"#[derive(Zero)] struct N { v: f64 }", {"#[derive(Zero)] struct N { v: f64 } => Zero @N"}},
      {"#[derive(Unsigned)] struct Unit; struct Later;", {"#[derive(Unsigned)] struct Unit; => Unsigned @Unit"}},
      // Braces in generic parameters and `->` in bounds end nothing.
      {"#[derive(Zero)] struct A<const N: usize = { 3 }>([u8; N]);",
       {"#[derive(Zero)] struct A<const N: usize = { 3 }>([u8; N]); => Zero @A"}},
      {"#[derive(Zero)] struct A<F: Fn() -> u8>(F) where F: Copy;",
       {"#[derive(Zero)] struct A<F: Fn() -> u8>(F) where F: Copy; => Zero @A"}},
      // At any depth, in source order.
      {"mod m { #[derive(One)] struct B(u8); } fn f() { #[derive(Zero)] struct C(u8); }",
       {"#[derive(One)] struct B(u8); => One @B", "#[derive(Zero)] struct C(u8); => Zero @C"}},
      // A definition cut short runs to the end of its group.
      {"mod m { #[derive(Zero)] struct A(f64) }", {"#[derive(Zero)] struct A(f64) => Zero @A"}},
      // Nothing of ours, or not on a struct, enum or union.
      {"#[derive(Debug, Clone)] struct A(f64);", {}},
      {"#[derive(Zero)] fn f() {} #[derive(One)] trait T {}", {}},
      {"#[cfg_attr(test, derive(Zero))] struct A(f64);", {}},
      {"#![derive(Zero)] struct A(f64);", {}},
      {"#[derive(ZeroOne, zero, Zero<T>)] struct A(f64);", {}},
      {"#[derive(Zero)] struct $name(f64);", {}},
      {"struct S { #[derive(Zero)] pub f: u8 }", {}},
  };
  for (const FindCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    const auto lexed = lex_with_offsets(row.source);
    const auto* source = std::get_if<LexedSource>(&lexed);
    ASSERT_NE(source, nullptr);
    std::vector<std::string> found;
    for (const DerivedType& type : find_derived_types(source->tokens)) {
      found.push_back(describe(row.source, *source, type));
    }
    EXPECT_EQ(found, std::vector<std::string>(row.found.begin(), row.found.end()));
  }
}

}  // namespace
}  // namespace zorv::viewer
