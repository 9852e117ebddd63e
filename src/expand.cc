#include "expand.h"

#include <string_view>

#include "conversions/from_primitive.h"
#include "conversions/to_primitive.h"
#include "frame/refusal.h"
#include "frame/zorv_traits.h"
#include "forwarding/float.h"
#include "forwarding/sign.h"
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

using DeriveFunction = TokenStream (*)(const TypeDefinition&);

struct DeriveRow {
  Derive derive;
  std::string_view name;
  std::string_view helper_attributes;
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

constexpr bool rows_in_derive_order() {
  for (std::size_t i = 0; i < std::size(kDerives); ++i) {
    if (kDerives[i].derive != static_cast<Derive>(i)) return false;
  }
  return true;
}
static_assert(rows_in_derive_order(), "each derive's row sits at its number");

const DeriveRow* find_row(Derive derive) {
  const auto number = static_cast<std::size_t>(derive);
  return number < std::size(kDerives) ? &kDerives[number] : nullptr;
}

}  // namespace

std::uint32_t derive_count() { return static_cast<std::uint32_t>(std::size(kDerives)); }

std::string_view derive_name(Derive derive) {
  const DeriveRow* row = find_row(derive);
  return row == nullptr ? std::string_view() : row->name;
}

std::string_view derive_helper_attributes(Derive derive) {
  const DeriveRow* row = find_row(derive);
  return row == nullptr ? std::string_view() : row->helper_attributes;
}

Expansion expand(Derive derive, const TokenStream& input) {
  Expansion expansion;
  const DeriveRow* row = find_row(derive);
  if (row == nullptr) {
    expansion.refusal =
        build_message({"zorv-derive has no derive number ", std::to_string(static_cast<std::uint32_t>(derive))});
    return expansion;
  }
  const Parsed parsed = parse_type_definition(input);
  if (parsed.failed()) {
    expansion.tokens = compile_error(parsed.error);
    return expansion;
  }
  try {
    expansion.tokens = row->function(parsed.definition);
  } catch (Refusal& refusal) {
    expansion.refusal = std::move(refusal.message);
  }
  return expansion;
}

TokenStream compile_error(const Diagnostic& diagnostic) {
  // The macro's path takes the start span of the message's source range,
  // and the braces with the message its end span, so that the host shows
  // the error over the whole range.
  static const Template kMacro("::core::compile_error!");
  static const Template kMessage("{ $Message }");
  const Token message = Token::owned(TokenKind::Literal, encode_string_literal(diagnostic.message), diagnostic.end);
  TokenStream out;
  kMacro.instantiate_spanned_into(out, diagnostic.start, {});
  kMessage.instantiate_spanned_into(out, diagnostic.end, {{"Message", message}});
  return out;
}

}  // namespace zorv
