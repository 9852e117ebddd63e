/*
 * Lexes snippets of Rust and compares what `print_rust` makes of their tokens with the exact
 * expected text. The snippets are written on one line, so the line breaks and indentation in the
 * results come from the printer.
 */
#include "printer.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core_types.h"
#include "syntax/lexer.h"

namespace zorv::viewer {
namespace {

// `tokens` must lex without errors but need not be a whole Rust item: one row is a bare `if`
// expression.
struct PrintCase {
  std::string_view tokens;  // lexed, so its layout does not matter
  std::string_view printed;
};

TEST(Printer, LaysOutGeneratedCode) {
  // Between them the rows reach the choices that depend on context. The `;` in `[u8; 4]` ends no
  // line because its innermost group is a bracket, and a `,` breaks the line after a match arm but
  // not in `(M(x), M(y))`. In `Vec<Vec<u8>>` both `>` close a list, while the one in `->` closes
  // none.
  const PrintCase cases[] = {
      {"#[allow(a, b)] const _: () = { #[allow(clippy::x)] extern crate t as _t; impl _t::Zero for M {} };",
       "#[allow(a, b)]\n"
       "const _: () = {\n"
       "    #[allow(clippy::x)]\n"
       "    extern crate t as _t;\n"
       "    impl _t::Zero for M {}\n"
       "};\n"},
      {"impl ::core::ops::Add for M { type Output = Self; #[inline] fn add(self, other: Self) -> Self "
       "{ M(<f64 as ::core::ops::Add>::add(self.0, other.0)) } }",
       "impl ::core::ops::Add for M {\n"
       "    type Output = Self;\n"
       "    #[inline]\n"
       "    fn add(self, other: Self) -> Self {\n"
       "        M(<f64 as ::core::ops::Add>::add(self.0, other.0))\n"
       "    }\n"
       "}\n"},
      // Match arms and `else` chains.
      {"fn f(&self) -> Option<i64> { Some(match *self { C::A => C::A as i64, C::B => C::B as i64, }) }",
       "fn f(&self) -> Option<i64> {\n"
       "    Some(match *self {\n"
       "        C::A => C::A as i64,\n"
       "        C::B => C::B as i64,\n"
       "    })\n"
       "}\n"},
      {"if n == C::A as i64 { Some(C::A) } else if n == 1 { None } else { { None } }",
       "if n == C::A as i64 {\n"
       "    Some(C::A)\n"
       "} else if n == 1 {\n"
       "    None\n"
       "} else {\n"
       "    {\n"
       "        None\n"
       "    }\n"
       "}\n"},
      // Closures, generics, tuples and arrays.
      {"fn t(&self) -> Option<u64> { self.to_i64().map(|x| x as u64) }",
       "fn t(&self) -> Option<u64> {\n"
       "    self.to_i64().map(|x| x as u64)\n"
       "}\n"},
      {"fn from<T: P::ToPrimitive>(n: T) -> Option<Self> { <Vec<Vec<u8>> as P::ZorvCast>::from(n).map(M) }",
       "fn from<T: P::ToPrimitive>(n: T) -> Option<Self> {\n"
       "    <Vec<Vec<u8>> as P::ZorvCast>::from(n).map(M)\n"
       "}\n"},
      {"fn r(s: &str) -> Result<Self, Self::E> { let (x, y) = <[u8; 4] as T>::f(s); (M(x), M(y)) }",
       "fn r(s: &str) -> Result<Self, Self::E> {\n"
       "    let (x, y) = <[u8; 4] as T>::f(s);\n"
       "    (M(x), M(y))\n"
       "}\n"},
      {"fn d(self) -> (u64, i16, i8) { <&'a F as T>::d(self.0) }",
       "fn d(self) -> (u64, i16, i8) {\n"
       "    <&'a F as T>::d(self.0)\n"
       "}\n"},
      {"::core::compile_error! { \"no\" }", "::core::compile_error! {\n    \"no\"\n}\n"},
  };
  for (const PrintCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "tokens: " << row.tokens);
    // Declared before the context built on it, so it is destroyed after it; each row starts with a
    // fresh pair.
    Arena arena;
    Context lexing(arena);
    const LexedSource lexed = lex(lexing, as_text(row.tokens));
    // A lexing error ends the whole test here, since the printed text would then say nothing about
    // the printer.
    ASSERT_FALSE(lexing.failed());
    EXPECT_EQ(print_rust(lexed.tokens), row.printed);
  }
}

}  // namespace
}  // namespace zorv::viewer
