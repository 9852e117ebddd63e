// The outer attributes of an item, a variant, a field or a parameter as
// the compiler applies them: each `cfg_attr` replaced by its attributes when
// its predicate holds, at any depth, and the `cfg`s among the result
// deciding whether the thing they stand on is there at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cfg.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// The predicate of a `cfg_attr` that attributes stand under.
struct Condition {
  /// Its tokens in the file, `first` to `last`.
  std::size_t first = 0;
  std::size_t last = 0;
  /// The condition of the `cfg_attr` around this one, as an index into
  /// `OuterAttributes::conditions`.
  std::optional<std::size_t> outer;
  bool holds = false;
};

/// An attribute as the compiler sees it once the `cfg_attr`s around it are
/// applied, such as `derive(Zero)` out of `#[cfg_attr(test, derive(Zero))]`.
struct Attribute {
  /// The `#` of the attribute written in the file that it comes from.
  std::size_t written = 0;
  /// Its tokens inside the brackets, `first` up to `end` (excluded).
  std::size_t first = 0;
  std::size_t end = 0;
  /// The innermost `cfg_attr` condition it stands under, as an index into
  /// `OuterAttributes::conditions`; none for an attribute written as it is.
  std::optional<std::size_t> condition;
  /// Whether every condition around it holds, so that the compiler applies it.
  bool applies = true;
};

/// A `cfg` among the attributes that apply.
struct CfgCheck {
  /// Its attribute, as an index into `OuterAttributes::attributes`.
  std::size_t attribute = 0;
  bool holds = false;
};

struct OuterAttributes {
  /// The tokens of the attributes as written: from the first `#` up to the
  /// token after the last `]`.
  std::size_t first = 0;
  std::size_t end = 0;
  /// In source order, with those of each `cfg_attr` in the place of it,
  /// whether they apply or not; a `cfg_attr` itself is none of them.
  std::vector<Attribute> attributes;
  std::vector<Condition> conditions;
  std::vector<CfgCheck> checks;
  /// Malformed predicates and attributes, in source order.
  std::vector<CfgError> errors;
  /// Whether the attributes are part of a macro's template, in its
  /// definition or holding a `$`: their predicates are the macro's uses', and
  /// none is evaluated or judged. Every condition counts as holding.
  bool templated = false;
  /// Whether they stand in a macro's invocation, whose grammar is the
  /// macro's: what reads as a predicate is evaluated, but what does not is
  /// the macro's to judge, so `errors` are no errors of the file's.
  bool in_invocation = false;

  /// Whether the thing they stand on is there: every `cfg` that applies
  /// holds, and nothing is malformed.
  bool present() const;
};

/// Whether an outer attribute, `#[...]`, starts at `at`.
bool is_outer_attribute_at(const TokenStream& tokens, std::size_t at);

/// Where attributes stand, as far as macros go.
enum class MacroPlace : std::uint8_t { None, Invocation, Definition };

/// Reads the outer attributes that start at `at`, up to the first token
/// that is none, evaluating their predicates in `configuration`; or, in a
/// macro's definition, none.
OuterAttributes read_outer_attributes(const TokenStream& tokens, std::size_t at, Configuration& configuration,
                                      MacroPlace place = MacroPlace::None);

/// Whether an inner attribute, `#![...]`, starts at `at`.
bool is_inner_attribute_at(const TokenStream& tokens, std::size_t at);

/// Reads the inner attributes that start at `at`, at the top of a module's
/// body or file, as `read_outer_attributes` reads outer ones: their `cfg`s
/// decide whether the module is there.
OuterAttributes read_inner_attributes(const TokenStream& tokens, std::size_t at, Configuration& configuration,
                                      MacroPlace place = MacroPlace::None);

/// Where the attributes read stood.
MacroPlace place_of(const OuterAttributes& attributes);

/// The name of an attribute that is one identifier followed by nothing, by
/// `(...)` or by `= ...`: `derive`, `cfg`, `path`; empty for any other.
std::string_view attribute_name(const TokenStream& tokens, const Attribute& attribute);

/// Whether the attribute is `name(...)` and nothing else; the `(` is then
/// at `attribute.first + 1`.
bool is_list_attribute(const TokenStream& tokens, const Attribute& attribute, std::string_view name);

/// The value of an attribute `name = "..."`, when it is one.
std::optional<std::string> string_attribute_value(const TokenStream& tokens, const Attribute& attribute,
                                                  std::string_view name);

/// The end of the element of a comma-separated list that starts at `from`:
/// its comma, or `end`. Commas inside groups belong to the groups.
std::size_t list_element_end(const TokenStream& tokens, std::size_t from, std::size_t end);

}  // namespace zorv::viewer
