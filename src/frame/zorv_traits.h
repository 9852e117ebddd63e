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

/// The scoping wrapper is an anonymous constant whose block imports the
/// trait crate as `_zorv_traits` and then holds the impl:
///
///     #[allow(non_upper_case_globals, unused_qualifications)]
///     const _: () = {
///         #[allow(clippy::useless_attribute)]
///         #[allow(rust_2018_idioms)]
///         extern crate zorv_traits as _zorv_traits;
///         impl ...
///     };
///
/// `open_anon_const` appends all that comes before the impl and leaves the
/// block open, so that the impl is instantiated straight into it rather
/// than built apart and copied; `close_anon_const` closes it.
void open_anon_const(Context& context, TokenStream& out);
void close_anon_const(TokenStream& out);

/// A new stream with room for the tokens of `bindings`, each once, and for
/// the few dozen that a template and the wrapper spell around them: a
/// template that binds a large table of rows then copies it once, as the
/// stream never grows past it. A template that spells more grows its
/// stream once more.
template <std::size_t N>
TokenStream stream_for(Context& context, const Binding (&bindings)[N]) {
  constexpr std::size_t kSpelledTokens = 256;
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

  /// The instantiation of `impl`, in the scoping wrapper unless the user
  /// named the path: one stream, reserved for all of it and written once.
  template <std::size_t N>
  TokenStream wrap(Context& context, const Template& impl, const Binding (&bindings)[N]) const {
    TokenStream out = stream_for(context, bindings);
    if (!explicit_) open_anon_const(context, out);
    impl.instantiate_into(context, out, bindings);
    if (!explicit_) close_anon_const(out);
    return out;
  }

 private:
  ZorvTraits(Token path, bool is_explicit) : path_(path), explicit_(is_explicit) {}

  Token path_;
  bool explicit_;
};

}  // namespace zorv
