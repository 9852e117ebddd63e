// Finding the types of a source file that derive zorv-derive's derives.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "attributes.h"
#include "expand.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// One derive of ours that a derive list names.
struct DeriveRequest {
  Derive derive = Derive::FromPrimitive;
  /// The innermost `cfg_attr` condition it stands under, as an index into
  /// `DerivedType::conditions`; none for a plain `#[derive(...)]`.
  std::optional<std::size_t> condition;
};

/// The item after outer attributes whose derive lists name at least one of
/// the derives: a struct, enum or union, or whatever else stands there, for
/// the parser to refuse.
struct DerivedType {
  /// Its tokens in the file, from the first outer attribute to the end of
  /// the item: what the host hands a derive.
  std::size_t first = 0;
  std::size_t last = 0;
  /// The index of its name; when the item is not a struct, enum or union
  /// with a name, of its first token, or of the last token of its
  /// attributes when nothing follows them.
  std::size_t name = 0;
  /// The derives its derive lists name, in their order, plain or inside
  /// `cfg_attr` at any depth.
  std::vector<DeriveRequest> derives;
  std::vector<Condition> conditions;
};

/// Every derived type of a lexed file, at any depth (in modules, function
/// bodies and so on), in source order. A derive is recognised by its name,
/// bare or as the last segment of a path (`zorv_derive::Zero`).
std::vector<DerivedType> find_derived_types(const TokenStream& file);

/// The derive that `name` spells, if any.
std::optional<Derive> derive_named(std::string_view name);

}  // namespace zorv::viewer
