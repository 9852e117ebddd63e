#include "expand.h"

#include <cstddef>

#include "conversions/from_primitive.h"
#include "conversions/to_primitive.h"
#include "frame/zorv_traits.h"
#include "forwarding/float.h"
#include "forwarding/signed.h"
#include "forwarding/unsigned.h"
#include "forwarding/zero_one.h"
#include "forwarding/zorv.h"
#include "forwarding/zorv_cast.h"
#include "forwarding/zorv_ops.h"
#include "syntax/literal.h"
#include "syntax/message.h"
#include "syntax/template.h"

namespace zorv {
namespace {

using DeriveFunction = TokenStream (*)(Context&, const TypeDefinition&);

struct DeriveRow {
  Derive derive;
  Text name;
  Text helper_attributes;
  DeriveFunction function;
};

// Each derive runs its own checks in the order its messages must win; see
// the derive's file. `ZorvOps` reads no attribute, so it declares none.
constexpr DeriveRow kDerives[] = {
    {Derive::FromPrimitive, "FromPrimitive", kZorvTraitsAttribute, from_primitive},
    {Derive::ToPrimitive, "ToPrimitive", kZorvTraitsAttribute, to_primitive},
    {Derive::ZorvOps, "ZorvOps", "", zorv_ops},
    {Derive::ZorvCast, "ZorvCast", kZorvTraitsAttribute, zorv_cast},
    {Derive::Zero, "Zero", kZorvTraitsAttribute, zero},
    {Derive::One, "One", kZorvTraitsAttribute, one},
    {Derive::Zorv, "Zorv", kZorvTraitsAttribute, zorv},
    {Derive::Float, "Float", kZorvTraitsAttribute, float_},
    {Derive::Signed, "Signed", kZorvTraitsAttribute, signed_},
    {Derive::Unsigned, "Unsigned", kZorvTraitsAttribute, unsigned_},
};
constexpr std::size_t kDeriveCount = sizeof(kDerives) / sizeof(kDerives[0]);

constexpr bool rows_in_derive_order() {
  for (std::size_t i = 0; i < kDeriveCount; ++i) {
    if (kDerives[i].derive != static_cast<Derive>(i)) return false;
  }
  return true;
}
static_assert(rows_in_derive_order(), "each derive's row sits at its number");

const DeriveRow* find_row(Derive derive) {
  const auto number = static_cast<std::size_t>(derive);
  return number < kDeriveCount ? &kDerives[number] : nullptr;
}

}  // namespace

std::uint32_t derive_count() { return static_cast<std::uint32_t>(kDeriveCount); }

Text derive_name(Derive derive) {
  const DeriveRow* row = find_row(derive);
  return row == nullptr ? Text() : row->name;
}

Text derive_helper_attributes(Derive derive) {
  const DeriveRow* row = find_row(derive);
  return row == nullptr ? Text() : row->helper_attributes;
}

TokenStream expand(Context& context, Derive derive, TokenSlice input) {
  const DeriveRow* row = find_row(derive);
  if (row == nullptr) {
    Arena& arena = context.arena();
    context.refuse(build_message(
        arena, {"zorv-derive has no derive number ", decimal_text(arena, static_cast<std::uint32_t>(derive))}));
    return TokenStream(arena);
  }
  // A parse error is the derive's output, not its failure: the parse fails
  // on a context of its own, whose diagnostic becomes `compile_error!`.
  // Running out of memory shows on both, through the arena.
  Context parsing(context.arena());
  const TypeDefinition definition = parse_type_definition(parsing, input);
  TokenStream out(context.arena());
  if (parsing.failure() == FailureKind::ParseError) compile_error(context, parsing.diagnostic(), out);
  if (parsing.failed()) return out;
  return row->function(context, definition);
}

void compile_error(Context& context, const Diagnostic& diagnostic, TokenStream& out) {
  // The macro's path takes the start span of the message's source range,
  // and the braces with the message its end span, so that the host shows
  // the error over the whole range.
  static constexpr auto kMacro = ZORV_TEMPLATE(compile_error_macro, "::core::compile_error!");
  static constexpr auto kMessage = ZORV_TEMPLATE(compile_error_message, "{ $Message }");
  const Token message = Token::literal(encode_string_literal(context.arena(), diagnostic.message), diagnostic.end);
  kMacro.instantiate_spanned_into(context, out, diagnostic.start);
  kMessage.instantiate_spanned_into(context, out, diagnostic.end, {{"Message", message}});
}

}  // namespace zorv
