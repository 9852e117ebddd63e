/*
 * Checks the code that `from_primitive` generates for enums and tuple newtypes, the shapes that it
 * and `ToPrimitive` refuse, and the memory that a long enum costs. The expansion tests lex an
 * input, expand it and compare the result token by token with an expected text, whose marked
 * tokens are taken from that same input. The refusal test runs one table over both derives. The
 * memory test calls the parser and `expand` directly, each with an arena on a counting allocator,
 * and bounds the expansion by what parsing alone takes.
 */
#include "conversions/from_primitive.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "expand.h"
#include "syntax/context.h"
#include "syntax/parser.h"
#include "syntax/small_types.h"
#include "syntax/token.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_accepted;
using testing::Expansion;
using testing::expansion_of;
using testing::expected_tokens;
using testing::impl_frame;
using testing::inline_method;
using testing::kPathLiteral;
using testing::kWrapperStart;
using testing::method_names;
using testing::with_path_span;
using testing::input_tokens;
using testing::same_tokens;

// The `from_u64` of every enum, which only forwards to `from_i64`.
constexpr const char* kEnumFromU64 =
    "#[inline] fn from_u64(n: u64) -> ::core::option::Option<Self> { Self::from_i64(n as i64) } ";

struct ExpansionCase {
  const char* input;
  std::string expected;  // `«...»` marks tokens copied from the input
};

TEST(FromPrimitiveTest, ExpandsEnumsTokenByToken) {
  // Each variant becomes an `if` that ends in an open `else`, which the next clause or the closing
  // `{ None }` block completes: three variants give three `if`s and one fallback. `Empty` has no
  // clause, which leaves the bare block as the whole body and `_` as the parameter.
  const ExpansionCase cases[] = {
      // Implicit and explicit discriminants give clauses of one form; the
      // values reach the output only through the casts.
      {"enum Color { Red, Blue, Green = 42 }",
       std::string(kWrapperStart) +
           "impl _zorv_traits::FromPrimitive for «Color» { "
           "#[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64) -> ::core::option::Option<Self> { "
           "if n == «Color»::«Red» as i64 { ::core::option::Option::Some(«Color»::«Red») } "
           "else if n == «Color»::«Blue» as i64 { ::core::option::Option::Some(«Color»::«Blue») } "
           "else if n == «Color»::«Green» as i64 { ::core::option::Option::Some(«Color»::«Green») } "
           "else { ::core::option::Option::None } } " +
           kEnumFromU64 + "} };"},
      {"enum Empty {}",
       std::string(kWrapperStart) +
           "impl _zorv_traits::FromPrimitive for «Empty» { "
           "#[allow(trivial_numeric_casts)] #[inline] fn from_i64(_: i64) -> ::core::option::Option<Self> { "
           "{ ::core::option::Option::None } } " +
           kEnumFromU64 + "} };"},
      // Generics, visibility, `repr` and variant attributes are not copied.
      {"#[repr(i8)] pub enum Sign<T> where T: Copy { #[doc = \"x\"] Minus = -1, Plus = 1 << 4 }",
       std::string(kWrapperStart) +
           "impl _zorv_traits::FromPrimitive for «Sign» { "
           "#[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64) -> ::core::option::Option<Self> { "
           "if n == «Sign»::«Minus» as i64 { ::core::option::Option::Some(«Sign»::«Minus») } "
           "else if n == «Sign»::«Plus» as i64 { ::core::option::Option::Some(«Sign»::«Plus») } "
           "else { ::core::option::Option::None } } " +
           kEnumFromU64 + "} };"},
  };
  for (const ExpansionCase& row : cases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expand_accepted(Derive::FromPrimitive, input);
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(row.expected, input))) << row.input;
  }
}

TEST(FromPrimitiveTest, ForwardsEveryConversionOfANewtypeInTraitOrder) {
  // The 14 methods are checked in three views: the impl with its methods taken out, one method in
  // full, and the list of names. A method calls its namesake on the inner type and maps the result
  // through the constructor, so a `None` from the inner type stays `None`.
  const TokenStream input = input_tokens("struct Meters(f64);");
  const Expansion expansion = expand_accepted(Derive::FromPrimitive, input);
  EXPECT_TRUE(same_tokens(
      impl_frame(expansion.tokens),
      expected_tokens(std::string(kWrapperStart) + "impl _zorv_traits::FromPrimitive for «Meters» {} };", input)));
  EXPECT_TRUE(same_tokens(
      inline_method(expansion.tokens, "from_u8"),
      expected_tokens("#[inline] fn from_u8(n: u8) -> ::core::option::Option<Self> { "
                      "<«f64» as _zorv_traits::FromPrimitive>::from_u8(n).map(«Meters») }",
                      input)));
  // The order is that of the `kPrimitives` table, from which `from_primitive` makes one method per
  // entry; moving or adding an entry there means changing this list as well.
  const std::vector<std::string> in_trait_order = {
      "from_i64",   "from_u64", "from_isize", "from_i8",  "from_i16",  "from_i32", "from_i128",
      "from_usize", "from_u8",  "from_u16",   "from_u32", "from_u128", "from_f32", "from_f64",
  };
  EXPECT_EQ(method_names(expansion.tokens), in_trait_order);
}

TEST(FromPrimitiveTest, AnExplicitPathNamesTheTraitCrateEverywhereWithoutAWrapper) {
  const TokenStream enum_input =
      input_tokens("#[zorv_traits = \"some_other_ident\"] enum Color { Red, Blue, Green = 42 }");
  // `kPathLiteral` is a fixed index, right only while the attribute comes first in the input: `#`,
  // `[`, `zorv_traits` and `=` are tokens 0 to 3 and the literal is 4. Checking the text here
  // keeps a changed input from giving the paths the span of another token.
  ASSERT_EQ(enum_input[kPathLiteral].text, "\"some_other_ident\"");
  // The path in the output is a new identifier, not a copy of the quoted literal, so it cannot be
  // marked in the expected text; `with_path_span` gives it the literal's span before the
  // comparison.
  EXPECT_TRUE(same_tokens(
      expand_accepted(Derive::FromPrimitive, enum_input).tokens,
      with_path_span(
          expected_tokens(
              "impl some_other_ident::FromPrimitive for «Color» { "
              "#[allow(trivial_numeric_casts)] #[inline] fn from_i64(n: i64) -> ::core::option::Option<Self> { "
              "if n == «Color»::«Red» as i64 { ::core::option::Option::Some(«Color»::«Red») } "
              "else if n == «Color»::«Blue» as i64 { ::core::option::Option::Some(«Color»::«Blue») } "
              "else if n == «Color»::«Green» as i64 { ::core::option::Option::Some(«Color»::«Green») } "
              "else { ::core::option::Option::None } } " +
                  std::string(kEnumFromU64) + "}",
              enum_input),
          "some_other_ident", enum_input)));

  const TokenStream newtype_input = input_tokens("#[zorv_traits = \"some_other_ident\"] struct Meters(f64);");
  const Expansion newtype = expand_accepted(Derive::FromPrimitive, newtype_input);
  EXPECT_TRUE(same_tokens(
      impl_frame(newtype.tokens),
      with_path_span(expected_tokens("impl some_other_ident::FromPrimitive for «Meters» {}", newtype_input),
                     "some_other_ident", newtype_input)));
  EXPECT_TRUE(same_tokens(
      inline_method(newtype.tokens, "from_f64"),
      with_path_span(expected_tokens("#[inline] fn from_f64(n: f64) -> ::core::option::Option<Self> { "
                                     "<«f64» as some_other_ident::FromPrimitive>::from_f64(n).map(«Meters») }",
                                     newtype_input),
                     "some_other_ident", newtype_input)));
  // The header and each of the 14 calls name the path, at the literal's span.
  std::vector<Span> paths;
  for (const Token& token : newtype.tokens.slice()) {
    EXPECT_FALSE(token.is_ident("_zorv_traits"));
    if (token.is_ident("some_other_ident")) paths.push_back(token.span);
  }
  // One comparison checks number and spans: a method that missed the path would shorten the list,
  // and a path with the call site's span would differ in its place.
  EXPECT_EQ(paths, std::vector<Span>(15, Span::of_input(kPathLiteral)));
}

struct RefusalCase {
  Derive derive;
  const char* input;
  const char* message;
};

// Both conversions check the shape the same way, each in its own name.
TEST(PrimitiveConversionsTest, RefuseOtherShapesWithTheMessageOfTheFirstFailedCheck) {
  // A struct with one named field is a newtype in a style that is not handled, and has its own
  // message. With no field or two it is no newtype at all, and is reported like a union.
  constexpr const char* kNamed =
      "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
      "tuple-style newtype, or submit a PR!";
  constexpr const char* kNotAStr = "#[zorv_traits] attribute value must be a str";
  constexpr Derive kFrom = Derive::FromPrimitive;
  constexpr Derive kTo = Derive::ToPrimitive;
  // A variant counts as having fields by its form, not by their number: `B()` and `B {}` are
  // refused although both are empty. The rows with both a bad attribute and a wrong shape break
  // two checks at once. `from_primitive` reads the attribute first and tests `context.failed()`
  // only after the shape checks, so these rows show that the first message is the one that
  // remains.
  const RefusalCase cases[] = {
      {kFrom, "struct Meters;", "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kFrom, "struct Meters(f64, f64);",
       "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kFrom, "struct Meters();", "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kFrom, "struct Meters {}", "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kFrom, "struct Meters { v: f64, w: f64 }",
       "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kFrom, "union Meters { v: f64 }",
       "`FromPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      // The first variant with fields is named, wherever it stands.
      {kFrom, "enum E { A, B(u8), C { x: u8 } }",
       "`FromPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kFrom, "enum E { C { x: u8 }, A, B(u8) }",
       "`FromPrimitive` can be applied only to unitary enums and newtypes, E::C is either struct or tuple"},
      {kFrom, "enum E { A, B() }",
       "`FromPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kFrom, "enum E { A, B {} }",
       "`FromPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kFrom, "struct Meters { v: f64 }", kNamed},
      // The attribute is read before the shape.
      {kFrom, "#[zorv_traits = 5] enum E { A, B(u8) }", kNotAStr},
      {kFrom, "#[zorv_traits] struct Meters { v: f64 }", kNotAStr},
      {kFrom, "#[zorv_traits(x)] struct Meters;", kNotAStr},
      {kTo, "struct Meters;", "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "struct Meters(f64, f64);", "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "struct Meters();", "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "struct Meters {}", "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "struct Meters { v: f64, w: f64 }",
       "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "union Meters { v: f64 }", "`ToPrimitive` can be applied only to enums and newtypes, Meters is neither"},
      {kTo, "enum E { A, B(u8), C { x: u8 } }",
       "`ToPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kTo, "enum E { C { x: u8 }, A, B(u8) }",
       "`ToPrimitive` can be applied only to unitary enums and newtypes, E::C is either struct or tuple"},
      {kTo, "enum E { A, B() }",
       "`ToPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kTo, "enum E { A, B {} }",
       "`ToPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple"},
      {kTo, "struct Meters { v: f64 }", kNamed},
      {kTo, "#[zorv_traits = 5] enum E { A, B(u8) }", kNotAStr},
      {kTo, "#[zorv_traits] struct Meters { v: f64 }", kNotAStr},
      {kTo, "#[zorv_traits(x)] struct Meters;", kNotAStr},
  };
  for (const RefusalCase& row : cases) {
    // The table repeats its inputs for both derives, so the input printed with a failure does not
    // tell which of them ran.
    SCOPED_TRACE(testing::str(derive_name(row.derive)));
    const Expansion expansion = expansion_of(row.derive, input_tokens(row.input));
    ASSERT_TRUE(expansion.refused()) << row.input;
    EXPECT_EQ(expansion.refusal, row.message) << row.input;
    EXPECT_TRUE(expansion.tokens.empty()) << row.input;
  }
}


// The longest enum whose `from_i64` is one `if ... else if ...` chain; a
// longer one gets a statement per variant, none nested in another.
constexpr std::size_t kLongestChain = 4096;

TEST(FromPrimitiveTest, ALongerEnumThanTheLongestChainGetsAStatementPerVariant) {
  // The two sizes are the last chain and the first long form: 4096 variants still nest, 4097 do
  // not. `kLongestChain` repeats `kLongestFromI64Chain`, which is local to the source file of
  // `from_primitive`, so a change there has to be made here too.
  for (const std::size_t count : {kLongestChain, kLongestChain + 1}) {
    std::string input_text = "enum Long { ";
    std::string body;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string variant = "«V" + std::to_string(i) + "»";
      input_text += "V" + std::to_string(i) + ", ";
      // A clause of the chain yields its value and leaves an `else` open for what follows. A
      // statement of the long form stands alone, so it needs `return` to end the function with its
      // value.
      if (count == kLongestChain) {
        body += "if n == «Long»::" + variant + " as i64 { ::core::option::Option::Some(«Long»::" + variant +
                ") } else ";
      } else {
        body += "if n == «Long»::" + variant + " as i64 { return ::core::option::Option::Some(«Long»::" +
                variant + "); } ";
      }
    }
    input_text += "}";
    body += count == kLongestChain ? "{ ::core::option::Option::None }" : "::core::option::Option::None";
    const TokenStream input = input_tokens(input_text);
    const Expansion expansion = expand_accepted(Derive::FromPrimitive, input);
    EXPECT_TRUE(same_tokens(expansion.tokens,
                            expected_tokens(std::string(kWrapperStart) +
                                                "impl _zorv_traits::FromPrimitive for «Long» { "
                                                "#[allow(trivial_numeric_casts)] #[inline] "
                                                "fn from_i64(n: i64) -> ::core::option::Option<Self> { " +
                                                body + " } " + kEnumFromU64 + "} };",
                                            input)))
        << count << " variants";
  }
}

// Gives blocks from `malloc` and counts their bytes. An arena gives its
// blocks back only when it goes, so the count is what it held at its peak.
struct CountingAllocator {
  // The allocator carries plain function pointers and `this`, so this object has to stay where it
  // is and outlive the arenas built on it.
  Allocator allocator() { return Allocator{allocate, release, this}; }
  static void* allocate(void* context, std::size_t size) {
    static_cast<CountingAllocator*>(context)->bytes += size;
    return std::malloc(size);
  }
  // `free` needs neither the object nor the size, and `bytes` is not lowered, so the total can
  // still be read once the arena is gone.
  static void release(void*, void* block) { std::free(block); }

  std::size_t bytes = 0;
};

// The bytes that an arena of its own takes for `run(context)`.
template <typename Run>
std::size_t bytes_taken(const Run& run) {
  // Declared outside the inner block, so that the arena gives its blocks back through a counter
  // that still exists. What `run` makes in the context dies with the arena: only plain values may
  // be carried out of it.
  CountingAllocator counting;
  {
    Arena arena(counting.allocator());
    Context context(arena);
    run(context);
  }
  return counting.bytes;
}

// A long enum's rows are nearly all of its impl, and each is written once:
// an expansion holds its parsed input, its output and little more, and no
// stream of the rows apart from where they stay. ToPrimitive's rows stay in
// its `match`, which is made apart and copied into the impl.
TEST(PrimitiveConversionsTest, ALongEnumsRowsAreWrittenOnceWhereTheyStay) {
  struct CopiesCase {
    Derive derive;
    std::size_t copies;  // of the output's tokens that the expansion holds at most
  };
  // `from_primitive` hands its rows to the impl's template as `VariantRows`, not as a finished
  // stream, which is why one copy is enough for it.
  const CopiesCase cases[] = {{Derive::FromPrimitive, 1}, {Derive::ToPrimitive, 2}};
  // For `FromPrimitive` the two counts take the two forms of `from_i64`: 4096 variants give the
  // chain and 12288 the long form.
  for (const std::size_t count : {kLongestChain, 3 * kLongestChain}) {
    std::string input_text = "enum Long {";
    for (std::size_t i = 0; i < count; ++i) input_text += " V" + std::to_string(i) + ",";
    const TokenStream input = input_tokens(input_text + " }");
    // Parsing is measured by itself because `expand` parses too; with its share known, the bound
    // can be put in terms of the output.
    const std::size_t parsed = bytes_taken([&](Context& context) { parse_type_definition(context, input); });
    for (const CopiesCase& c : cases) {
      std::size_t output_bytes = 0;
      const std::size_t expanded = bytes_taken([&](Context& context) {
        const TokenStream output = expand(context, c.derive, input);
        // A failed expansion would give a small output or none, and the bound could then hold
        // without telling anything about the rows.
        EXPECT_FALSE(context.failed()) << context.message();
        output_bytes = output.size() * sizeof(Token);
      });
      // A quarter more for the streams' first room and the texts lexed, and
      // a block of the arena's largest size, which its last small
      // allocations may open.
      constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
      // With B for the output's bytes, the limit beyond parsing is 1.25 B + 1 MiB for
      // `FromPrimitive` and 2.25 B + 1 MiB for `ToPrimitive`. The slack over the allowed copies is
      // thus B / 4 + 1 MiB, which one more copy of B exceeds as soon as B is over 4/3 MiB.
      EXPECT_LT(expanded, parsed + c.copies * output_bytes + output_bytes / 4 + kLargestBlock)
          << testing::str(derive_name(c.derive)) << ", " << count << " variants: " << expanded << " bytes, "
          << parsed << " to parse, for an output of " << output_bytes;
    }
  }
}

}  // namespace
}  // namespace zorv
