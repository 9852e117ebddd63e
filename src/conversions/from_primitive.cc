#include "conversions/from_primitive.h"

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

struct FromConversion {
  std::string_view method;
  std::string_view primitive;
};

// Every method of the trait, in the order the newtype impl lists them.
constexpr FromConversion kFromConversions[] = {
    {"from_i64", "i64"},     {"from_u64", "u64"},     {"from_isize", "isize"}, {"from_i8", "i8"},
    {"from_i16", "i16"},     {"from_i32", "i32"},     {"from_i128", "i128"},   {"from_usize", "usize"},
    {"from_u8", "u8"},       {"from_u16", "u16"},     {"from_u32", "u32"},     {"from_u128", "u128"},
    {"from_f32", "f32"},     {"from_f64", "f64"},
};

TokenStream newtype_from_primitive(const TypeDefinition& definition, const ZorvTraits& traits,
                                   const TokenStream& inner) {
  static const Template kMethod(R"(
    #[inline]
    fn $Method(n: $Prim) -> ::core::option::Option<Self> {
        <$Inner as $Path::FromPrimitive>::$Method(n).map($Name)
    }
  )");
  static const Template kImpl("impl $Path::FromPrimitive for $Name { $Methods }");
  const Token& name = definition.token(definition.name);
  const auto bindings = [&](const Token& method, const Token& primitive) {
    return std::array<Binding, 5>{{
        {"Method", method},
        {"Prim", primitive},
        {"Inner", inner},
        {"Path", traits.path()},
        {"Name", name},
    }};
  };
  std::size_t methods_size = 0;
  for (const FromConversion& conversion : kFromConversions) {
    methods_size += kMethod.size(bindings(Token::ident(conversion.method), Token::ident(conversion.primitive)));
  }
  const auto methods = [&](TokenStream& out) {
    for (const FromConversion& conversion : kFromConversions) {
      const Token method = Token::ident(conversion.method);
      const Token primitive = Token::ident(conversion.primitive);
      kMethod.instantiate_into(out, bindings(method, primitive));
    }
  };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", Splice(methods, methods_size)},
  });
}

// One `if` of `from_i64`, ending in the `else` that the next clause or the
// fallback follows.
const Template& clause_template() {
  static const Template kClause(R"(
    if $Operand == $Name::$Variant as i64 {
        ::core::option::Option::Some($Name::$Variant)
    } else
  )");
  return kClause;
}

TokenStream enum_from_primitive(const TypeDefinition& definition, const ZorvTraits& traits) {
  static const Template kImpl(R"(
    impl $Path::FromPrimitive for $Name {
        #[allow(trivial_numeric_casts)]
        #[inline]
        fn from_i64($Param: i64) -> ::core::option::Option<Self> {
            $Clauses { ::core::option::Option::None }
        }
        #[inline]
        fn from_u64(n: u64) -> ::core::option::Option<Self> {
            Self::from_i64(n as i64)
        }
    }
  )");
  // The parameter of `from_i64` and every comparison spell the same `n`; an
  // enum without variants compares nothing, and `_` keeps the parameter
  // from being reported as unused.
  const Token operand = Token::ident("n");
  const Token unused = Token::ident("_");
  const Token& name = definition.token(definition.name);
  const auto bindings = [&](const Variant& variant) {
    return std::array<Binding, 3>{{{"Operand", operand}, {"Name", name}, {"Variant", definition.token(variant.ident)}}};
  };
  std::size_t clauses_size = 0;
  for (const Variant& variant : definition.variants) clauses_size += clause_template().size(bindings(variant));
  // The clauses are written in the order of the variants, so the first
  // variant with fields is the one a refusal names.
  const auto clauses = [&](TokenStream& out) {
    for (const Variant& variant : definition.variants) {
      if (variant.fields.kind != FieldsKind::Unit) {
        refuse("`FromPrimitive` can be applied only to unitary enums and newtypes, " + std::string(name.text) +
               "::" + std::string(definition.token(variant.ident).text) + " is either struct or tuple");
      }
      clause_template().instantiate_into(out, bindings(variant));
    }
  };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Param", definition.variants.empty() ? unused : operand},
      {"Clauses", Splice(clauses, clauses_size)},
  });
}

}  // namespace

TokenStream from_primitive(const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(definition);
  const std::optional<TokenStream> inner = newtype_inner(definition);
  if (inner) return newtype_from_primitive(definition, traits, *inner);
  if (definition.kind == BodyKind::Enum) return enum_from_primitive(definition, traits);
  refuse("`FromPrimitive` can be applied only to enums and newtypes, " +
         std::string(definition.token(definition.name).text) + " is neither");
}

}  // namespace zorv
