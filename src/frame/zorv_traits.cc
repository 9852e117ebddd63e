#include "frame/zorv_traits.h"

#include <cstdint>

#include "syntax/identifier.h"
#include "syntax/literal.h"

namespace zorv {
namespace {

// The index of the literal that `value` consists of, looking through the
// invisible groups a macro's `$literal` fragment arrives in, or `value.end`
// when it consists of anything else.
std::uint32_t sole_literal(const TypeDefinition& definition, TokenRange value) {
  std::uint32_t literal = value.end;
  for (std::uint32_t i = value.begin; i < value.end; ++i) {
    const Token& token = definition.token(i);
    if (token.is_invisible()) continue;
    if (literal != value.end || token.kind != TokenKind::Literal) return value.end;
    literal = i;
  }
  return literal;
}

}  // namespace

ZorvTraits ZorvTraits::read(Context& context, const TypeDefinition& definition) {
  const ZorvTraits default_path(Token::ident("_zorv_traits"), false);
  for (const Attribute& attribute : definition.attributes) {
    if (!definition.path_is(attribute, kZorvTraitsAttribute)) continue;
    // The first `zorv_traits` attribute decides; later ones are not read.
    static constexpr Text kNotAStr = "#[zorv_traits] attribute value must be a str";
    if (attribute.form != AttributeForm::NameValue) {
      context.refuse(kNotAStr);
      return default_path;
    }
    const std::uint32_t literal = sole_literal(definition, attribute.value);
    TextBuilder value(context.arena());
    if (literal == attribute.value.end || !decode_string_literal(definition.token(literal).text, value)) {
      context.refuse(kNotAStr);
      return default_path;
    }
    // The record makes the identifier, so a text that is none is refused
    // here, before any check of the type's shape. The host has the last
    // word: the bridge makes the identifier with the host's constructor.
    const Text refusal = identifier_refusal(context.arena(), value.text());
    if (!refusal.empty()) {
      context.refuse(refusal);
      return default_path;
    }
    return ZorvTraits(Token::ident(value.text(), Span::of_input(literal)), true);
  }
  return default_path;
}

void open_anon_const(Context& context, TokenStream& out) {
  static constexpr auto kConstant = ZORV_TEMPLATE(open_anon_const_constant, R"(
    #[allow(non_upper_case_globals, unused_qualifications)]
    const _: () =
  )");
  static constexpr auto kImport = ZORV_TEMPLATE(open_anon_const_import, R"(
        #[allow(clippy::useless_attribute)]
        #[allow(rust_2018_idioms)]
        extern crate zorv_traits as _zorv_traits;
  )");
  kConstant.instantiate_into(context, out);
  out.open(Delimiter::Brace);
  kImport.instantiate_into(context, out);
}

void close_anon_const(TokenStream& out) {
  out.close();
  out.push_punct(';', Spacing::Alone);
}

}  // namespace zorv
