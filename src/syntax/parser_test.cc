/*
 * Tests the type definition parser and `copy_balanced`, mostly with tables of Rust source. A row's
 * source is lexed, each `$( ... )` in it becomes an invisible group, the tokens are marked with
 * their indices and parsed, and the outcome is either written out as one line of text and compared
 * or checked as a diagnostic with the token indices it points at. A generator adds random enums,
 * writing each one's expected text along with its source, and the last tests repeat their work
 * with a growing ration of memory blocks. A definition views its input, so a row's token stream
 * has to stay alive until the result has been read.
 */
#include "syntax/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/small_types.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"
#include "testing/parse.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Parsed;
using testing::parse_type_definition;
using testing::str;
using testing::test_arena;
using testing::text_of;

// Lexes `source` as a derive's input, turning every `$( ... )` into an
// invisible group, as a declarative macro leaves its fragments.
TokenStream input_with_invisible_groups(std::string_view source) {
  // Lexing comes first, so the rewriting below works on whole tokens: a `$(` inside a string
  // literal stays part of that literal.
  const testing::Lexed lexed = testing::lex_in(test_arena(), text_of(source));
  TokenStream input(test_arena());
  // A source that does not lex is a mistake in the table. It is reported here with the lexer's
  // message, and the caller goes on with an empty stream.
  if (lexed.failed()) {
    ADD_FAILURE() << "does not lex: " << lexed.message;
    return input;
  }
  const TokenStream& tokens = lexed.tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // The bound on `i + 1` is tested before the next token is read, since a `$` may be the last
    // token. A `$` with anything but `(` after it is pushed as it stands.
    if (token.is_punct('$') && i + 1 < tokens.size() && tokens[i + 1].is_open(Delimiter::Parenthesis)) {
      input.open(Delimiter::None);
      // Steps over the `(`, since the opening marker stands for both `$` and `(`. A fragment
      // therefore takes one index at each end: in `enum E { A = $(1, B) }` the marker is token 5,
      // `1` is 6 and the `,` is 7, and the error rows count that way.
      ++i;
    } else if (token.kind == TokenKind::Open) {
      input.open(token.delimiter);
    } else if (token.kind == TokenKind::Close) {
      input.close();  // takes the delimiter of the group it closes
    } else {
      input.push(token);
    }
  }
  // Marking comes last because the spans are indices into the finished stream. The lexed tokens
  // have one more for each fragment, so their positions would be off after the first `$(`.
  mark_as_input(input);
  return input;
}

// Rust text of the tokens, with the markers of invisible groups as `⟦` `⟧`.
std::string render(TokenSlice tokens) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += ' ';
    if (token.is_open(Delimiter::None)) {
      out += "⟦";
    } else if (token.is_close(Delimiter::None)) {
      out += "⟧";
    } else {
      out += testing::rust_text(token);
    }
  }
  return out;
}

// Goes through `copy_balanced`, so a marker whose partner lies outside `range` is left out, and so
// is an empty invisible group. The expected shapes can therefore hold only whole, filled `⟦ ... ⟧`
// pairs. A false return would mean that the arena had no memory left, and fails the test.
std::string render(TokenSlice input, TokenRange range) {
  TokenStream copy(test_arena());
  EXPECT_TRUE(copy_balanced(input, range, copy));
  return render(copy);
}

// Applied to the expected and the actual text alike, so rows can be spaced for reading although
// `render` puts a blank between any two tokens, as in `Vec < u8 >`.
std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// Long generated inputs are shown by their start only.
std::string shown(std::string_view source) {
  return source.size() <= 120 ? std::string(source) : std::string(source.substr(0, 120)) + "...";
}

// A definition keeps its own attributes as separate entries, unlike those of its fields and
// variants, so each range is rendered alone.
std::string summarize_attributes(TokenSlice input, const Array<Attribute>& attributes) {
  std::string out;
  for (const Attribute& attribute : attributes) out += render(input, attribute.range) + " ";
  return out;
}

// The attributes of a field or variant, which are kept as one range.
std::string summarize_attributes(TokenSlice input, TokenRange attributes) {
  return attributes.empty() ? "" : render(input, attributes) + " ";
}

// The brackets show how much the parser took as the visibility. Without them `pub (crate::X)`, a
// `pub` before a type in parentheses, and a restricted `pub(crate)` would look alike in kind; they
// are shown as `[pub] (crate::X)` and `[pub(crate)]`.
std::string summarize_visibility(TokenSlice input, TokenRange visibility) {
  return visibility.empty() ? "" : "[" + render(input, visibility) + "] ";
}

// `{name: type | ...}`, `(type | ...)`, or nothing for unit fields; each
// field with its attributes and `[visibility]`.
std::string summarize(const TypeDefinition& definition, const Fields& fields) {
  const TokenSlice input = definition.input;
  // Unit fields give no text at all, which keeps the variants `A`, `B()` and `C {}` apart:
  // nothing, an empty `()` and an empty `{}`.
  if (fields.kind == FieldsKind::Unit) return "";
  std::string out = fields.kind == FieldsKind::Named ? "{" : "(";
  for (std::uint32_t i = 0; i < fields.count; ++i) {
    // The fields of the whole definition share one list, and `fields` names a run of it by its
    // first entry and count. `definition.field` turns the position within the run into the entry.
    const Field& field = definition.field(fields, i);
    // Fields are set apart by ` | ` and not by `,`, so a comma in a shape is one that the parser
    // kept inside a field. `(u8, u8)` as the only field of a tuple struct shows as `((u8, u8))`,
    // two fields as `(u8 | u8)`.
    if (i > 0) out += " | ";
    out += summarize_attributes(input, field.attributes) + summarize_visibility(input, field.visibility);
    // The name is kept as a token index, and it is read for named fields only.
    if (fields.kind == FieldsKind::Named) out += str(input[field.name].text) + ": ";
    out += render(input, field.type);
  }
  return out + (fields.kind == FieldsKind::Named ? "}" : ")");
}

// Writes the parts in a fixed order, whatever order the source had, with the where-clause last. So
// `struct W<F> where F: Fn() -> Option<u8>, { f: F }` shows its body first and then the clause,
// and one form serves for clauses before and after the fields.
std::string summarize(const TypeDefinition& definition) {
  const TokenSlice input = definition.input;
  std::string out = summarize_attributes(input, definition.attributes);
  out += summarize_visibility(input, definition.visibility);
  switch (definition.kind) {
    case BodyKind::Struct: out += "struct "; break;
    case BodyKind::Enum: out += "enum "; break;
    case BodyKind::Union: out += "union "; break;
  }
  out += str(definition.token(definition.name).text);
  // The range takes in its angle brackets, so the empty list of `struct E<>;` still holds two
  // tokens and is shown, while a definition without a list shows nothing.
  if (!definition.generics.empty()) out += render(input, definition.generics);
  if (definition.kind == BodyKind::Enum) {
    out += " {";
    for (std::size_t i = 0; i < definition.variants.size(); ++i) {
      const Variant& variant = definition.variants[i];
      // The same separator as between fields, and it is what makes a lost variant visible: `A = 1
      // | B` is two variants, while `A = 1, B` would be one whose discriminant ran on over the
      // comma.
      if (i > 0) out += " | ";
      out += summarize_attributes(input, variant.attributes);
      out += str(definition.token(variant.ident).text) + summarize(definition, variant.fields);
      // The range begins after the `=`, so the sign is written here. An empty range means that the
      // variant has no discriminant.
      if (!variant.discriminant.empty()) out += " = " + render(input, variant.discriminant);
    }
    out += "}";
  } else {
    // Only a unit struct gets a `;`. The one that ends a tuple struct belongs to no range, nor
    // does a trailing comma after the last field, so `struct S(u8,);` shows as `struct S(u8)`.
    out += definition.fields.kind == FieldsKind::Unit ? ";" : summarize(definition, definition.fields);
  }
  // The range includes the word `where`, so a clause without predicates is still not empty:
  // `struct Empty where {}` shows as `struct Empty {} where`. A trailing comma in the clause is
  // kept too.
  if (!definition.where_clause.empty()) out += " " + render(input, definition.where_clause);
  return out;
}

struct ShapeRow {
  std::string source;
  std::string shape;  // as `summarize` writes it; spaces do not matter
};

// Checks that each source parses to its shape. A row that fails to parse is reported and skipped,
// since the definition of a failed parse is incomplete, and the rows after it still run.
void expect_shapes(const std::vector<ShapeRow>& rows) {
  for (const ShapeRow& row : rows) {
    // The definition views these tokens, so the stream is held in a variable until `summarize` has
    // read them.
    const TokenStream input = input_with_invisible_groups(row.source);
    const Parsed result = parse_type_definition(test_arena(), input);
    if (result.failed()) {
      ADD_FAILURE() << "does not parse: " << shown(row.source) << "\n  " << result.error.message;
      continue;
    }
    const std::string shape = summarize(result.definition);
    EXPECT_EQ(without_spaces(shape), without_spaces(row.shape)) << "input: " << shown(row.source);
  }
}

// Covers the plain syntax, where several rows turn on one token. In `struct T(...)` a parenthesis
// after `pub` belongs to the visibility for `pub(crate) u8`, but `pub (u8, u8)`, `pub (crate::X)`,
// `pub(self,)` and `pub ()` are a bare `pub` before a type, the third because of its comma.
TEST(ParseTypeDefinition, ParsesValidDefinitions) {
  // A `>` counts only where it can close a `<` of the same list. In `struct F<F: Fn(u8) -> u8 =
  // fn(u8) -> u8, const N: usize = { 1 > 2 }>(F);` neither the arrows nor the comparison in braces
  // end the parameters, and `F` is found as the one field. Likewise the two `>` of `Vec<Vec<u8>>`
  // close two lists.
  expect_shapes({
      {"struct Unit;", "struct Unit;"},
      {"pub struct S { pub a: u8, pub(crate) b: u16, pub(self) c: u32, pub(super) d: u64,"
       " pub(in a::b) e: i8, pub(in ::c) f: i16, g: i32, }",
       "[pub] struct S {[pub] a: u8 | [pub(crate)] b: u16 | [pub(self)] c: u32 | [pub(super)] d: u64 |"
       " [pub(in a::b)] e: i8 | [pub(in ::c)] f: i16 | g: i32}"},
      {"struct T(pub (u8, u8), pub(crate) u8, (u8,), pub (crate::X), pub(self,), pub ());",
       "struct T([pub] (u8, u8) | [pub(crate)] u8 | (u8,) | [pub] (crate::X) | [pub] (self,) | [pub] ())"},
      {"pub(crate) struct S(u8,);", "[pub(crate)] struct S(u8)"},
      {"struct G<'a, 'b: 'a, T: ?Sized + 'a, U = Vec<Vec<u8>>, const N: usize = { 1 + 2 },"
       " F: for<'c> Fn(&'c u8) -> &'c u8, const M: bool = true>(&'a T, [U; N], F);",
       "struct G<'a, 'b: 'a, T: ?Sized + 'a, U = Vec<Vec<u8>>, const N: usize = { 1 + 2 },"
       " F: for<'c> Fn(&'c u8) -> &'c u8, const M: bool = true>(&'a T | [U; N] | F)"},
      {"struct I<T: Iterator<Item = Vec<u8>>>(T);", "struct I<T: Iterator<Item = Vec<u8>>>(T)"},
      {"struct F<F: Fn(u8) -> u8 = fn(u8) -> u8, const N: usize = { 1 > 2 }>(F);",
       "struct F<F: Fn(u8) -> u8 = fn(u8) -> u8, const N: usize = { 1 > 2 }>(F)"},
      {"struct E<>;", "struct E<>;"},
      {"struct W<T>(T) where T: Copy, for<'a> &'a T: Into<u8>;",
       "struct W<T>(T) where T: Copy, for<'a> &'a T: Into<u8>"},
      {"struct W<F>(F) where F: Fn();", "struct W<F>(F) where F: Fn()"},
      {"struct W<F> where F: Fn() -> Option<u8>, { f: F }", "struct W<F> {f: F} where F: Fn() -> Option<u8>,"},
      {"struct U<T> where T: Tr<A = u8>, [T; 2]: Tr<{ N }>;", "struct U<T>; where T: Tr<A = u8>, [T; 2]: Tr<{N}>"},
      {"struct Empty where {}", "struct Empty {} where"},
      {"struct Types<'a, T: Tr> { a: Vec<Vec<u8>>, b: HashMap<K, V>, c: <T as Tr>::X, d: [T; N],"
       " e: Box<dyn Fn(u8) -> u8 + Send>, f: &'a mut T, g: fn(u8) -> u8, h: unsafe extern \"C\" fn(),"
       " i: m!(u8), j: (u8, u8), k: Box<dyn for<'b> Fn(&'b u8) -> &'b u8>,"
       " l: impl Iterator<Item = u8> + Send, m: *const [u8], n: <<T as Tr>::X as Tr<u8, u16>>::Y,"
       " o: dyn Fn(u8) -> u8 + Send, p: [u8; 1 << 2], q: Foo<{ N > 1 }, 2>, r: fn() -> Vec<u8> }",
       "struct Types<'a, T: Tr> {a: Vec<Vec<u8>> | b: HashMap<K, V> | c: <T as Tr>::X | d: [T; N] |"
       " e: Box<dyn Fn(u8) -> u8 + Send> | f: &'a mut T | g: fn(u8) -> u8 | h: unsafe extern \"C\" fn() |"
       " i: m!(u8) | j: (u8, u8) | k: Box<dyn for<'b> Fn(&'b u8) -> &'b u8> |"
       " l: impl Iterator<Item = u8> + Send | m: *const [u8] | n: <<T as Tr>::X as Tr<u8, u16>>::Y |"
       " o: dyn Fn(u8) -> u8 + Send | p: [u8; 1 << 2] | q: Foo<{N > 1}, 2> | r: fn() -> Vec<u8>}"},
      {"enum E { A, B(), C {}, D(u8, #[a] pub u16), E { x: u8, }, R(u8) = 5, S { y: u8 } = 6 }",
       "enum E {A | B() | C{} | D(u8 | #[a] [pub] u16) | E{x: u8} | R(u8) = 5 | S{y: u8} = 6}"},
      {"enum D { F = 1 << 3, G = -1, H = A as isize + 1, I = size_of::<u8>(), J = f::<u8, u16>(),"
       " K = { N }, L = if C { 1 } else { 2 }, M = if a < b { 1 } else { 2 }, N = 1 >> 2,"
       " O = (1 < 2) as isize, P = <T as Tr<u8, u16>>::X, Q = x as Foo<u8, u16>, S = a << <T as Tr<u8, u16>>::X,"
       " T = a < b, U = 'a' as isize, V = x as u8 as Foo<u8, u16>, W = a::B::<C, D>::E, X = 2 > 1, Y = -<T>::C,"
       " Z = if <Foo<u8, u16>>::C { 1 } else { 2 }, Z2 = <Foo<u8, u16> as Tr>::X }",
       "enum D {F = 1 << 3 | G = -1 | H = A as isize + 1 | I = size_of::<u8>() | J = f::<u8, u16>() |"
       " K = {N} | L = if C {1} else {2} | M = if a < b {1} else {2} | N = 1 >> 2 |"
       " O = (1 < 2) as isize | P = <T as Tr<u8, u16>>::X | Q = x as Foo<u8, u16> | S = a << <T as Tr<u8, u16>>::X |"
       " T = a < b | U = 'a' as isize | V = x as u8 as Foo<u8, u16> | W = a::B::<C, D>::E | X = 2 > 1 | Y = -<T>::C |"
       " Z = if <Foo<u8, u16>>::C {1} else {2} | Z2 = <Foo<u8, u16> as Tr>::X}"},
      // The generic arguments of a cast type stay together behind its
      // prefixes, a qualified path and the return type of a function type.
      {"enum C { A = 0 as *const S<u8, u16> as isize, B = 0 as *mut S<u8, u16> as isize, C = x as &S<u8, u16>,"
       " D = x as &mut S<u8, u16>, E = x as &'a S<u8, u16>, F = x as &'a mut *const S<u8, u16>, G = x as &&S<u8, u16>,"
       " H = x as &dyn Tr<u8, u16>, I = x as impl Tr<u8, u16>, J = x as <T as Tr>::X<u8, u16>,"
       " K = x as *const <T as Tr<u8, u16>>::X<u8, u16>, L = x as &<T as Tr>::X<u8, u16>, M = x as fn(u8) -> S<u8, u16>,"
       " N = x as &dyn Fn(u8) -> S<u8, u16>, O = x as unsafe extern \"C\" fn() -> S<u8, u16>,"
       " P = x as for<'a> fn(&'a u8) -> S<u8, u16>, Q = x as dyn for<'a> Fn(&'a u8) -> S<u8, u16> }",
       "enum C {A = 0 as *const S<u8, u16> as isize | B = 0 as *mut S<u8, u16> as isize | C = x as &S<u8, u16> |"
       " D = x as &mut S<u8, u16> | E = x as &'a S<u8, u16> | F = x as &'a mut *const S<u8, u16> | G = x as &&S<u8, u16> |"
       " H = x as &dyn Tr<u8, u16> | I = x as impl Tr<u8, u16> | J = x as <T as Tr>::X<u8, u16> |"
       " K = x as *const <T as Tr<u8, u16>>::X<u8, u16> | L = x as &<T as Tr>::X<u8, u16> | M = x as fn(u8) -> S<u8, u16> |"
       " N = x as &dyn Fn(u8) -> S<u8, u16> | O = x as unsafe extern \"C\" fn() -> S<u8, u16> |"
       " P = x as for<'a> fn(&'a u8) -> S<u8, u16> | Q = x as dyn for<'a> Fn(&'a u8) -> S<u8, u16>}"},
      // After the cast type, `<` compares and `*` and `&` are operators again.
      {"enum O { A = x as u8 * y < z, B = x as u8 & y < z, C = x as u8 - y < z, D = x as S<u8> < y, E = 1 }",
       "enum O {A = x as u8 * y < z | B = x as u8 & y < z | C = x as u8 - y < z | D = x as S<u8> < y | E = 1}"},
      {"enum Opt<T> where T: PartialOrd<T> { Some(T), None }", "enum Opt<T> {Some(T) | None} where T: PartialOrd<T>"},
      {"enum Never {}", "enum Never {}"},
      {"pub union U<T: Copy> where T: Clone { a: T, b: ManuallyDrop<Vec<u8>>, }",
       "[pub] union U<T: Copy> {a: T | b: ManuallyDrop<Vec<u8>>} where T: Clone"},
      {"union union { union: u8 }", "union union {union: u8}"},
      {"struct r#Type { r#type: u8, r#match: r#struct }", "struct r#Type {r#type: u8 | r#match: r#struct}"},
      {"enum r#enum { r#A, r#B(r#u8) }", "enum r#enum {r#A | r#B(r#u8)}"},
      {"#[doc = \"x\"] #[derive(Zorv)] #[a::b(c)] #[::x] #[x = 1 + 2] #[y{z}] #[w[v]] #[unsafe(no_mangle)]"
       " pub(crate) struct S { #[doc = \"f\"] #[z] a: u8 }",
       "#[doc = \"x\"] #[derive(Zorv)] #[a::b(c)] #[::x] #[x = 1 + 2] #[y{z}] #[w[v]] #[unsafe(no_mangle)]"
       " [pub(crate)] struct S {#[doc = \"f\"] #[z] a: u8}"},
      {"enum A { #[doc = \"v\"] #[default] V }", "enum A {#[doc = \"v\"] #[default] V}"},
  });
}

// Fragments may wrap a part of a definition, the whole of it, or pieces that cut across its parts.
// The markers stay in types, discriminants and attributes, where they are matched within the
// range, and do not show around names, visibilities or bodies.
TEST(ParseTypeDefinition, LooksThroughInvisibleGroups) {
  // In `pub $((crate)) struct S;` the tokens are `pub` 0, marker 1, `(` 2, `crate` 3, `)` 4,
  // marker 5. The shape `[pub(crate)]` has no markers, so the visibility has to end before token
  // 5, which leaves marker 1 without its partner. In `struct S($(u8, u16));` the two markers
  // belong to different fields, so neither field can show a pair.
  expect_shapes({
      // `$ty`
      {"struct S($(f64), $(Vec<u8>));", "struct S(⟦f64⟧ | ⟦Vec<u8>⟧)"},
      {"struct S { a: $(Vec<Vec<u8>>), b: $($(u8)) }", "struct S {a: ⟦Vec<Vec<u8>>⟧ | b: ⟦⟦u8⟧⟧}"},
      {"struct S($(Vec<u8)>);", "struct S(⟦Vec<u8⟧>)"},
      // `$vis`, the empty one too
      {"$(pub) struct S($(pub(crate)) u8, $() $(f64), $(pub) $((u8, u8)));",
       "[pub] struct S([pub(crate)] u8 | ⟦f64⟧ | [pub] ⟦(u8, u8)⟧)"},
      {"$() struct S;", "struct S;"},
      {"pub $((crate)) struct S;", "[pub(crate)] struct S;"},
      {"struct S { $(pub) a: u8, $() b: u8 }", "struct S {[pub] a: u8 | b: u8}"},
      // `$literal` and `$expr`
      {"enum E { A = $(5), B = $(1 + 2), C = $($(x)) as isize, D = f::<$(u8), u16>() }",
       "enum E {A = ⟦5⟧ | B = ⟦1 + 2⟧ | C = ⟦⟦x⟧⟧ as isize | D = f::<⟦u8⟧, u16>()}"},
      // `$meta`
      {"#[$(zorv_traits = \"x\")] #[$(a::b(c))] struct S;", "#[⟦zorv_traits = \"x\"⟧] #[⟦a::b(c)⟧] struct S;"},
      // whole items, bodies and names in fragments
      {"$(struct S;)", "struct S;"},
      {"$(#[a]) struct $(S) $(<T>) $({ a: T })", "#[a] struct S<T> {a: T}"},
      {"enum E { $(A), $(B(u8)) = $(1) }", "enum E {A | B(u8) = ⟦1⟧}"},
      // a fragment straddling fields leaves the unmatched markers out
      {"struct S($(u8, u16));", "struct S(u8 | u16)"},
      {"struct S { $(a: u8), $(b): u8 }", "struct S {a: u8 | b: u8}"},
      {"struct S($(u8, $() $($())) u16);", "struct S(u8 | u16)"},
  });
}

// Writes the form, the path if it is a single identifier, and the value of a name-value attribute.
// The arguments of a list are not shown, so `#[a[b]]` and `#[a{b}]` both give `list a`.
std::string summarize_attribute(TokenSlice input, const Attribute& attribute) {
  std::string out;
  switch (attribute.form) {
    case AttributeForm::Path: out = "path"; break;
    case AttributeForm::List: out = "list"; break;
    case AttributeForm::NameValue: out = "name-value"; break;
  }
  // Only a bare identifier makes a path of one token.
  const TokenRange path = attribute.path;
  // Punctuation is one token per character, so `::x` has three tokens and `a::b` four, and both
  // show as `-`. The markers of a fragment must stay outside the path: for `#[$(x)]` it has to be
  // the token `x` alone.
  out += path.end - path.begin == 1 ? " " + str(input[path.begin].text) : " -";
  if (attribute.form == AttributeForm::NameValue) out += " = " + render(input, attribute.value);
  return out;
}

TEST(ParseTypeDefinition, ReadsAttributeForms) {
  struct Row {
    std::string_view source;
    std::string_view attribute;  // form, sole identifier or `-`, and value
  };
  // In `#[$(zorv_traits) = $()5]` the fragment around the name must not lengthen the path, and the
  // empty one before `5` adds nothing to the value, so the row reads like `zorv_traits = 5`.
  const Row rows[] = {
      {"#[doc = \"text\"] struct S;", "name-value doc = \"text\""},
      {"#[x = 1 + 2] struct S;", "name-value x = 1 + 2"},
      {"#[x = $(\"x\")] struct S;", "name-value x = ⟦\"x\"⟧"},
      {"#[$(zorv_traits = \"x\")] struct S;", "name-value zorv_traits = \"x\""},
      {"#[$(zorv_traits) = $()5] struct S;", "name-value zorv_traits = 5"},
      {"#[a::b = c] struct S;", "name-value - = c"},
      {"#[unsafe(no_mangle)] struct S;", "list unsafe"},
      {"#[zorv_traits(a, b = 1)] struct S;", "list zorv_traits"},
      {"#[a::b(c)] struct S;", "list -"},
      {"#[a[b]] struct S;", "list a"},
      {"#[a{b}] struct S;", "list a"},
      {"#[a::<T>::b(c)] struct S;", "list -"},
      {"#[::x] struct S;", "path -"},
      {"#[x] struct S;", "path x"},
      {"#[x::y] struct S;", "path -"},
      {"#[$(x)] struct S;", "path x"},
  };
  for (const Row& row : rows) {
    const TokenStream input = input_with_invisible_groups(row.source);
    const Parsed result = parse_type_definition(test_arena(), input);
    // The count is checked along with the failure because the first attribute is read below
    // without a further test.
    if (result.failed() || result.definition.attributes.size() != 1) {
      ADD_FAILURE() << "does not parse to one attribute: " << row.source;
      continue;
    }
    EXPECT_EQ(without_spaces(summarize_attribute(input, result.definition.attributes[0])),
              without_spaces(std::string(row.attribute)))
        << "input: " << row.source;
  }
}

// Works on `copy_balanced` directly, with ranges that start or stop in the middle of groups, as
// the range of a field may when a fragment straddles it.
TEST(CopyBalanced, LeavesOutUnmatchedAndEmptyInvisibleGroups) {
  struct Row {
    std::string_view source;
    TokenRange range;
    std::string_view copy;
  };
  // Ranges are half open and count markers. In `$(a) $(b)` the tokens are marker 0, `a` 1, markers
  // 2 and 3, `b` 4, marker 5, so 1 up to 5 holds a close and an open without partners and gives `a
  // b`. Written delimiters are dropped in the same way: `( $() ) []` up to 5 loses its `[`. A
  // range that is reversed, or that reaches past the last token as 0 up to 3 does in `a b`, gives
  // nothing.
  const Row rows[] = {
      {"$(a) $(b)", {0, 6}, "⟦a⟧ ⟦b⟧"},
      {"$(a) $(b)", {1, 5}, "a b"},
      {"$(a $(b))", {0, 5}, "a ⟦b⟧"},
      {"$(a $(b))", {2, 6}, "⟦b⟧"},
      {"$($()) x $($() $())", {0, 11}, "x"},
      {"( $() ) []", {0, 6}, "( ) [ ]"},
      {"( $() ) []", {0, 5}, "( )"},
      {"( a ) b", {1, 4}, "a b"},
      {"a b", {1, 1}, ""},
      {"a b", {2, 1}, ""},
      {"a b", {0, 3}, ""},
  };
  for (const Row& row : rows) {
    const TokenStream input = input_with_invisible_groups(row.source);
    TokenStream copy(test_arena());
    EXPECT_TRUE(copy_balanced(input, row.range, copy));
    EXPECT_EQ(without_spaces(render(copy)), without_spaces(std::string(row.copy)))
        << "input: " << row.source << " from " << row.range.begin << " up to " << row.range.end;
    // Leaving out a marker must not upset the partners of the rest, so the copy has to be a
    // balanced stream in its own right.
    EXPECT_TRUE(copy.balanced()) << "input: " << row.source;
    for (std::size_t i = 0; i < copy.size(); ++i) {
      // A copied token keeps the span it had in the input, not its place in the copy, so that a
      // diagnostic about the copy can still point into the input. `is_call_site()` is tested
      // before the index is read.
      const Span span = copy[i].span;
      EXPECT_TRUE(!span.is_call_site() && span.input_index() >= row.range.begin &&
                  span.input_index() < row.range.end)
          << "input: " << row.source << ", token " << i << " lost its span";
    }
  }
}

// Stands in for a token index in the rows; no real index is negative, so the two cannot be
// confused.
constexpr int kCallSite = -1;

// Both ends are inclusive. An error at a group points from its opening to its closing token: in
// `struct S [u8];` it runs from 2 to 4. An error at a single token has the same index twice.
struct ErrorRow {
  std::string source;
  std::string message;  // a part of the first diagnostic's message
  int start;            // token index, or kCallSite
  int end;
};

// For messages only, so that a failed row tells where the diagnostic pointed instead.
std::string index_of(Span span) {
  return span.is_call_site() ? std::string("call site") : std::to_string(span.input_index());
}

// Checks that each source is refused with the right message at the right tokens. A row that parses
// is reported and skipped, since it has no diagnostic to compare.
void expect_errors(const std::vector<ErrorRow>& rows) {
  const auto matches = [](Span span, int expected) {
    // The expected index is converted to unsigned only after `kCallSite` has been ruled out;
    // otherwise -1 would turn into a large index.
    return expected == kCallSite ? span.is_call_site()
                                 : !span.is_call_site() && span.input_index() == static_cast<std::uint32_t>(expected);
  };
  for (const ErrorRow& row : rows) {
    const TokenStream input = input_with_invisible_groups(row.source);
    const Parsed result = parse_type_definition(test_arena(), input);
    if (!result.failed()) {
      ADD_FAILURE() << "parses, but should not: " << shown(row.source);
      continue;
    }
    const Diagnostic& diagnostic = result.error;
    // Looks for a part of the message, so a row may leave out the list of what was expected and
    // keep only what it is about.
    EXPECT_NE(str(diagnostic.message).find(row.message), std::string::npos)
        << "input: " << shown(row.source) << "\n  message: " << diagnostic.message;
    EXPECT_TRUE(matches(diagnostic.start, row.start) && matches(diagnostic.end, row.end))
        << "input: " << shown(row.source) << "\n  points at " << index_of(diagnostic.start) << " to "
        << index_of(diagnostic.end) << ", not " << row.start << " to " << row.end;
  }
}

// One row for each place where the parser can stop, with the tokens it blames. When the input ends
// too early, the last token is blamed, as `S` at 1 in `struct S`; only an input without tokens, or
// with nothing but an empty fragment, falls back to the call site.
TEST(ParseTypeDefinition, RejectsMalformedInput) {
  // An unclosed list is reported at its `<`, not where the search ended. In `struct
  // S(Vec<Vec<u8>);` the one `>` at 8 closes the inner `<` at 6, so the error points at the outer
  // one, at 4. Two-character tokens such as `::` and the lifetime `'a` cover two indices.
  expect_errors({
      {"", "expected a type definition, found the end of the input", kCallSite, kCallSite},
      {"$()", "expected a type definition, found the end of the input", kCallSite, kCallSite},
      {"struct", "expected an identifier after `struct`, found the end of the input", 0, 0},
      {"struct 5;", "expected an identifier after `struct`, found the literal `5`", 1, 1},
      {"struct fn;", "expected an identifier after `struct`, found `fn`", 1, 1},
      {"struct 'a;", "found lifetime `'a`", 1, 2},
      {"struct S", "expected `where`, `{`, `(` or `;` after the struct name, found the end of the input", 1, 1},
      {"struct S [u8];", "after the struct name, found `[`", 2, 4},
      {"struct S<T;", "expected `>` to close the generic parameters", 2, 2},
      {"struct S(u8 = 5);", "expected `,` or `)` after a field type, found `=`", 4, 4},
      {"struct S(u8,,);", "expected a type, found `,`", 5, 5},
      {"struct S(u8>);", "unmatched `>` in a type", 4, 4},
      {"struct S(Vec<u8);", "expected `>` to close the generic arguments", 4, 4},
      {"struct S(Vec<Vec<u8>);", "expected `>` to close the generic arguments", 4, 4},
      {"struct S { a u8 }", "expected `:` after the field name, found identifier `u8`", 4, 4},
      {"struct S { a::b: u8 }", "expected `:` after the field name, found `::`", 4, 5},
      {"struct S { a: }", "expected a type, found `}`", 5, 5},
      {"struct S { 5: u8 }", "expected a field name, found the literal `5`", 3, 3},
      {"struct S { a: u8 = 1 }", "expected `,` or `}` after a field type, found `=`", 6, 6},
      {"struct S(u8) {}", "expected `where` or `;` after the tuple fields, found `{`", 5, 6},
      {"struct S(u8) where T: X {}", "expected `;` after the where-clause, found `{`", 9, 10},
      {"struct S where T: X", "expected `{` or `;` after the where-clause, found the end of the input", 5, 5},
      {"struct S where T: X> {}", "unmatched `>` in the where-clause", 6, 6},
      {"struct S<T> where T: Tr<u8 {}", "expected `>` to close the generic arguments", 9, 9},
      {"struct S; fn", "unexpected `fn` after the end of the item", 3, 3},
      {"struct S {} (u8)", "unexpected `(` after the end of the item", 4, 6},
      {"fn f() {}", "expected `struct`, `enum` or `union`, found `fn`", 0, 0},
      {"pub", "expected `struct`, `enum` or `union`, found the end of the input", 0, 0},
      {"enum E;", "expected `where` or `{` after the enum name, found `;`", 2, 2},
      {"enum E where T: X;", "expected `{` after the where-clause, found `;`", 6, 6},
      {"union U(u8);", "expected `where` or `{` after the union name, found `(`", 2, 4},
      {"enum E { A = }", "expected an expression after `=`, found `}`", 5, 5},
      {"enum E { A = , B }", "expected an expression after `=`, found `,`", 5, 5},
      {"enum E { A, , }", "expected a variant name, found `,`", 5, 5},
      {"enum E { A B }", "expected `,` or `}` after a variant, found identifier `B`", 4, 4},
      {"enum E { A = f::<u8, B }", "expected `>` to close the generic arguments", 8, 8},
      {"enum E { A = x as u8 < 5, B }", "expected `>` to close the generic arguments", 8, 8},
      {"enum E { A(u8; 2) }", "expected `,` or `)` after a field type, found `;`", 6, 6},
      {"# struct S;", "expected `[` after `#`, found `struct`", 1, 1},
      {"#", "expected `[` after `#`, found the end of the input", 0, 0},
      {"#![a] struct S;", "inner attributes", 0, 1},
      {"#[] struct S;", "expected a path in the attribute, found `]`", 2, 2},
      {"#[5] struct S;", "expected a path in the attribute, found the literal `5`", 2, 2},
      {"#[a::] struct S;", "expected an identifier after `::`, found `]`", 5, 5},
      {"#[a b] struct S;", "after the attribute path, found identifier `b`", 3, 3},
      {"#[a(b) c] struct S;", "expected `]` after the attribute's arguments, found identifier `c`", 6, 6},
      {"#[a =] struct S;", "expected an expression after `=`, found `]`", 4, 4},
      {"#[a = $()] struct S;", "expected an expression after `=`, found `]`", 6, 6},
      {"#[a::<b] struct S;", "expected `>` to close the generic arguments", 5, 5},
      {"pub(in) struct S;", "expected a path after `in`, found `)`", 3, 3},
      {"pub(in a b) struct S;", "expected `)` after the visibility path, found identifier `b`", 4, 4},
  });
}

// Streams whose groups do not match are built by editing tokens. Skipping a group relies on its
// partner index, so a wrong partner or delimiter has to be refused with an "unbalanced" error and
// not followed.
TEST(ParseTypeDefinition, RejectsUnbalancedTokenStreams) {
  struct Row {
    std::string_view label;
    std::function<TokenStream()> build;
    int at;  // the index the diagnostic points at
  };
  const Row rows[] = {
      {"unclosed group",
       [] {
         TokenStream input = input_with_invisible_groups("struct S");
         input.open(Delimiter::Brace);
         return input;
       },
       2},
      {"unopened group",
       [] {
         TokenStream input = input_with_invisible_groups("struct S;");
         input.push(Token::delimiter_token(TokenKind::Close, Delimiter::Parenthesis));
         return input;
       },
       3},
      {"crossed partners",
       [] {
         TokenStream input = input_with_invisible_groups("struct S { a: () }");
         // The tokens are `struct` 0, `S` 1, `{` 2, `a` 3, `:` 4, `(` 5, `)` 6, `}` 7. With
         // partner 6 the brace would end inside its own content; the error falls on the `}` at 7,
         // the token that really closes it.
         Token* const tokens = testing::mutable_tokens(input);
         tokens[2].partner = 6;  // the `{` claims the `)`
         return input;
       },
       7},
      {"mismatched delimiters",
       [] {
         TokenStream input = input_with_invisible_groups("struct S(u8);");
         // Token 4 is the `)` of `(u8)`. It becomes a `]` whose place is right but whose kind does
         // not fit the `(` at 2, so partner indices alone would not show the mismatch.
         testing::mutable_tokens(input)[4].delimiter = Delimiter::Bracket;
         return input;
       },
       4},
  };
  for (const Row& row : rows) {
    TokenStream input = row.build();
    // Runs again after the edits, since a token pushed by a case has come after the first marking.
    // The check below needs each blamed token to have an input index.
    mark_as_input(input);
    const Parsed result = parse_type_definition(test_arena(), input);
    if (!result.failed()) {
      ADD_FAILURE() << "parses, but should not: " << row.label;
      continue;
    }
    const Diagnostic& diagnostic = result.error;
    EXPECT_NE(str(diagnostic.message).find("unbalanced"), std::string::npos) << row.label << ": " << diagnostic.message;
    EXPECT_TRUE(!diagnostic.start.is_call_site() && diagnostic.start.input_index() == static_cast<std::uint32_t>(row.at))
        << row.label;
  }
}

// Each word that the parser looks up, in a row of its own. A reserved word
// is never a name, and messages show it without "identifier"; the words of
// later editions and the contextual ones are names. After an operand
// keyword a `<` opens a qualified path, whose `,` stays inside it; after any
// other word it compares, and the `,` ends the discriminant. A type prefix
// leaves a type to follow, whose generic arguments stay together.
TEST(ParseTypeDefinition, ReadsEachWordOfItsTables) {
  // The lists are written out here and not taken from the parser, so a word dropped from one of
  // its tables makes a row fail.
  const std::string reserved[] = {
      "_",     "as",     "break",  "const", "continue", "crate",   "else",    "enum",  "extern", "false",
      "fn",    "for",    "if",     "impl",  "in",       "let",     "loop",    "match", "mod",    "move",
      "mut",   "pub",    "ref",    "return", "self",    "Self",    "static",  "struct", "super", "trait",
      "true",  "type",   "unsafe", "use",   "where",    "while",   "abstract", "become", "box",  "do",
      "final", "macro",  "override", "priv", "typeof",  "unsized", "virtual", "yield",
  };
  const std::string names[] = {"async", "await", "dyn", "gen", "try", "union", "raw", "default", "r#type"};
  const std::string operand_keywords[] = {"box",  "break", "become", "const",  "else",   "if",    "in",   "match",
                                          "move", "mut",   "ref",    "return", "static", "while", "yield"};
  const std::string type_prefixes[] = {"const", "mut", "dyn", "impl", "unsafe", "extern"};
  std::vector<ShapeRow> shapes;
  std::vector<ErrorRow> errors;
  for (const std::string& word : reserved) {
    // The message has the word right after "found", without "identifier" before it, which is the
    // sign that it was taken as reserved.
    errors.push_back({"struct " + word + ";", "expected an identifier after `struct`, found `" + word + "`", 1, 1});
  }
  for (const std::string& word : names) {
    shapes.push_back({"struct " + word + ";", "struct " + word + ";"});
    // The word stands where a `,` or `}` should, as token 4 after `enum`, `E`, `{` and `A`. A name
    // is announced as an identifier there, in contrast to the reserved words above.
    errors.push_back({"enum E { A " + word + " }", "after a variant, found identifier `" + word + "`", 4, 4});
    // Here `<` has to compare. Read as an opening bracket it would run to the `>` after `c` and
    // take in `b, B = c`, and the variant `B` would be gone.
    shapes.push_back({"enum E { A = " + word + " < b, B = c > d }", "enum E {A = " + word + " < b | B = c > d}"});
  }
  for (const std::string& word : operand_keywords) {
    // Here `<` has to open. Read as a comparison it would let the `,` between `u8` and `u16` end
    // the discriminant, and the rest would not parse as variants.
    shapes.push_back(
        {"enum E { A = " + word + " <Pair<u8, u16>>::K, B }", "enum E {A = " + word + " <Pair<u8, u16>>::K | B}"});
  }
  for (const std::string& word : type_prefixes) {
    // After each of these words the type is still to come, so the `<` behind `Pair` opens its
    // arguments and the `,` in them does not end `A`.
    shapes.push_back({"enum E { A = x as " + word + " Pair<u8, u16>, B }",
                      "enum E {A = x as " + word + " Pair<u8, u16> | B}"});
  }
  expect_shapes(shapes);
  expect_errors(errors);
}

// Where a discriminant ends decides which variants there are, so each row
// has a later `,` or `>` that a `<` read the wrong way would take in or
// stop at: `B` and `C` are lost, or the parse fails, when it does.
TEST(ParseTypeDefinition, EndsEachDiscriminantWhereTheCompilerDoes) {
  // A `,` in an expected shape stays inside a discriminant and a ` | ` ends one. In the first row
  // `<` follows the fragment `$(u8)` and compares, so `B` and `C` stay variants; as a bracket it
  // would run to the `>` of `3 > 2` and take both in. For `x as ::core::primitive::u8 < 2, B = 3 >
  // 2`, a type written out, that reading is the right one, and the shape has a single variant `A`.
  expect_shapes({
      // A fragment is one whole type or operand: `<` after it compares,
      // `<<` shifts.
      {"enum E { A = if 1 as $(u8) < 2 { 10 } else { 0 }, B, C = if 3 > 2 { 20 } else { 0 } }",
       "enum E {A = if 1 as ⟦u8⟧ < 2 {10} else {0} | B | C = if 3 > 2 {20} else {0}}"},
      {"enum E { A = if $(1 as u8) < 2 { 10 } else { 0 }, B, C = 3 > 2 }",
       "enum E {A = if ⟦1 as u8⟧ < 2 {10} else {0} | B | C = 3 > 2}"},
      {"enum E { A = if $(1 as u8) < 2 { 10 } else { 0 }, B, C = if 3 > 2 { 20 } else { 0 } }",
       "enum E {A = if ⟦1 as u8⟧ < 2 {10} else {0} | B | C = if 3 > 2 {20} else {0}}"},
      {"enum E { A = 1 as $(u8) << 2, B, C = 3 >> 2 }", "enum E {A = 1 as ⟦u8⟧ << 2 | B | C = 3 >> 2}"},
      {"enum E { A = $(1 as u8) << 2, B, C = 3 > 2 }", "enum E {A = ⟦1 as u8⟧ << 2 | B | C = 3 > 2}"},
      {"enum E { A = x as $(Pair<u8, u16>) < y, B, C = 3 > 2 }",
       "enum E {A = x as ⟦Pair<u8, u16>⟧ < y | B | C = 3 > 2}"},
      {"enum E { A = $($(x) as u8) < $($(y)), B, C = 3 > 2 }",
       "enum E {A = ⟦⟦x⟧ as u8⟧ < ⟦⟦y⟧⟧ | B | C = 3 > 2}"},
      {"enum E { A = 1 as $(isize) << 2, B = $(1 as isize) << 3, C = $($(1) as $(u8)) < 2, D = 64 >> 1 }",
       "enum E {A = 1 as ⟦isize⟧ << 2 | B = ⟦1 as isize⟧ << 3 | C = ⟦⟦1⟧ as ⟦u8⟧⟧ < 2 | D = 64 >> 1}"},
      {"enum E { A = x as *const $(T) < y, B = x as &'a mut $(T) < y, C = $(u8)::MAX < 2, D = 3 > 2 }",
       "enum E {A = x as *const ⟦T⟧ < y | B = x as &'a mut ⟦T⟧ < y | C = ⟦u8⟧::MAX < 2 | D = 3 > 2}"},
      // A discriminant that begins in a fragment goes on after it.
      {"enum E { $(A = 1) < 2, B = 3 > 2 }", "enum E {A = 1 < 2 | B = 3 > 2}"},
      // A fragment's commas stay inside it: those of a `path` fragment's
      // generic arguments, and a fragment in generic arguments is one whole
      // argument.
      {"enum E { A = $(Pair<u8, u16>::K), B = f::<$(Pair<u8, u16>), u16>() < 2, C = 3 > 2 }",
       "enum E {A = ⟦Pair<u8, u16>::K⟧ | B = f::<⟦Pair<u8, u16>⟧, u16>() < 2 | C = 3 > 2}"},
      {"enum E { A = f::<$(N > 1), u16>() < 2, B = $(|a, b| a) < 2, C = 3 > 2 }",
       "enum E {A = f::<⟦N > 1⟧, u16>() < 2 | B = ⟦|a, b| a⟧ < 2 | C = 3 > 2}"},
      // A fragment's own tokens follow the rules: its generic arguments stay
      // together.
      {"enum E { A = $(x as Pair<u8, u16>) < y, B = $(<Pair<u8, u16>>::K) < 2, C = 3 > 2 }",
       "enum E {A = ⟦x as Pair<u8, u16>⟧ < y | B = ⟦<Pair<u8, u16>>::K⟧ < 2 | C = 3 > 2}"},
      // What comes after a fragment: a turbofish, an empty fragment that is
      // nothing at all.
      {"enum E { A = $(f)::<u8, u16>(), B = $() <Pair<u8, u16>>::K, C }",
       "enum E {A = ⟦f⟧::<u8, u16>() | B = <Pair<u8, u16>>::K | C}"},
      // `<=` and `<<=` are operators where a `<` alone opens.
      {"enum E { Small = if LIMIT as isize <= 4 { 1 } else { 2 }, Large,"
       " Huge = if LIMIT as i64 >= 9 { 7 } else { 8 } }",
       "enum E {Small = if LIMIT as isize <= 4 {1} else {2} | Large | Huge = if LIMIT as i64 >= 9 {7} else {8}}"},
      {"enum E { A = x as u8 <<= 2, B = x <= y, C = 3 > 2 }", "enum E {A = x as u8 <<= 2 | B = x <= y | C = 3 > 2}"},
      // `<` and `=` apart are a `<` that opens.
      {"enum E { A = x as S< = 2, B = 3 >::K }", "enum E {A = x as S< = 2, B = 3 >::K}"},
      // Qualified paths where an operand begins.
      {"enum E { A = *&mut <Pair<u8, u16>>::K, B = &raw const <Pair<u8, u16>>::K, C = &raw mut <Pair<u8, u16>>::K }",
       "enum E {A = *&mut <Pair<u8, u16>>::K | B = &raw const <Pair<u8, u16>>::K | C = &raw mut <Pair<u8, u16>>::K}"},
      {"enum E { A = x as *const <Pair<u8, u16> as Tr>::K, B = x as *mut <Pair<u8, u16> as Tr>::K, C }",
       "enum E {A = x as *const <Pair<u8, u16> as Tr>::K | B = x as *mut <Pair<u8, u16> as Tr>::K | C}"},
      {"enum E { A = *&mut <S<u8, u16>>::K, B = &raw const <T<u8, u16>>::K, C = &raw mut <T<u8, u16>>::K,"
       " D = *const <T<u8, u16>>::K, E = *mut <T<u8, u16>>::K, F = break 'a <T<u8, u16>>::K }",
       "enum E {A = *&mut <S<u8, u16>>::K | B = &raw const <T<u8, u16>>::K | C = &raw mut <T<u8, u16>>::K |"
       " D = *const <T<u8, u16>>::K | E = *mut <T<u8, u16>>::K | F = break 'a <T<u8, u16>>::K}"},
      {"enum E { A = break 'a <Pair<u8, u16>>::K, B = #[allow(x)] <Pair<u8, u16>>::K, C }",
       "enum E {A = break 'a <Pair<u8, u16>>::K | B = #[allow(x)] <Pair<u8, u16>>::K | C}"},
      // Where an operand ended, `<` compares: after a variable named `raw`,
      // a `continue`'s label, the pattern of an `if let`.
      {"enum E { A = &raw < b, B = continue 'a < 2, C = if let Some(x) = y < z { 1 } else { 2 }, D = 3 > 2 }",
       "enum E {A = &raw < b | B = continue 'a < 2 | C = if let Some(x) = y < z {1} else {2} | D = 3 > 2}"},
      // Forms the compiler parses and only its type checker refuses: the
      // parse leaves them to it.
      {"enum E { A = 1 as _ < 2, B = x as fn() -> _ << 2, C = 1 as ! < 2, D = x as [u8; 2] < y, E = x as (u8) < y,"
       " F = x as fn() < y, G = x as m!() < y, H = x as u8 != 2, I = x as Vec<u8> << 1, J = 3 > 2 }",
       "enum E {A = 1 as _ < 2 | B = x as fn() -> _ << 2 | C = 1 as ! < 2 | D = x as [u8; 2] < y | E = x as (u8) < y |"
       " F = x as fn() < y | G = x as m!() < y | H = x as u8 != 2 | I = x as Vec<u8> << 1 | J = 3 > 2}"},
      // A cast to a path written out takes `<` as generic arguments, as the
      // compiler does.
      {"enum E { A = x as ::core::primitive::u8 < 2, B = 3 > 2 }",
       "enum E {A = x as ::core::primitive::u8 < 2, B = 3 > 2}"},
      {"enum E { A = |x: Pair<u8, u16>| 3, B = |a, b| a, C = || 1 < 2, D = 3 > 2 }",
       "enum E {A = |x: Pair<u8, u16>| 3 | B = |a, b| a | C = || 1 < 2 | D = 3 > 2}"},
      {"enum E { A = move |x: &'a Pair<u8, u16>, y| -> Pair<u8, u16> { x }, B = for<'a> |x: &'a Pair<u8, u16>| 3, C }",
       "enum E {A = move |x: &'a Pair<u8, u16>, y| -> Pair<u8, u16> {x} | B = for<'a> |x: &'a Pair<u8, u16>| 3 | C}"},
      {"enum E { A = |(a, b): (u8, u8), Pair::<u8, u16>(c, d): Pair<u8, u16>, e @ 1..=5, #[a] ref mut f, ..| 3, B }",
       "enum E {A = |(a, b): (u8, u8), Pair::<u8, u16>(c, d): Pair<u8, u16>, e @ 1..=5, #[a] ref mut f, ..| 3 | B}"},
      {"enum E { A = || -> impl Tr<u8, u16> + Other<u8, u16> { 3 },"
       " B = |x: $(Pair<u8, u16>), y: dyn Fn(u8) -> u8 + Send| 3, C }",
       "enum E {A = || -> impl Tr<u8, u16> + Other<u8, u16> {3} |"
       " B = |x: ⟦Pair<u8, u16>⟧, y: dyn Fn(u8) -> u8 + Send| 3 | C}"},
      {"enum E { A = |x: Pair<u8, u16>, y: u8| 0, B = move || -> Pair<u8, u16> { Pair(1, 2) },"
       " C = async |x: P<u8, u16>| 0, D = |a: &dyn Fn(u8) -> P<u8, u16>, b| a < b, E = || 0 < 1,"
       " F = |x| |y: P<u8, u16>| x, G = 3 > 2 }",
       "enum E {A = |x: Pair<u8, u16>, y: u8| 0 | B = move || -> Pair<u8, u16> {Pair(1, 2)} |"
       " C = async |x: P<u8, u16>| 0 | D = |a: &dyn Fn(u8) -> P<u8, u16>, b| a < b | E = || 0 < 1 |"
       " F = |x| |y: P<u8, u16>| x | G = 3 > 2}"},
      {"enum E { A = |(a, b): (u8, u16), S { x, .. }: S, F::<u8, u16>(e): F<u8, u16>, <T as Tr<u8, u16>>::C: u8,"
       " ref mut g @ 1..=2: u8, &h: &u8, #[a] i: impl A<u8, u16> + B| 0, B = 3 > 2 }",
       "enum E {A = |(a, b): (u8, u16), S {x, ..}: S, F::<u8, u16>(e): F<u8, u16>, <T as Tr<u8, u16>>::C: u8,"
       " ref mut g @ 1..=2: u8, &h: &u8, #[a] i: impl A<u8, u16> + B| 0 | B = 3 > 2}"},
      // Closures' bodies, operators that are no closure, and a pattern that
      // leads with `|`.
      {"enum E { A = x | y < z, B = x || y < z, C = x as u8 || y, D = if let | X | Y = v { 1 } else { 0 },"
       " F = 3 > 2 }",
       "enum E {A = x | y < z | B = x || y < z | C = x as u8 || y | D = if let | X | Y = v {1} else {0} |"
       " F = 3 > 2}"},
      {"enum E { A = |x| x < y, B = a | b < c, C = a || b < c, D = 3 > 2 }",
       "enum E {A = |x| x < y | B = a | b < c | C = a || b < c | D = 3 > 2}"},
  });
}

// Where the parser cannot be sure of the end, or the compiler reads
// generic arguments that never close, the parse fails.
TEST(ParseTypeDefinition, RejectsDiscriminantsItCannotBeSureOf) {
  // Lists do not reach across the end of a fragment in a discriminant: in `$(f::<u8) > 2` the `>`
  // outside cannot close the `<` at 9, although a field type such as `$(Vec<u8)>` is accepted.
  // After `async` a `|` opens closure parameters, so in `async | b, B = c | d` the list runs on to
  // the `=` at 10, which cannot stand there, and the error names that token.
  expect_errors({
      // A written type's `<` and `<<` open generic arguments.
      {"enum E { A = x as u8 << 2, B }", "expected `>` to close the generic arguments", 8, 8},
      {"enum E { A = 1 as u8 << 2, B }", "expected `>` to close the generic arguments", 8, 8},
      // An invisible group that is no whole expression.
      {"enum E { A = $(1, B) }", "expected one expression or type in the invisible group, found `,`", 7, 7},
      {"enum E { A = $(1, B = 2) }", "expected one expression or type in the invisible group, found `,`", 7, 7},
      {"enum E { A = $($(1, B = 2)) }", "expected one expression or type in the invisible group, found `,`", 8, 8},
      {"enum E { A = $(a < b, B) }", "expected one expression or type in the invisible group, found `,`", 9, 9},
      {"enum E { A = $(f::<u8) > 2, B }", "expected `>` to close the generic arguments", 9, 9},
      {"enum E { A = $(|x) | 1, B }", "expected `|` to close the parameters of the closure", 6, 6},
      // A `|` that begins no closure's parameters.
      {"enum E { A = |x, B }", "expected `|` to close the parameters of the closure", 5, 5},
      {"enum E { A = |x, y, B }", "expected `|` to close the parameters of the closure", 5, 5},
      {"enum E { A = |x: Vec<u8| 0 }", "expected `>` to close the generic arguments", 9, 9},
      {"enum E { A = |x < y| x, B }", "unexpected `<` in the parameters of a closure", 7, 7},
      {"enum E { A = |x: u8 y| x, B }", "unexpected identifier `y` in the parameters of a closure", 9, 9},
      {"enum E { A = async | b, B = c | d }", "unexpected `=` in the parameters of a closure", 10, 10},
      {"enum E { A = async | x, B = y | z }", "unexpected `=` in the parameters of a closure", 10, 10},
      {"enum E { A = async | x < y, B = x > y | z }", "unexpected `<` in the parameters of a closure", 8, 8},
      {"enum E { A = |x: u8 [y]| x }", "unexpected `[` in the parameters of a closure", 9, 11},
  });
}

// A generator of discriminants from a small grammar of expressions, each
// written so that the compiler's parser ends it at the `,` after it: casts
// to written and fragment types with comparisons and shifts after them,
// qualified paths, turbofish, closures with generic parameter types,
// blocks and nested fragments. Every generated enum must keep all its
// variants, each with its own discriminant.
class DiscriminantGenerator {
 public:
  // The seed decides all choices, so a failing enum comes back on the next run of the same build.
  explicit DiscriminantGenerator(std::uint32_t seed) : state_(seed) {}

  // One enum as source and as the shape that `summarize` gives of it.
  ShapeRow next_enum() {
    ShapeRow row{"enum E {", "enum E {"};
    // Two to five variants, since `pick(4)` gives 0 to 3. With more than one, a discriminant that
    // ends too late has a neighbour to take in.
    const std::uint32_t variants = 2 + pick(4);
    for (std::uint32_t i = 0; i < variants; ++i) {
      const std::string name = "V" + std::to_string(i);
      row.source += " " + name;
      row.shape += (i > 0 ? " | " : "") + name;
      // About one variant in four has no discriminant, so a wrong end is also tried against a bare
      // name after the `,`.
      if (pick(4) != 0) {
        // `this->` is needed because the variable's own name already hides the method in its
        // initializer. Source and shape come from one call; two calls would draw different
        // expressions.
        const Written expression = this->expression(3);
        row.source += " = " + expression.source;
        row.shape += " = " + expression.shown;
      }
      // A comma follows the last variant too, so each discriminant ends at a `,` and none at the
      // closing brace.
      row.source += ",";
    }
    row.source += " }";
    row.shape += "}";
    return row;
  }

 private:
  // The same text as source, where `$( ... )` is a fragment, and as
  // `summarize` shows it, with `⟦ ... ⟧`.
  struct Written {
    std::string source;
    std::string shown;
    bool open_type = false;  // a cast whose type ends in a path segment, which a `<` would continue

    // Joins both texts in step, which keeps source and shape equal but for the fragment marks. The
    // right part alone decides `open_type`, for only the end of the text matters to a `<` after
    // it: `x as u8` is open, and `(x as u8)` is closed again by the `)`.
    Written operator+(const Written& other) const {
      return {source + other.source, shown + other.shown, other.open_type};
    }
  };
  // For text without fragments, which reads the same in source and shape; it counts as closed.
  static Written text(const std::string& both) { return {both, both}; }
  // The result is closed even if `inside` ends in an open type, since the parser takes a fragment
  // as one whole operand or type: `$(1 as u8) < 2` is a comparison.
  static Written fragment(const Written& inside) { return {"$(" + inside.source + ")", "⟦" + inside.shown + "⟧"}; }

  std::uint32_t pick(std::uint32_t count) {
    // A linear congruential step whose unsigned arithmetic wraps at 32 bits by definition.
    state_ = state_ * 1103515245u + 12345u;
    // Uses the upper half of the state, as the low bits of such a generator repeat after few
    // steps. The result is below `count`, which must not be zero.
    return (state_ >> 16) % count;
  }
  // Takes the array by reference so that its length is deduced, and a choice added to a list is
  // drawn without a count to keep in step.
  template <std::size_t N>
  Written pick_text(const char* const (&choices)[N]) {
    return text(choices[pick(N)]);
  }

  Written type() {
    // Types after which a `<` can only compare: they end in generic arguments that are already
    // closed, in `_`, `!`, or in a group.
    static constexpr const char* kClosedTypes[] = {
        "Pair<u8, u16>", "*const Pair<u8, u16>", "&'static Pair<u8, u16>", "_", "!", "fn() -> _",
        "fn(u8) -> Pair<u8, u16>", "(u8, u16)", "[u8; 2]"};
    // Types that end in a path segment without arguments, so a `<` right after them would begin
    // its generic arguments. That holds behind prefixes, return types and qualified paths too.
    static constexpr const char* kOpenTypes[] = {"u8", "isize", "*mut u8", "&mut u8", "fn(u8) -> u8",
                                                 "<Pair<u8, u16> as Tr>::Out", "dyn Tr"};
    switch (pick(3)) {
      // `u8` is open when written out but closed here, so `x as $(u8) < 2` can be generated and `x
      // as u8 < 2` cannot.
      case 0: return fragment(pick(2) == 0 ? text("u8") : text("Pair<u8, u16>"));
      case 1: return pick_text(kClosedTypes);
      default: {
        // `text` has marked it closed, so the flag is set on the copy before it is returned.
        Written open = pick_text(kOpenTypes);
        open.open_type = true;
        return open;
      }
    }
  }

  // Gives one operand. It is the one method that lowers `depth`, and each nested call gets one
  // less, so expressions end after a bounded number of levels.
  Written term(std::uint32_t depth) {
    // Operands that are complete by themselves. Their commas lie in generic arguments or between
    // closure parameters, so a parser that ended a discriminant at one of them would give a
    // different shape or fail.
    static constexpr const char* kAtoms[] = {
        "1", "x", "THREE", "<Pair<u8, u16> as Tr>::K", "<Pair<u8, u16>>::K", "Pair::<u8, u16>::K",
        "&mut <Pair<u8, u16>>::K", "*&raw const <Pair<u8, u16>>::K", "&raw mut <Pair<u8, u16>>::K",
        "|a: Pair<u8, u16>, b| a", "|a: &Pair<u8, u16>| -> Pair<u8, u16> { *a }", "|| 3 < 2",
        "continue 'a", "break 'a <Pair<u8, u16>>::K", "#[a] <Pair<u8, u16>>::K", "for<'a> |x: &'a Pair<u8, u16>| 0",
        "async |x: Pair<u8, u16>| 0"};
    if (depth == 0) return pick_text(kAtoms);
    switch (pick(8)) {
      case 0: return text("(") + expression(depth - 1) + text(")");
      // The content may be a whole operation or itself contain fragments, which gives nested
      // markers such as `$($(x) < 2)`.
      case 1: return fragment(expression(depth - 1));
      case 2: return text("pick::<u8, u16>(") + expression(depth - 1) + text(")");
      case 3:
        return text("if ") + comparison(depth - 1) + text(" { ") + expression(depth - 1) + text(" } else { ") +
               expression(depth - 1) + text(" }");
      case 4: return text("{ ") + expression(depth - 1) + text(" }");
      // The cast takes its `open_type` from the type on its right, and the term on its left may be
      // a cast as well, as in `x as u8 as $(u8)`.
      case 5: return term(depth - 1) + text(" as ") + type();
      case 6:
        // Fragments in places where one token inside would mislead if it were read from outside: a
        // comma in the type of a qualified path, a comma in a `path` fragment, and in `pick::<$(N
        // > 1), u16>(1)` a `>` that must not close the list around it.
        switch (pick(3)) {
          case 0: return text("<") + fragment(text("Pair<u8, u16>")) + text(">::K");
          case 1: return fragment(text("Pair<u8, u16>::K"));  // a `path` fragment
          default: return text("pick::<") + fragment(text("N > 1")) + text(", u16>(1)");
        }
      default: return pick_text(kAtoms);
    }
  }

  // Two terms with an operator, which is `<` or `<<` only where the left
  // term is no cast to an open type (`<=` and `<<=` may follow one).
  Written operation(std::uint32_t depth, const char* const* operators, std::uint32_t count) {
    // The left term is drawn first because the operators allowed depend on how it ends.
    const Written left = term(depth);
    std::string op;
    // Draws again while the operator would be read as the start of generic arguments. The loop
    // needs a list with some other operator in it, or it would not end after an open type; both
    // callers pass such lists.
    do {
      op = operators[pick(count)];
    } while (left.open_type && (op == "<" || op == "<<"));
    return left + text(" " + op + " ") + term(depth);
  }

  Written comparison(std::uint32_t depth) {
    // Used for the condition of an `if` and as an expression of its own. The `>` here is what a
    // wrongly opened `<` of an earlier variant would run to.
    static constexpr const char* kComparisons[] = {"<", ">", "<=", ">=", "==", "!="};
    return operation(depth, kComparisons, std::size(kComparisons));
  }

  // Passes `depth` on unchanged, since the terms below lower it.
  Written expression(std::uint32_t depth) {
    // `|`, `||`, `&&`, `&` and `*` can also begin an operand, as a closure, a borrow or a
    // dereference. Between two terms they have to be read as operators, after a cast type too.
    static constexpr const char* kOperators[] = {"+", "*", "<<", ">>", "<<=", "|", "||", "&&", "&"};
    switch (pick(3)) {
      case 0: return term(depth);
      case 1: return comparison(depth);
      default: return operation(depth, kOperators, std::size(kOperators));
    }
  }

  std::uint32_t state_;
};

TEST(ParseTypeDefinition, KeepsEveryVariantOfGeneratedDiscriminants) {
  // A fixed seed and a fixed number of enums, so a failure can be repeated. `expect_shapes` prints
  // the source of a failing one, up to its first 120 characters.
  DiscriminantGenerator generator(19);
  std::vector<ShapeRow> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(generator.next_enum());
  expect_shapes(rows);
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  // The final length is known, so the text is built with one allocation even for the deepest
  // inputs.
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A parser that recursed once per level would need a hundred thousand frames for these inputs, and
// one that scanned the rest again at each level would take quadratic time.
constexpr std::size_t kDeep = 100000;

// Gives `V0 = 0, V1 = 1,` and so on, so each discriminant differs and a value attached to the
// wrong variant shows.
std::string many_variants() {
  std::string out = "enum E {";
  for (std::size_t i = 0; i < kDeep; ++i) out += " V" + std::to_string(i) + " = " + std::to_string(i) + ",";
  return out + " }";
}

// Built separately from the source, as the trailing comma is not shown and ` | ` stands only
// between variants.
std::string many_variants_shape() {
  std::string out = "enum E {";
  for (std::size_t i = 0; i < kDeep; ++i) out += (i > 0 ? " | V" : "V") + std::to_string(i) + " = " + std::to_string(i);
  return out + "}";
}

TEST(ParseTypeDefinition, HandlesDeepAndLongInputs) {
  const std::string parens = repeated("(", kDeep) + "u8" + repeated(")", kDeep);
  const std::string angles = repeated("Vec<", kDeep) + "u8" + repeated(">", kDeep);
  const std::string fragments = repeated("$(", kDeep) + "u8" + repeated(")", kDeep);
  // Markers around content are kept at any depth, as each has its partner inside the field's
  // range.
  const std::string shown_fragments = repeated("⟦", kDeep) + "u8" + repeated("⟧", kDeep);
  // The same nesting with nothing inside: every level counts as empty, not only the innermost, so
  // the field shows as `u8` alone.
  const std::string empty_fragments = repeated("$(", kDeep) + repeated(")", kDeep);
  expect_shapes({
      {"struct S(" + parens + ");", "struct S(" + parens + ")"},
      {"struct S { a: " + angles + " }", "struct S {a: " + angles + "}"},
      {"struct S(" + fragments + ");", "struct S(" + shown_fragments + ")"},
      {"struct S(" + empty_fragments + " u8);", "struct S(u8)"},
      {"enum E { A = " + parens + " }", "enum E {A = " + parens + "}"},
      {"enum E { A = " + fragments + " < 2, B }", "enum E {A = " + shown_fragments + " < 2 | B}"},
      {"enum E { A = x as " + repeated("&", kDeep) + "$(u8) < 2, B }",
       "enum E {A = x as " + repeated("&", kDeep) + "⟦u8⟧ < 2 | B}"},
      {"struct S<T: " + angles + ">;", "struct S<T: " + angles + ">;"},
      {many_variants(), many_variants_shape()},
  });
  // None of the runs of `<` is ever closed, and the error points at the first `<` however many
  // follow. In the last row `struct S(` takes tokens 0 to 2 and each `#[a]` four more, so the `)`
  // found in place of a type is token 3 + 4 * 100000 = 400003.
  expect_errors({
      {"struct S(" + repeated("<", kDeep) + ");", "expected `>` to close the generic arguments", 3, 3},
      {"struct S" + repeated("<", kDeep), "expected `>` to close the generic parameters", 2, 2},
      {"enum E { A = f::" + repeated("<", kDeep) + " }", "expected `>` to close the generic arguments", 8, 8},
      {"struct S where T: " + repeated("<", kDeep) + ";", "expected `>` to close the generic arguments", 5, 5},
      {"struct S(" + repeated("#[a]", kDeep) + ");", "expected a type, found `)`", static_cast<int>(3 + 4 * kDeep),
       static_cast<int>(3 + 4 * kDeep)},
  });
}

// A parse's result as one text: the shape, or the error and where it points.
std::string outcome(const Parsed& parsed) {
  // Lets a parse with little memory be compared with a full one by a single test, whether the
  // input is valid or not.
  if (!parsed.failed()) return summarize(parsed.definition);
  return "error: " + str(parsed.error.message) + " at " + index_of(parsed.error.start) + " to " +
         index_of(parsed.error.end);
}

// Whether every list of fields lies within the definition's fields, as the
// derives read them: a parse that memory stopped keeps its lists whole.
bool fields_within_list(const TypeDefinition& definition) {
  const auto within = [&](const Fields& fields) {
    // A run may end exactly at the end of the list, hence `<=`. Unit fields are let through
    // unread, as they have no run to check.
    return fields.kind == FieldsKind::Unit || fields.first + fields.count <= definition.field_list.size();
  };
  if (!within(definition.fields)) return false;
  return std::all_of(definition.variants.begin(), definition.variants.end(),
                     [&](const Variant& variant) { return within(variant.fields); });
}

TEST(ParseTypeDefinition, StopsWhereMemoryRunsOut) {
  std::string variants;
  for (int i = 0; i < 2000; ++i) {
    variants += " #[a] V" + std::to_string(i) + "(u8, #[b] pub u16) = " + std::to_string(i) + ",";
  }
  std::string fields;
  for (int i = 0; i < 2000; ++i) fields += " #[a] pub f" + std::to_string(i) + ": Vec<u8>,";
  // The groups open at tokens 3 to 5002 inside the struct's own parenthesis at 2, `u8` is 5003,
  // and the closing tokens start at 5004.
  const std::string deep = "struct S(" + repeated("(", 5000) + "u8" + repeated(")", 5000) + ");";
  // Valid inputs and inputs with an error are mixed: growing lists of variants, attributes and
  // fields have to stop cleanly, and a diagnostic made after much memory was used needs memory for
  // its message as well.
  std::vector<TokenStream> inputs;
  for (const std::string& source : {
           "enum E {" + variants + " }",
           repeated("#[doc = \"x\"] ", 2000) + "union U {" + fields + " }",
           "struct S {" + fields + " }",
           // the message of an error after many pushes
           "enum E {" + variants + " W X }",
           "struct S {" + fields + " g: Vec<u8 }",
           deep,
       }) {
    inputs.push_back(input_with_invisible_groups(source));
  }
  // deep groups, the innermost of which does not close as it opens
  inputs.push_back(input_with_invisible_groups(deep));
  // Token 5004 closes the innermost group. The mismatch is therefore met only when all 5000 groups
  // are open.
  testing::mutable_tokens(inputs.back())[5004].delimiter = Delimiter::Bracket;
  // An upper bound that keeps the loop finite if the parser never reports success; reaching it
  // fails the test below.
  constexpr std::size_t kMostBlocks = 100;
  for (const TokenStream& input : inputs) {
    const std::string source = testing::rust_text(input);
    // The outcome with ample memory is the reference, errors included. Each parse with a ration
    // must either run out of memory or give this same text.
    const std::string expected = outcome(parse_type_definition(test_arena(), input));
    std::size_t blocks = 0;
    // Starts with no block at all and allows one more each time, so the parse is cut off at each
    // point where it asks for another block. The counter is declared outside since its final value
    // is checked after the loop.
    for (; blocks < kMostBlocks; ++blocks) {
      // Declared before the arena that draws on it, so it is destroyed after the arena.
      testing::RationedAllocator rationed{blocks};
      Arena arena(rationed.allocator());
      const Parsed parsed = parse_type_definition(arena, input);
      // The first ration that suffices ends the loop. A parse that lost memory but did not mark
      // the arena would be caught here by its different outcome.
      if (!arena.out_of_memory()) {
        EXPECT_EQ(outcome(parsed), expected) << "input: " << shown(source) << ", " << blocks << " blocks";
        break;
      }
      // A parse that was cut short may lack variants and fields, but what it holds must stay
      // readable: no run of fields may reach past the list.
      EXPECT_TRUE(fields_within_list(parsed.definition)) << "input: " << shown(source) << ", " << blocks << " blocks";
    }
    EXPECT_LT(blocks, kMostBlocks) << "input: " << shown(source) << " never got the memory it asked for";
    // More than the first block, so that memory ran out in the middle.
    EXPECT_GE(blocks, 2u) << "input: " << shown(source);
  }
}

// `copy_balanced` reports a lack of memory by its result and not by a diagnostic, so the result is
// checked against the state of the arena for each ration.
TEST(CopyBalanced, ReturnsFalseWhenMemoryRunsOut) {
  const TokenStream input =
      input_with_invisible_groups(repeated("$( a ( ", 3000) + repeated(") )", 3000) + repeated("b ", 3000));
  // Begins at 1, so the first opening marker is left out. Its partner, the last closing token at
  // 14999, must be dropped too, though it comes after thousands of copied tokens; the `b` tokens
  // follow it up to 17999.
  const TokenRange range{1, static_cast<std::uint32_t>(input.size())};
  TokenStream expected(test_arena());
  ASSERT_TRUE(copy_balanced(input, range, expected));
  std::size_t blocks = 0;
  for (; blocks < 100; ++blocks) {
    testing::RationedAllocator rationed{blocks};
    Arena arena(rationed.allocator());
    TokenStream copy(arena);
    const bool copied = copy_balanced(input, range, copy);
    // Checks both directions: no success after memory ran out, and no failure while there was
    // enough.
    EXPECT_EQ(copied, !arena.out_of_memory()) << blocks << " blocks";
    if (copied) {
      // A successful copy has to be complete, the same as the one made with ample memory.
      EXPECT_TRUE(testing::same_tokens(copy, expected));
      break;
    }
  }
  // At least two blocks were needed, so some rounds failed with part of the copy already made;
  // fewer than 100 means that the loop ended with a success.
  EXPECT_GE(blocks, 2u);
  EXPECT_LT(blocks, 100u);
}

}  // namespace
}  // namespace zorv
