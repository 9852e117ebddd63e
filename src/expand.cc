#include "expand.h"

#include <variant>

#include "conversions/from_primitive.h"
#include "conversions/to_primitive.h"
#include "frame/refusal.h"
#include "forwarding/float.h"
#include "forwarding/sign.h"
#include "forwarding/unsigned.h"
#include "forwarding/zero_one.h"
#include "forwarding/zorv.h"
#include "forwarding/zorv_cast.h"
#include "forwarding/zorv_ops.h"
#include "syntax/literal.h"
#include "syntax/template.h"

namespace zorv {
namespace {

using DeriveFunction = TokenStream (*)(const TypeDefinition&);

struct DeriveRow {
  Derive derive;
  std::string_view name;
  DeriveFunction function;
};

// Each derive runs its own checks in the order its messages must win; see
// the derive's file.
constexpr DeriveRow kDerives[] = {
    {Derive::FromPrimitive, "FromPrimitive", from_primitive},
    {Derive::ToPrimitive, "ToPrimitive", to_primitive},
    {Derive::ZorvOps, "ZorvOps", zorv_ops},
    {Derive::ZorvCast, "ZorvCast", zorv_cast},
    {Derive::Zero, "Zero", zero},
    {Derive::One, "One", one},
    {Derive::Zorv, "Zorv", zorv},
    {Derive::Float, "Float", float_},
    {Derive::Signed, "Signed", signed_},
    {Derive::Unsigned, "Unsigned", unsigned_},
};

const DeriveRow* find_row(Derive derive) {
  for (const DeriveRow& row : kDerives) {
    if (row.derive == derive) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string_view> derive_name(Derive derive) {
  const DeriveRow* row = find_row(derive);
  if (row == nullptr) return std::nullopt;
  return row->name;
}

Expansion expand(Derive derive, const TokenStream& input) {
  Expansion expansion;
  const DeriveRow* row = find_row(derive);
  if (row == nullptr) {
    expansion.refusal = "zorv-derive has no derive number " + std::to_string(static_cast<std::uint32_t>(derive));
    return expansion;
  }
  auto parsed = parse_type_definition(input);
  if (auto* error = std::get_if<ParseError>(&parsed)) {
    expansion.tokens = compile_errors(*error);
    return expansion;
  }
  try {
    expansion.tokens = row->function(std::get<TypeDefinition>(parsed));
  } catch (Refusal& refusal) {
    expansion.refusal = std::move(refusal.message);
  }
  return expansion;
}

TokenStream compile_errors(const ParseError& error) {
  // The macro's path takes the start span of the message's source range,
  // and the braces with the message its end span, so that the host shows
  // the error over the whole range.
  static const Template kMacro("::core::compile_error!");
  static const Template kMessage("{ $Message }");
  TokenStream out;
  for (const Diagnostic& diagnostic : error.diagnostics) {
    const Token message =
        Token::owned(TokenKind::Literal, encode_string_literal(diagnostic.message), diagnostic.end);
    kMacro.instantiate_spanned_into(out, diagnostic.start, {});
    kMessage.instantiate_spanned_into(out, diagnostic.end, {{"Message", message}});
  }
  return out;
}

}  // namespace zorv
