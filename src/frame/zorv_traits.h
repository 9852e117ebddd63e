// The trait-crate path and the scoping wrapper.
//
// Generated code names the trait crate through one identifier, `$Path`. By
// default it is `_zorv_traits`, an alias that the scoping wrapper declares
// for the crate `zorv_traits`; a user who reaches the crate under another
// name writes `#[zorv_traits = "other_name"]`, and the code then names
// `other_name` and comes without the wrapper.
#pragma once

#include <initializer_list>
#include <string_view>

#include "syntax/template.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The helper attribute that names the trait crate.
inline constexpr std::string_view kZorvTraitsAttribute = "zorv_traits";

class ZorvTraits {
 public:
  /// Reads the first `zorv_traits` attribute of the type, refusing one that
  /// is not `#[zorv_traits = "..."]` with a string literal, or whose string
  /// the host would not make an identifier of.
  static ZorvTraits read(const TypeDefinition& definition);

  /// `$Path`: one identifier token.
  TokenSlice path() const { return path_; }
  bool is_explicit() const { return explicit_; }

  /// The instantiation of `impl`, in the scoping wrapper unless the user
  /// named the path: one stream, reserved for all of it and written once.
  TokenStream wrap(const Template& impl, std::initializer_list<Binding> bindings) const;

 private:
  ZorvTraits(Token path, bool is_explicit) : path_(std::move(path)), explicit_(is_explicit) {}
  Token path_;
  bool explicit_;
};

/// The scoping wrapper: an anonymous constant whose block imports the trait
/// crate as `_zorv_traits` and then holds the tokens that `body` writes.
TokenStream anon_const_trick(Splice body);

}  // namespace zorv
