// Finding the types of a source file that derive zorv-derive's derives.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "expand.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// A struct, enum or union whose `#[derive(...)]` attributes name at least
/// one of the derives.
struct DerivedType {
  /// Its tokens in the file, from the first outer attribute to the end of
  /// the definition: what the host hands a derive.
  std::size_t first = 0;
  std::size_t last = 0;
  /// The index of its name.
  std::size_t name = 0;
  /// The derives its derive lists name, in their order.
  std::vector<Derive> derives;
};

/// Every derived type of a lexed file, at any depth (in modules, function
/// bodies and so on), in source order. A derive is recognised by its name,
/// bare or as the last segment of a path (`zorv_derive::Zero`).
std::vector<DerivedType> find_derived_types(const TokenStream& file);

/// The derive that `name` spells, if any.
std::optional<Derive> derive_named(std::string_view name);

}  // namespace zorv::viewer
