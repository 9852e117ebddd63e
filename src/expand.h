// The expansion flow that every derive shares: parse the input, run the
// derive (which checks, builds and wraps), and turn a parse failure into
// `compile_error!` invocations and a refusal into a message for the bridge.
#pragma once

#include <cstdint>

#include "syntax/context.h"
#include "syntax/parser.h"
#include "syntax/small_types.h"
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
Text derive_name(Derive derive);

/// The helper attributes that the host's derive table declares for the
/// derive, so that the host accepts them on the type, as `attributes(...)`
/// lists them (`, ` between two); empty when it declares none or no derive
/// has the value.
Text derive_helper_attributes(Derive derive);

/// Runs one derive on one input, whose tokens carry their own indices as
/// spans, and returns its output tokens, in the context's arena. When the
/// derive refuses the type, or the core fails, the context says so and the
/// tokens are to be dropped: `context.failure()` is then `Refusal`, with
/// the panic message as `context.message()`, or `Fault` or `OutOfMemory`.
TokenStream expand(Context& context, Derive derive, TokenSlice input);

/// Appends `::core::compile_error! { "..." }` with the diagnostic's
/// message, spanned at the diagnostic's first and last token.
void compile_error(Context& context, const Diagnostic& diagnostic, TokenStream& out);

}  // namespace zorv
