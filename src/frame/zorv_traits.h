// The trait-crate path and the scoping wrapper.
//
// Generated code names the trait crate through one identifier, `$Path`. By
// default it is `_zorv_traits`, an alias that the scoping wrapper declares
// for the crate `zorv_traits`; a user who reaches the crate under another
// name writes `#[zorv_traits = "other_name"]`, and the code then names
// `other_name` and comes without the wrapper.
#pragma once

#include <cstddef>

#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/template.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The helper attribute that names the trait crate.
inline constexpr Text kZorvTraitsAttribute = "zorv_traits";

/// Appends the scoping wrapper: an anonymous constant whose block imports
/// the trait crate as `_zorv_traits` and then holds `body`.
void anon_const_trick(Context& context, TokenSlice body, TokenStream& out);

/// A new stream with room for the tokens of `bindings`, each once, and for
/// the few dozen that a template spells around them: a template that binds
/// a large table of rows then copies it once, as the stream never grows
/// past it. A template that spells more grows its stream once more.
template <std::size_t N>
TokenStream stream_for(Context& context, const Binding (&bindings)[N]) {
  constexpr std::size_t kSpelledTokens = 128;
  std::size_t size = kSpelledTokens;
  for (const Binding& binding : bindings) size += binding.tokens.size();
  TokenStream out(context.arena());
  out.reserve(size);
  return out;
}

class ZorvTraits {
 public:
  /// Reads the first `zorv_traits` attribute of the type, refusing one that
  /// is not `#[zorv_traits = "..."]` with a string literal, or whose string
  /// the host would not make an identifier of. A refused attribute leaves
  /// the default path, which nothing then uses.
  static ZorvTraits read(Context& context, const TypeDefinition& definition);

  /// `$Path`: one identifier token.
  TokenSlice path() const { return path_; }
  bool is_explicit() const { return explicit_; }

  /// The instantiation of `impl`, in the scoping wrapper unless the user
  /// named the path.
  template <std::size_t N>
  TokenStream wrap(Context& context, const Template& impl, const Binding (&bindings)[N]) const {
    TokenStream body = stream_for(context, bindings);
    impl.instantiate_into(context, body, bindings);
    if (explicit_) return body;
    TokenStream out = stream_for(context, {{"Body", body}});
    anon_const_trick(context, body, out);
    return out;
  }

 private:
  ZorvTraits(Token path, bool is_explicit) : path_(path), explicit_(is_explicit) {}

  Token path_;
  bool explicit_;
};

}  // namespace zorv
