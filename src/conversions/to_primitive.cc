#include "conversions/to_primitive.h"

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

void newtype_to_primitive(TokenStream& out, const TypeDefinition& definition, const ZorvTraits& traits,
                          const TokenStream& inner) {
  static const Template kMethod(R"(
    #[inline]
    fn $Method(&self) -> ::core::option::Option<$Prim> {
        <$Inner as $Path::ToPrimitive>::$Method(&self.0)
    }
  )");
  static const Template kImpl("impl $Path::ToPrimitive for $Name { $Methods }");
  const auto methods = [&](TokenStream& methods_out) {
    for (const ToConversion& conversion : kToConversions) {
      const Token method = Token::ident(conversion.method);
      const Token primitive = Token::ident(conversion.primitive);
      kMethod.instantiate_into(methods_out, {
          {"Method", method},
          {"Prim", primitive},
          {"Inner", inner},
          {"Path", traits.path()},
      });
    }
  };
  kImpl.instantiate_into(out, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Methods", methods},
  });
}

// One arm of the `match` in `to_i64`: the variant to its discriminant.
void append_arm(TokenStream& arms, const TypeDefinition& definition, const Variant& variant) {
  static const Template kArm("$Name::$Variant => $Name::$Variant as i64,");
  const Token& name = definition.token(definition.name);
  const Token& ident = definition.token(variant.ident);
  if (variant.fields.kind != FieldsKind::Unit) {
    refuse("`ToPrimitive` can be applied only to unitary enums and newtypes, " + std::string(name.text) +
           "::" + std::string(ident.text) + " is either struct or tuple");
  }
  kArm.instantiate_into(arms, {{"Name", name}, {"Variant", ident}});
}

void enum_to_primitive(TokenStream& out, const TypeDefinition& definition, const ZorvTraits& traits) {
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
  // The arms are written in the order of the variants, so the first variant
  // with fields is the one a refusal names.
  const auto arms = [&](TokenStream& arms_out) {
    for (const Variant& variant : definition.variants) append_arm(arms_out, definition, variant);
  };
  const auto body = [&](TokenStream& body_out) {
    if (definition.variants.empty()) {
      kNoVariants.instantiate_into(body_out, {});
    } else {
      kMatch.instantiate_into(body_out, {{"Arms", arms}});
    }
  };
  kImpl.instantiate_into(out, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Body", body},
  });
}

}  // namespace

TokenStream to_primitive(const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(definition);
  const std::optional<TokenStream> inner = newtype_inner(definition);
  if (inner) {
    return traits.wrap([&](TokenStream& out) { newtype_to_primitive(out, definition, traits, *inner); });
  }
  if (definition.kind == BodyKind::Enum) {
    return traits.wrap([&](TokenStream& out) { enum_to_primitive(out, definition, traits); });
  }
  refuse("`ToPrimitive` can be applied only to enums and newtypes, " +
         std::string(definition.token(definition.name).text) + " is neither");
}

}  // namespace zorv
