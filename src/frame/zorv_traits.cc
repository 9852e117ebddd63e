#include "frame/zorv_traits.h"

#include <string>
#include <utility>

#include "frame/refusal.h"
#include "syntax/identifier.h"
#include "syntax/literal.h"
#include "syntax/template.h"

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

ZorvTraits ZorvTraits::read(const TypeDefinition& definition) {
  for (const Attribute& attribute : definition.attributes) {
    if (!definition.path_is(attribute, kZorvTraitsAttribute)) continue;
    // The first `zorv_traits` attribute decides; later ones are not read.
    static constexpr const char* kNotAStr = "#[zorv_traits] attribute value must be a str";
    if (attribute.form != AttributeForm::NameValue) refuse(kNotAStr);
    const std::uint32_t literal = sole_literal(definition, attribute.value);
    std::string value;
    if (literal == attribute.value.end || !decode_string_literal(definition.token(literal).text, value)) {
      refuse(kNotAStr);
    }
    // The record makes the identifier, so a text that is none is refused
    // here, before any check of the type's shape. The host has the last
    // word: the bridge makes the identifier with the host's constructor.
    if (std::string refusal = identifier_refusal(value); !refusal.empty()) refuse(std::move(refusal));
    return ZorvTraits(Token::owned(TokenKind::Ident, std::move(value), Span::of_input(literal)), true);
  }
  return ZorvTraits(Token::ident("_zorv_traits"), false);
}

TokenStream ZorvTraits::wrap(const Template& impl, std::initializer_list<Binding> bindings) const {
  if (explicit_) return impl.instantiate(bindings);
  const auto body = [&](TokenStream& out) { impl.instantiate_into(out, bindings); };
  return anon_const_trick(Splice(body, impl.size(bindings)));
}

TokenStream anon_const_trick(Splice body) {
  static const Template kWrapper(R"(
    #[allow(non_upper_case_globals, unused_qualifications)]
    const _: () = {
        #[allow(clippy::useless_attribute)]
        #[allow(rust_2018_idioms)]
        extern crate zorv_traits as _zorv_traits;
        $Body
    };
  )");
  return kWrapper.instantiate({{"Body", body}});
}

}  // namespace zorv
