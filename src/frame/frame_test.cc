/*
 * Tests the readers that take their answer from a parsed type definition: the trait-crate path,
 * the inner type of a newtype and the first enum variant with fields. The tests are mostly tables
 * of source text, parsed row by row. Where a reader can refuse, each row gets its own `Context`,
 * so a failure in one cannot show up in the next. Tokens are checked by text and by span, because
 * the span tells a token taken from the input from a generated one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/newtype.h"
#include "frame/variants.h"
#include "frame/zorv_traits.h"
#include "syntax/context.h"
#include "syntax/parser.h"
#include "testing/parse.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::parse_input;
using testing::str;
using testing::test_arena;

// One type definition and the path that `ZorvTraits::read` must take from it.
struct PathCase {
  const char* input;
  std::optional<std::string> explicit_path;  // nothing: the default path
};

TEST(ZorvTraitsTest, TheFirstMatchingAttributeNamesThePath) {
  const PathCase cases[] = {
      {"struct S(u8);", std::nullopt},
      {"#[zorv_traits = \"some_other_ident\"] struct S(u8);", "some_other_ident"},
      {"#[zorv_traits = \"_zorv_traits\"] struct S(u8);", "_zorv_traits"},
      {"#[zorv_traits = \"\\x61\\u{62}\"] struct S(u8);", "ab"},
      {"#[zorv_traits = r#\"raw\"#] struct S(u8);", "raw"},
      {"#[zorv_traits = \"self\"] struct S(u8);", "self"},
      // The host normalises this text before it judges it, so it is the
      // host's to judge.
      {"#[zorv_traits = \"\\u{340}\"] struct S(u8);", "\u0340"},
      {"#[zorv_traits = \"first\"] #[zorv_traits = 5] struct S(u8);", "first"},
      {"#[doc = \"x\"] #[zorv_traits = \"second\"] enum E { A }", "second"},
      // Only the bare identifier `zorv_traits` matches.
      {"#[::zorv_traits = 5] #[a::zorv_traits] #[zorv_traits::a = 5] #[zorv_trait = 5] struct S(u8);",
       std::nullopt},
  };
  for (const PathCase& row : cases) {
    const auto parsed = parse_input(row.input);
    Context context(test_arena());
    const ZorvTraits traits = ZorvTraits::read(context, parsed.definition);
    EXPECT_FALSE(context.failed()) << row.input << ": " << context.message();
    // The path is a single identifier token; the lines below index it, so a wrong size has to end
    // the test here.
    ASSERT_EQ(traits.path().size(), 1u) << row.input;
    const Token& path = traits.path()[0];
    EXPECT_EQ(path.kind, TokenKind::Ident) << row.input;
    // The default path is the call site's; an explicit one is the input's.
    EXPECT_EQ(!path.span.is_call_site(), row.explicit_path.has_value()) << row.input;
    if (row.explicit_path) {
      EXPECT_EQ(str(path.text), *row.explicit_path) << row.input;
      // The path takes the span of the attribute's string literal.
      ASSERT_FALSE(path.span.is_call_site()) << row.input;
      // With the attribute first in the input, the literal is token 4, after `#`, `[`, the name
      // and `=`.
      EXPECT_EQ(parsed.tokens[path.span.input_index()].kind, TokenKind::Literal) << row.input;
    } else {
      EXPECT_EQ(path.text, "_zorv_traits") << row.input;
      EXPECT_TRUE(path.span.is_call_site()) << row.input;
    }
  }
}

// The rows reach the one message by different ways. Attributes without `=` fail on their form. A
// bare identifier, a parenthesised string, a macro call and two strings in a row are no sole
// literal. The number, byte string, C string and character are single literals that do not decode
// as a string. In the last row the valid second attribute does not help, as the first one decides.
TEST(ZorvTraitsTest, RefusesAnAttributeThatIsNotAStr) {
  const char* cases[] = {
      "#[zorv_traits] struct S(u8);",
      "#[zorv_traits(some_other_ident)] struct S(u8);",
      "#[zorv_traits[x]] struct S(u8);",
      "#[zorv_traits{x}] struct S(u8);",
      "#[zorv_traits = some_other_ident] struct S(u8);",
      "#[zorv_traits = 5] struct S(u8);",
      "#[zorv_traits = b\"x\"] struct S(u8);",
      "#[zorv_traits = c\"x\"] struct S(u8);",
      "#[zorv_traits = 'x'] struct S(u8);",
      "#[zorv_traits = (\"x\")] struct S(u8);",
      "#[zorv_traits = m!(\"x\")] struct S(u8);",
      "#[zorv_traits = \"x\" \"y\"] struct S(u8);",
      "#[zorv_traits = 5] #[zorv_traits = \"later\"] struct S(u8);",
  };
  for (const char* input : cases) {
    const auto parsed = parse_input(input);
    Context context(test_arena());
    // The returned path is ignored: a refusal is reported through the context, and the path is
    // then merely the default.
    ZorvTraits::read(context, parsed.definition);
    ASSERT_EQ(context.failure(), FailureKind::Refusal) << "accepted " << input;
    EXPECT_EQ(str(context.message()), "#[zorv_traits] attribute value must be a str") << input;
  }
}

// The message quotes the decoded value, escaped again, rather than the source spelling: the raw
// string `r"a\b"` is reported as `"a\\b"`.
TEST(ZorvTraitsTest, RefusesAStrThatIsNotAnIdentifier) {
  struct Row {
    const char* input;
    const char* message;
  };
  const Row rows[] = {
      {"#[zorv_traits = \"a::b\"] struct S(u8);", "`\"a::b\"` is not a valid identifier"},
      {"#[zorv_traits = \"\"] struct S(u8);", "`\"\"` is not a valid identifier"},
      {"#[zorv_traits = r\"a\\b\"] struct S(u8);", "`\"a\\\\b\"` is not a valid identifier"},
      // Before any later attribute, as the first one decides.
      {"#[zorv_traits = \"a b\"] #[zorv_traits = \"later\"] struct S(u8);", "`\"a b\"` is not a valid identifier"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse_input(row.input);
    Context context(test_arena());
    ZorvTraits::read(context, parsed.definition);
    ASSERT_EQ(context.failure(), FailureKind::Refusal) << "accepted " << row.input;
    EXPECT_EQ(str(context.message()), row.message) << row.input;
  }
}

TEST(ZorvTraitsTest, LooksThroughTheInvisibleGroupOfAMacroLiteral) {
  // `#[zorv_traits = $value]` with `$value:literal` bound to "other".
  TokenStream tokens(test_arena());
  // Built by hand because an invisible group has no spelling in source text that could be parsed.
  tokens.push_punct('#', Spacing::Alone);
  tokens.open(Delimiter::Bracket);
  tokens.push_ident("zorv_traits");
  tokens.push_punct('=', Spacing::Alone);
  tokens.open(Delimiter::None);
  tokens.push(Token::literal("\"other\""));
  tokens.close();
  tokens.close();
  // Ends the input with `struct S;`. A unit struct is enough here, since `read` looks only at the
  // attributes.
  for (const char* rest : {"struct", "S", ";"}) {
    if (*rest == ';') {
      tokens.push_punct(';', Spacing::Alone);
    } else {
      tokens.push_ident(testing::text_of(rest));
    }
  }
  mark_as_input(tokens);
  Context context(test_arena());
  const TypeDefinition definition = parse_type_definition(context, tokens);
  ASSERT_FALSE(context.failed()) << context.message();
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  EXPECT_FALSE(context.failed()) << context.message();
  EXPECT_FALSE(traits.path()[0].span.is_call_site());
  EXPECT_EQ(traits.path()[0].text, "other");
  // The literal is token 5: `#`, `[`, the name, `=` and the opening of the invisible group come
  // before it, and that opening counts as a token.
  EXPECT_EQ(traits.path()[0].span, Span::of_input(5));
}

// A type definition and the inner type expected of it, spelled with a space between tokens.
struct InnerCase {
  const char* input;
  const char* inner;  // null: no inner type
};

// Visibility, field attributes and a trailing comma are not part of the type; in `pub (u8, u8)`
// the parentheses belong to a tuple type, not to the visibility. Shapes without an inner type give
// an empty stream and no failure, as refusing them is left to `required_newtype_inner`.
TEST(NewtypeTest, OnlyATupleStructWithOneFieldHasAnInnerType) {
  const InnerCase cases[] = {
      {"struct Meters(f64);", "f64"},
      {"struct Meters(pub f64);", "f64"},
      {"struct Meters(f64,);", "f64"},
      {"struct Meters(#[doc = \"x\"] pub(crate) Wrapping<u8>);", "Wrapping < u8 >"},
      {"struct Meters(pub (u8, u8));", "( u8 , u8 )"},
      {"struct Meters { v: f64, w: f64 }", nullptr},
      {"struct Meters {}", nullptr},
      {"struct Meters;", nullptr},
      {"struct Meters();", nullptr},
      {"struct Meters(f64, f64);", nullptr},
      {"enum Meters { A(f64) }", nullptr},
      {"union Meters { v: f64 }", nullptr},
  };
  for (const InnerCase& row : cases) {
    const auto parsed = parse_input(row.input);
    Context context(test_arena());
    const TokenStream inner = newtype_inner(context, parsed.definition);
    EXPECT_FALSE(context.failed()) << row.input << ": " << context.message();
    ASSERT_EQ(!inner.empty(), row.inner != nullptr) << row.input;
    // A row without an inner type has a null expected text, which must not reach the comparison
    // below.
    if (inner.empty()) continue;
    EXPECT_EQ(testing::rust_text(inner), row.inner) << row.input;
    // Every token of the inner type is the input token itself.
    for (const Token& token : inner.slice()) {
      ASSERT_FALSE(token.span.is_call_site()) << row.input;
      // Following the span back to the input must find the same text, so a token with another
      // token's span fails.
      EXPECT_EQ(parsed.tokens[token.span.input_index()].text, token.text) << row.input;
    }
  }
}

// Kept out of the table above because this shape is refused, where the others just yield nothing.
TEST(NewtypeTest, RefusesAStructWithOneNamedField) {
  const auto parsed = parse_input("struct Meters { v: f64 }");
  Context context(test_arena());
  newtype_inner(context, parsed.definition);
  ASSERT_EQ(context.failure(), FailureKind::Refusal) << "accepted a named field";
  EXPECT_EQ(str(context.message()),
            "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
            "tuple-style newtype, or submit a PR!");
}

// A type definition and the name of the variant that the search must stop at.
struct VariantCase {
  const char* input;
  const char* first_with_fields;  // null: every variant is a unit variant
};

// What counts is the presence of a field list, not of fields: `C()` and `A {}` are found, while a
// discriminant such as `B = 2` leaves a variant a unit variant. With two candidates, as in `B { b:
// u8 }, C(u8)`, the earlier one wins.
TEST(VariantsTest, FindsTheFirstVariantWithAFieldListEvenAnEmptyOne) {
  const VariantCase cases[] = {
      {"enum E {}", nullptr},
      {"enum E { A, B = 2, C }", nullptr},
      {"enum E { A, B(u8), C { c: u8 } }", "B"},
      {"enum E { A, B { b: u8 }, C(u8) }", "B"},
      {"enum E { A, B = 1, C() }", "C"},
      {"enum E { A {}, B }", "A"},
      {"#[repr(u8)] enum E { #[doc = \"x\"] A = 1, B(u8) = 2 }", "B"},
      // No enum, no variants.
      {"struct E(u8);", nullptr},
      {"union E { a: u8 }", nullptr},
  };
  for (const VariantCase& row : cases) {
    const auto parsed = parse_input(row.input);
    const Variant* variant = first_variant_with_fields(parsed.definition);
    ASSERT_EQ(variant != nullptr, row.first_with_fields != nullptr) << row.input;
    // Null was the expected answer for this row, so there is no name to look up.
    if (variant == nullptr) continue;
    EXPECT_EQ(str(parsed.definition.token(variant->ident).text), row.first_with_fields) << row.input;
  }
}

}  // namespace
}  // namespace zorv
