#include "derived_types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
  for (const DeriveRequest& request : type.derives) {
    text += ' ';
    text += derive_name(request.derive);
    // Its `cfg_attr` conditions, innermost first: `Zero[inner < outer]`.
    for (auto at = request.condition; at; at = type.conditions[*at].outer) {
      const Condition& condition = type.conditions[*at];
      const Token& last = lexed.tokens[condition.last];
      const std::size_t end = lexed.offsets[condition.last] + (last.kind == TokenKind::Close ? 1 : last.text.size());
      text += at == request.condition ? "[" : " < ";
      text += source.substr(lexed.offsets[condition.first], end - lexed.offsets[condition.first]);
    }
    if (request.condition) text += ']';
  }
  text += " @";
  const Token& name = lexed.tokens[type.name];
  text += name.kind == TokenKind::Close ? source.substr(lexed.offsets[type.name], 1) : name.text;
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
      // Inside `cfg_attr`, at any depth, with each derive's conditions, and
      // in source order among plain derives.
      {"#[cfg_attr(test, derive(Zero))] struct A(f64);",
       {"#[cfg_attr(test, derive(Zero))] struct A(f64); => Zero[test] @A"}},
      {"#[cfg_attr(all(unix, feature = \"x\"), repr(C), derive(Debug, One), derive(Zero))] struct A(f64);",
       {"#[cfg_attr(all(unix, feature = \"x\"), repr(C), derive(Debug, One), derive(Zero))] struct A(f64); => "
        "One[all(unix, feature = \"x\")] Zero[all(unix, feature = \"x\")] @A"}},
      {"#[derive(Unsigned)] #[cfg_attr(a, derive(Zero), cfg_attr(b, cfg_attr(c, derive(One)), derive(Float)), "
       "derive(Signed))] struct A(f64);",
       {"#[derive(Unsigned)] #[cfg_attr(a, derive(Zero), cfg_attr(b, cfg_attr(c, derive(One)), derive(Float)), "
        "derive(Signed))] struct A(f64); => Unsigned Zero[a] One[c < b < a] Float[b < a] Signed[a] @A"}},
      // A `cfg_attr` without a condition or attributes, and what only looks
      // like a derive, name none.
      {"#[cfg_attr(derive(Zero))] #[cfg_attr(, derive(Zero))] #[cfg_attr(test, derive = Zero, derive[Zero])] "
       "#[cfg_attr(test, derive(Zero) x)] struct A(f64);",
       {}},
      // Whatever follows the attributes is taken, for the parser to refuse
      // what is not a struct, enum or union: named at its first token.
      {"#[derive(Zero)] crate struct S(f64);", {"#[derive(Zero)] crate struct S(f64); => Zero @crate"}},
      {"#[derive(Zero)] fn f() {} #[derive(One)] trait T {}",
       {"#[derive(Zero)] fn f() {} => Zero @fn", "#[derive(One)] trait T {} => One @trait"}},
      {"#[derive(Zero)] struct $name(f64);", {"#[derive(Zero)] struct $name(f64); => Zero @struct"}},
      {"struct S { #[derive(Zero)] pub f: u8 }", {"#[derive(Zero)] pub f: u8 => Zero @pub"}},
      {"mod m { #[derive(Zero)] }", {"#[derive(Zero)] => Zero @]"}},
      {"#[derive(Zero)]", {"#[derive(Zero)] => Zero @]"}},
      // Nothing of ours.
      {"#[derive(Debug, Clone)] struct A(f64);", {}},
      {"#![derive(Zero)] struct A(f64);", {}},
      {"#[derive(ZeroOne, zero, Zero<T>, Zero(x))] struct A(f64);", {}},
  };
  for (const FindCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    const LexedSource lexed = lex(row.source);
    ASSERT_FALSE(lexed.failed());
    std::vector<std::string> found;
    for (const DerivedType& type : find_derived_types(lexed.tokens)) {
      found.push_back(describe(row.source, lexed, type));
    }
    EXPECT_EQ(found, std::vector<std::string>(row.found.begin(), row.found.end()));
  }
}

}  // namespace
}  // namespace zorv::viewer
