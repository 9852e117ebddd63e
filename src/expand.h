// The expansion flow that every derive shares: parse the input, run the
// derive (which checks, builds and wraps), and turn a parse failure into
// `compile_error!` invocations and a refusal into a message for the bridge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "syntax/token.h"

namespace zorv {

/// The derives, in the order of the host's derive table. The values are
/// part of the C ABI.
enum class Derive : std::uint32_t {
  FromPrimitive,
  ToPrimitive,
  ZorvOps,
  ZorvCast,
  Zero,
  One,
  Zorv,
  Float,
  Signed,
  Unsigned,
};

/// The number of derives: their numbers run from 0 to one less.
std::uint32_t derive_count();

/// The derive's name as the user writes it, or an empty text for a value
/// that no derive has.
std::string_view derive_name(Derive derive);

/// The helper attributes that the host's derive table declares for the
/// derive, so that the host accepts them on the type, as `attributes(...)`
/// lists them (`, ` between two); empty when it declares none or no derive
/// has the value.
std::string_view derive_helper_attributes(Derive derive);

struct Expansion {
  /// The tokens to hand to the host, when the call was not refused.
  TokenStream tokens;
  /// The panic message, when it was; empty when it was not.
  std::string refusal;

  bool refused() const { return !refusal.empty(); }
};

/// Runs one derive on one input, whose tokens carry their own indices as
/// spans. Never throws but for allocation failure and for a fault of the
/// core's own templates (`TemplateError`).
Expansion expand(Derive derive, const TokenStream& input);

/// `::core::compile_error! { "..." }` with the diagnostic's message, spanned
/// at the diagnostic's first and last token.
TokenStream compile_error(const Diagnostic& diagnostic);

}  // namespace zorv
