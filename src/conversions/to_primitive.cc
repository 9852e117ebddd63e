#include "conversions/to_primitive.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "frame/newtype.h"
#include "frame/refusal.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

struct ToConversion {
  std::string_view method;
  std::string_view primitive;
};

// Every method of the trait, in the order the newtype impl lists them.
constexpr ToConversion kToConversions[] = {
    {"to_i64", "i64"},     {"to_u64", "u64"},     {"to_isize", "isize"}, {"to_i8", "i8"},
    {"to_i16", "i16"},     {"to_i32", "i32"},     {"to_i128", "i128"},   {"to_usize", "usize"},
    {"to_u8", "u8"},       {"to_u16", "u16"},     {"to_u32", "u32"},     {"to_u128", "u128"},
    {"to_f32", "f32"},     {"to_f64", "f64"},
};

TokenStream newtype_to_primitive(const TypeDefinition& definition, const ZorvTraits& traits,
                                 const TokenStream& inner) {
  static const Template kMethod(R"(
    #[inline]
    fn $Method(&self) -> ::core::option::Option<$Prim> {
        <$Inner as $Path::ToPrimitive>::$Method(&self.0)
    }
  )");
  static const Template kImpl("impl $Path::ToPrimitive for $Name { $Methods }");
  const auto bindings = [&](const Token& method, const Token& primitive) {
    return std::array<Binding, 4>{{
        {"Method", method},
        {"Prim", primitive},
        {"Inner", inner},
        {"Path", traits.path()},
    }};
  };
  std::size_t methods_size = 0;
  for (const ToConversion& conversion : kToConversions) {
    methods_size += kMethod.size(bindings(Token::ident(conversion.method), Token::ident(conversion.primitive)));
  }
  const auto methods = [&](TokenStream& out) {
    for (const ToConversion& conversion : kToConversions) {
      const Token method = Token::ident(conversion.method);
      const Token primitive = Token::ident(conversion.primitive);
      kMethod.instantiate_into(out, bindings(method, primitive));
    }
  };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Methods", Splice(methods, methods_size)},
  });
}

TokenStream enum_to_primitive(const TypeDefinition& definition, const ZorvTraits& traits) {
  static const Template kImpl(R"(
    impl $Path::ToPrimitive for $Name {
        #[inline]
        #[allow(trivial_numeric_casts)]
        fn to_i64(&self) -> ::core::option::Option<i64> {
            $Body
        }
        #[inline]
        fn to_u64(&self) -> ::core::option::Option<u64> {
            self.to_i64().map(|x| x as u64)
        }
    }
  )");
  static const Template kMatch("::core::option::Option::Some(match *self { $Arms })");
  // A match without arms on an enum without variants is a value of any type.
  static const Template kNoVariants("match *self {}");
  // One arm of the `match`: the variant to its discriminant.
  static const Template kArm("$Name::$Variant => $Name::$Variant as i64,");
  const Token& name = definition.token(definition.name);
  const auto bindings = [&](const Variant& variant) {
    return std::array<Binding, 2>{{{"Name", name}, {"Variant", definition.token(variant.ident)}}};
  };
  std::size_t arms_size = 0;
  for (const Variant& variant : definition.variants) arms_size += kArm.size(bindings(variant));
  // The arms are written in the order of the variants, so the first variant
  // with fields is the one a refusal names.
  const auto arms = [&](TokenStream& out) {
    for (const Variant& variant : definition.variants) {
      if (variant.fields.kind != FieldsKind::Unit) {
        refuse("`ToPrimitive` can be applied only to unitary enums and newtypes, " + std::string(name.text) +
               "::" + std::string(definition.token(variant.ident).text) + " is either struct or tuple");
      }
      kArm.instantiate_into(out, bindings(variant));
    }
  };
  const Splice all_arms(arms, arms_size);
  const Template& body = definition.variants.empty() ? kNoVariants : kMatch;
  const auto write_body = [&](TokenStream& out) { body.instantiate_into(out, {{"Arms", all_arms}}); };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Body", Splice(write_body, body.size({{"Arms", all_arms}}))},
  });
}

}  // namespace

TokenStream to_primitive(const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(definition);
  const std::optional<TokenStream> inner = newtype_inner(definition);
  if (inner) return newtype_to_primitive(definition, traits, *inner);
  if (definition.kind == BodyKind::Enum) return enum_to_primitive(definition, traits);
  refuse("`ToPrimitive` can be applied only to enums and newtypes, " +
         std::string(definition.token(definition.name).text) + " is neither");
}

}  // namespace zorv
