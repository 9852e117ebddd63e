#include "file_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core_types.h"
#include "syntax/lexer.h"
#include "test_configuration.h"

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
    text += as_view(derive_name(request.derive));
    // Its `cfg_attr` conditions, innermost first: `Zero[inner < outer]`.
    for (auto at = request.condition; at; at = type.attributes.conditions[*at].outer) {
      const Condition& condition = type.attributes.conditions[*at];
      const Token& last = lexed.tokens[condition.last];
      const std::size_t end = lexed.offsets[condition.last] + (last.kind == TokenKind::Close ? 1 : last.text.size());
      text += at == request.condition ? "[" : " < ";
      text += source.substr(lexed.offsets[condition.first], end - lexed.offsets[condition.first]);
    }
    if (request.condition) text += ']';
  }
  text += " @";
  const Token& name = lexed.tokens[type.name];
  text += name.kind == TokenKind::Close ? source.substr(lexed.offsets[type.name], 1) : as_view(name.text);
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
      // Every branch of a `cfg_if!`.
      {"cfg_if! { if #[cfg(a)] { #[derive(Zero)] struct A(f64); } else { #[derive(One)] struct B(f64); } }",
       {"#[derive(Zero)] struct A(f64); => Zero @A", "#[derive(One)] struct B(f64); => One @B"}},
      // Nothing of ours.
      {"#[derive(Debug, Clone)] struct A(f64);", {}},
      {"#![derive(Zero)] struct A(f64);", {}},
      {"#[derive(ZeroOne, zero, Zero<T>, Zero(x))] struct A(f64);", {}},
  };
  for (const FindCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    Arena arena;
    Context lexing(arena);
    const LexedSource lexed = lex(lexing, as_text(row.source));
    ASSERT_FALSE(lexing.failed());
    // Every predicate holds, so that each derive is found whatever its
    // condition.
    Configuration configuration([] { return CfgOptions(); }, true);
    std::vector<std::string> found;
    for (const DerivedType& type : scan_file(lexed.tokens, configuration, CrateNames{}).types) {
      found.push_back(describe(row.source, lexed, type));
    }
    EXPECT_EQ(found, std::vector<std::string>(row.found.begin(), row.found.end()));
  }
}

// What a scan finds with `unix` and `feature = "a"` holding: each type as
// `Name: Derive Derive`, each finding as `line:column level: message`, each
// module declaration as `mod name`, with ` at PATH`, ` in a, b` for its
// inline modules and ` in a block`.
struct ScanCase {
  std::string_view source;
  std::vector<std::string_view> found;
};

std::vector<std::string> scanned(std::string_view source, const CrateNames& crates = CrateNames{}) {
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, as_text(source));
  EXPECT_FALSE(lexing.failed()) << source;
  Configuration configuration = unix_with_feature_a(false);
  const FileScan scan = scan_file(lexed.tokens, configuration, crates);
  std::vector<std::string> found;
  for (const DerivedType& type : scan.types) {
    std::string line = std::string(as_view(lexed.tokens[type.name].text)) + ":";
    for (const DeriveRequest& request : type.derives) line += " " + std::string(as_view(derive_name(request.derive)));
    found.push_back(line);
  }
  for (const Finding& finding : scan.findings) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t at = 0; at < lexed.offsets[finding.token]; ++at) {
      if (source[at] == '\n') {
        ++line;
        line_start = at + 1;
      }
    }
    found.push_back(std::to_string(line) + ":" + std::to_string(lexed.offsets[finding.token] - line_start + 1) + " " +
                    std::string(finding.level) + ": " + finding.message);
  }
  for (const ModuleDeclaration& module : scan.modules) {
    std::string line = "mod " + module.name;
    if (module.path) line += " at " + *module.path;
    for (std::size_t k = 0; k < module.enclosing.size(); ++k) {
      line += (k == 0 ? " in " : ", ") + module.enclosing[k].name;
      if (module.enclosing[k].path) line += " at " + *module.enclosing[k].path;
    }
    if (module.in_block) line += " in a block";
    if (module.in_invocation) line += " in an invocation";
    found.push_back(line);
  }
  if (scan.left_out > 0) found.push_back("left out: " + std::to_string(scan.left_out));
  return found;
}

void check_scans(const ScanCase* cases, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(scanned(cases[k].source), std::vector<std::string>(cases[k].found.begin(), cases[k].found.end()))
        << cases[k].source;
  }
}

// A derive is ours under any name that the file's imports give it; one that
// only looks like ours is named in a note.
TEST(FileScan, ResolvesDerivesThroughImports) {
  const ScanCase cases[] = {
      {"use zorv_derive::{Zero as Nothing, One};\n#[derive(Nothing, One)] struct A(f64);", {"A: Zero One"}},
      {"use zorv_derive::Zero as Z;\n#[derive(Z)] struct A(f64);", {"A: Zero"}},
      {"use zorv_derive as zd;\n#[derive(zd::Zero, zd::Float)] struct A(f64);", {"A: Zero Float"}},
      {"extern crate zorv_derive as zd;\n#[derive(zd::Zero)] struct A(f64);", {"A: Zero"}},
      {"use zorv_derive as zd;\nuse zd::{self as again, Zero as Z};\n#[derive(Z, again::One)] struct A(f64);",
       {"A: Zero One"}},
      {"#[derive(::zorv_derive::Zero, r#Zero, zorv_derive::r#One)] struct A(f64);", {"A: Zero Zero One"}},
      {"use ::zorv_derive::{self};\n#[derive(zorv_derive::Zero)] struct A(f64);", {"A: Zero"}},
      // Imports come after their uses as well as before.
      {"#[derive(Z)] struct A(f64);\nuse zorv_derive::Zero as Z;", {"A: Zero"}},
      // An import from the trait crate or the standard library binds a
      // trait, and leaves the derive to a glob or `#[macro_use]`.
      {"use zorv_traits::Zero;\nuse std::fmt::Debug;\n#[derive(Debug, Zero)] struct A(f64);", {"A: Zero"}},
      // Of two imports of a name, zorv-derive's is the derive.
      {"use other::Zero;\nuse zorv_derive::Zero;\n#[derive(Zero)] struct A(f64);", {"A: Zero"}},
      // Look-alikes.
      {"use other::Zero;\n#[derive(Zero)] struct A(f64);",
       {"2:10 note: `Zero` is `other::Zero` here, not zorv-derive's `Zero`, so it is not expanded"}},
      {"#[derive(other::Zero, Zero)] struct A(f64);",
       {"A: Zero", "1:10 note: `other::Zero` is not zorv-derive's `Zero`, so it is not expanded"}},
      {"use zorv_traits as zt;\n#[derive(zt::One)] struct A(f64);",
       {"2:10 note: `zt::One` is `zorv_traits::One` here, not zorv-derive's `One`, so it is not expanded"}},
      {"use zorv_derive as zd;\n#[derive(zd::Nothing, zd::a::Zero)] struct A(f64);",
       {"2:10 note: zorv-derive has no derive `Nothing`, so `zd::Nothing` is not expanded",
        "2:23 note: zorv-derive has no derive `a::Zero`, so `zd::a::Zero` is not expanded"}},
      // A path through the crate's own modules may be a re-export.
      {"mod derives { pub use zorv_derive::Zero; }\nmod elsewhere;\n"
       "#[derive(derives::Zero, elsewhere::One, crate::x::Float, self::y::Zorv, super::Signed)] struct A(f64);",
       {"A: Zero One Float Zorv Signed", "mod elsewhere"}},
      {"mod elsewhere;\n#[derive(elsewhere::Renamed, elsewhere::deeper::Other)] struct A(f64);",
       {"2:10 note: the viewer cannot resolve `elsewhere::Renamed`: it goes through a module whose file is not read "
        "here (--crate reads a crate's files); it is not expanded",
        "mod elsewhere"}},
      {"mod m { mod inner {} }\n#[derive(inner::Zero)] struct A(f64);",
       {"2:10 note: `inner::Zero` is not zorv-derive's `Zero`, so it is not expanded"}},
      // Names that are not ours and look like none of ours.
      {"use zorv_derive::Zero as Nothing;\n#[derive(Something, other::Thing)] struct A(f64);", {}},
      // Scopes: a module's imports are its own; a block sees its module's.
      {"use other::Zero;\nmod m {\n    use zorv_derive::Zero;\n    #[derive(Zero)] struct A(f64);\n}\n"
       "fn f() { #[derive(Zero)] struct B(f64); }",
       {"A: Zero", "6:19 note: `Zero` is `other::Zero` here, not zorv-derive's `Zero`, so it is not expanded"}},
      {"use zorv_derive::Zero as Z;\nmod m { #[derive(Z)] struct A(f64); }", {}},
      {"fn f() { use zorv_derive::Zero as Z; #[derive(Z)] struct A(f64); }\n#[derive(Z)] struct B(f64);", {"A: Zero"}},
      // An import that a `cfg` leaves out binds nothing.
      {"#[cfg(windows)] use zorv_derive::Zero as Z;\n#[derive(Z)] struct A(f64);", {}},
      // The root's `extern crate` is in every module's extern prelude.
      {"extern crate zorv_derive as zdx;\nmod m { #[derive(zdx::Zero)] struct A(f64); }", {"A: Zero"}},
      // Paths through the crate's modules and their re-exports, and glob
      // imports of them, which may import each other.
      {"mod re { pub use zorv_derive::{Unsigned as RUnsigned}; }\n"
       "#[derive(crate::re::RUnsigned, re::RUnsigned, self::re::RUnsigned)] struct A;",
       {"A: Unsigned Unsigned Unsigned"}},
      {"use zorv_derive::Zero as Q;\nmod m { #[derive(crate::Q, super::Q)] struct A(f64); mod n { "
       "#[derive(super::super::Q)] struct B(f64); } }",
       {"A: Zero Zero", "B: Zero"}},
      {"use zorv_derive::Zero as Q;\nmod m { use super::*; #[derive(Q)] struct A(f64); }\n"
       "mod d { pub use zorv_derive::One as Uno; }\nmod n { use crate::d::*; #[derive(Uno)] struct B(f64); }",
       {"A: Zero", "B: One"}},
      {"mod a { pub use super::b::*; #[derive(Zero)] struct A(f64); }\nmod b { pub use super::a::*; }", {"A: Zero"}},
      {"mod re { pub use zorv_derive::Zero; }\n#[derive(re::Nothing, re::Zero)] struct A(f64);",
       {"A: Zero",
        "2:10 note: the viewer cannot resolve `re::Nothing`: its module holds no `Nothing` that the viewer finds; it "
        "is not expanded"}},
      // An import of an item that a module defines leaves the macros'
      // names alone.
      {"mod ops { pub trait Ord {} }\nuse ops::Ord;\n#[derive(Ord, Zero)] struct A(f64);", {"A: Zero"}},
      // The derive attribute through the prelude's path.
      {"#[core::prelude::v1::derive(Zero)] #[::std::prelude::rust_2021::derive(One)] #[other::derive(Float)] "
       "struct A(f64);",
       {"A: Zero One"}},
      // A scope that imports derives of ours by name brings in no other,
      // unless a glob import or `#[macro_use]` may.
      {"use zorv_derive::One;\n#[derive(ZorvOps, One)] struct A(f64);",
       {"A: One",
        "2:10 note: no import here brings in `ZorvOps`: this scope imports derives of zorv-derive by name, not this "
        "one, and nothing else could bring it in, so the compiler cannot find it; it is not expanded"}},
      {"use zorv_derive::One;\nuse other::*;\n#[derive(ZorvOps)] struct A(f64);", {"A: ZorvOps"}},
      {"#[macro_use] extern crate zorv_derive;\nuse zorv_derive::One;\n#[derive(Zero)] struct A(f64);", {"A: Zero"}},
  };
  check_scans(cases, std::size(cases));
}

// The helper attribute before the derive that introduces it is an error
// of the compiler's, by default.
TEST(FileScan, RefusesAHelperBeforeItsDerive) {
  constexpr std::string_view kBefore =
      " error: derive helper attribute `zorv_traits` is used before it is introduced by the `derive` after it; the "
      "compiler denies that by default (lint `legacy_derive_helpers`): write it after the `#[derive(...)]`";
  const std::string at_2_3 = "2:3" + std::string(kBefore);
  const std::string at_1_22 = "1:22" + std::string(kBefore);
  const std::string at_1_35 = "1:35" + std::string(kBefore);
  const ScanCase cases[] = {
      {"use zorv_traits as num;\n#[zorv_traits = \"num\"]\n#[derive(Zero)] struct A(f64);", {"A: Zero", at_2_3}},
      // `ZorvOps` has no helper.
      {"#[derive(ZorvOps)] #[zorv_traits = \"num\"] #[derive(Zero)] struct A(f64);", {"A: ZorvOps Zero", at_1_22}},
      {"#[derive(Debug)] #[cfg_attr(unix, zorv_traits = \"num\", derive(Zero))] struct A(f64);", {"A: Zero", at_1_35}},
      {"#[derive(Zero)] #[zorv_traits = \"num\"] #[derive(One)] struct A(f64);", {"A: Zero One"}},
      // Nor is there any helper without a derive that introduces it.
      {"#[derive(ZorvOps)] #[cfg_attr(windows, derive(Zero))] #[zorv_traits = \"num\"] struct A(f64);",
       {"A: ZorvOps",
        "1:57 error: cannot find attribute `zorv_traits` in this scope: of the type's derives, only `ZorvOps` "
        "applies, which has no helper attribute",
        "left out: 1"}},
      {"#[cfg_attr(windows, zorv_traits = \"num\")] #[derive(Zero)] struct A(f64);", {"A: Zero"}},
      // A file that names the lint may allow it.
      {"#![allow(legacy_derive_helpers)]\n#[zorv_traits = \"num\"] #[derive(Zero)] struct A(f64);",
       {"A: Zero", "2:3 warning: derive helper attribute `zorv_traits` is used before it is introduced by the `derive` "
                   "after it; the compiler denies that by default (lint `legacy_derive_helpers`): write it after the "
                   "`#[derive(...)]`"}},
      {"macro_rules! m { () => { #[zorv_traits = \"num\"] #[derive(Zero)] struct A(f64); } }",
       {"A: Zero", "1:28 note: derive helper attribute `zorv_traits` is used before it is introduced by the `derive` "
                   "after it; the compiler denies that by default (lint `legacy_derive_helpers`): write it after the "
                   "`#[derive(...)]`"}},
  };
  check_scans(cases, std::size(cases));
}

TEST(FileScan, FollowsTheNamesThatCargoGivesTheCrates) {
  CrateNames crates;
  crates.derives.emplace_back("zd");
  crates.without_derives.emplace_back("numbers");
  EXPECT_EQ(scanned("use zd::Zero;\nuse numbers::One;\n#[derive(Zero, zd::One, One)] struct A(f64);", crates),
            (std::vector<std::string>{
                "A: Zero One",
                "3:25 note: no import here brings in `One`: this scope imports derives of zorv-derive by name, not "
                "this one, and nothing else could bring it in, so the compiler cannot find it; it is not expanded"}));
}

// An item whose `cfg` does not hold is passed over with all it holds.
TEST(FileScan, PassesOverWhatCfgLeavesOut) {
  const ScanCase cases[] = {
      {"#[cfg(windows)] #[derive(Zero, Debug)] struct A(f64);\n#[derive(One)] struct B(f64);",
       {"B: One", "left out: 1"}},
      {"#[cfg(unix)] #[derive(Zero)] struct A(f64);", {"A: Zero"}},
      {"#[derive(Zero)] #[cfg_attr(windows, derive(One))] #[cfg_attr(unix, derive(Float))] struct A(f64);",
       {"A: Zero Float", "left out: 1"}},
      {"#[cfg(not(feature = \"a\"))]\nmod m {\n    #[derive(Zero)] struct A(f64);\n    mod file;\n}", {}},
      {"#[cfg(windows)] fn f() { #[derive(Zero)] struct A(f64); }\n#[cfg(feature = \"a\")] fn g() { #[derive(One)] "
       "struct B(f64); }",
       {"B: One"}},
      // A module's inner `cfg` leaves it out, inline or its file.
      {"mod m {\n    #![cfg(any())]\n    #[derive(Zero)] struct A(f64);\n    mod file;\n}\n"
       "mod n { #![allow(x)] #![cfg_attr(unix, cfg(windows))] #[derive(Zero)] struct B(f64); }\n"
       "mod o { #![cfg_attr(windows, cfg(windows))] #![cfg(unix)] #[derive(One)] struct C(f64); }",
       {"C: One"}},
      {"#![doc = \"x\"]\n#![cfg_attr(feature = \"a\", cfg(not(unix)))]\n#[derive(Zero)] struct A(f64);\nmod file;", {}},
      {"#![cfg(unix, windows)]\n#[derive(Zero)] struct A(f64);",
       {"1:14 error: `cfg` takes one predicate; combine several with `all(...)` or `any(...)`"}},
      // A malformed predicate is an error, and the item is passed over.
      {"#[cfg(foo(x))] #[derive(Zero)] struct A(f64);\n#[derive(One)] struct B(f64);",
       {"B: One", "1:7 error: unknown cfg operator `foo`; expected `all`, `any` or `not`"}},
      {"struct S {\n    #[cfg(unix, windows)] a: u8,\n}",
       {"2:17 error: `cfg` takes one predicate; combine several with `all(...)` or `any(...)`"}},
      // Inside a macro's definition, predicates are the macro's uses'.
      {"macro_rules! m { ($c:meta) => { #[cfg($c)] #[derive(Zero)] struct A(f64); mod x; }; }", {"A: Zero"}},
      {"macro_rules! m { () => { #[cfg(foo(x))] #[cfg(windows)] #[derive(Zero)] struct A(f64); }; }", {"A: Zero"}},
      // Nor are they judged there, in a matcher or a template, with any
      // delimiter around the rules.
      {"macro_rules! m { ($(#[cfg $c:tt])* $i:item) => { $(#[cfg $c])* $i }; }\n"
       "macro_rules! n ( () => { #[cfg(a, b)] #[cfg_attr(x)] struct A; } );\n"
       "macro_rules! o [ ($(? #[cfg $($a:tt)*])*) => {} ];",
       {}},
      // A macro's invocation has the macro's grammar: what reads as a
      // predicate holds or not, what does not is no error, and leaves out
      // the derives under it with a note.
      {"m!(#[cfg(windows)] #[derive(Zero)] struct C(f64); #[derive(One)] struct D(f64);\n"
       "    #[cfg(a, b)] #[derive(Zero)] struct E(f64); #[cfg(x = 1)] struct F;);",
       {"D: One",
        "2:14 note: this attribute stands in a macro's invocation and is the macro's own syntax, which the compiler "
        "would reject as an attribute (`cfg` takes one predicate; combine several with `all(...)` or `any(...)`); "
        "the derives under it are not expanded",
        "left out: 1"}},
      // `cfg_if!` keeps the first branch whose predicates hold, or its
      // `else`; several predicates in one `cfg` must all hold.
      {"cfg_if! {\n    if #[cfg(unix, windows)] { #[derive(Zero)] struct A(f64); }\n"
       "    else if #[cfg(unix)] #[cfg(feature = \"a\")] { #[derive(One)] struct B(f64); mod b; }\n"
       "    else if #[cfg(unix)] { #[derive(Float)] struct C(f64); }\n"
       "    else { #[derive(Signed)] struct D(f64); }\n}\n"
       "cfg_if! { if #[cfg(windows)] { mod w; } else { #[derive(Zorv)] struct E(f64); } }",
       {"B: One", "E: Zorv", "mod b in an invocation"}},
      // `!` of negation invokes nothing.
      {"fn f() { if !(x) { #[cfg(a, b)] struct A; } }",
       {"1:29 error: `cfg` takes one predicate; combine several with `all(...)` or `any(...)`"}},
  };
  check_scans(cases, std::size(cases));
}

TEST(FileScan, FindsTheModulesThatHaveFilesOfTheirOwn) {
  const ScanCase cases[] = {
      {"mod a;\npub mod b;\npub(crate) mod r#c;\nmod inline {}", {"mod a", "mod b", "mod c"}},
      {"#[path = \"x/y.rs\"] mod a;\n#[cfg_attr(unix, path = \"u.rs\")] mod b;\n#[cfg_attr(windows, path = \"w.rs\")] "
       "mod c;",
       {"mod a at x/y.rs", "mod b at u.rs", "mod c"}},
      {"#[cfg(windows)] mod a;\n#[cfg(unix)] mod b;\n#[cfg(feature = \"a\")] #[path = \"p.rs\"] mod c;",
       {"mod b", "mod c at p.rs"}},
      {"mod outer {\n    #[path = \"dir\"] pub mod inner {\n        mod a;\n    }\n    mod b;\n}\nmod c;",
       {"mod a in outer, inner at dir", "mod b in outer", "mod c"}},
      {"fn f() {\n    mod a;\n    #[path = \"b.rs\"] mod b;\n    mod inline { mod c; }\n}\nmod d;",
       {"mod a in a block", "mod b at b.rs in a block", "mod c in inline in a block", "mod d"}},
      // A function's body is the brace after its signature, whatever the
      // signature holds; a declaration without a body has none.
      {"fn f<const N: usize>(a: [u8; { N }]) -> impl Fn() -> u8 where [u8; { N }]: Sized { mod a; }\n"
       "trait T { fn g(); }\nmod b { mod c; }\nstruct S { f: fn(u8) -> u8 }\nimpl S { mod d; }",
       {"mod a in a block", "mod c in b", "mod d"}},
      // A macro's invocation may declare modules, as `cfg_if!` does.
      {"cfg_if! { if #[cfg(unix)] { mod a; } else { mod b; } }\nm!(mod c { mod d; });",
       {"mod a in an invocation", "mod d in c in an invocation"}},
      // Neither a module's file nor a module: `mod` in other places.
      {"macro_rules! m { () => { mod x; }; }\nstruct mod_ { a: u8 }", {}},
  };
  check_scans(cases, std::size(cases));
}

}  // namespace
}  // namespace zorv::viewer
