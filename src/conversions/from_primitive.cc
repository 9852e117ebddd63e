#include "conversions/from_primitive.h"

#include "conversions/primitives.h"
#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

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
  const Rows methods({{"Inner", inner}, {"Path", traits.path()}, {"Name", name}}, kPrimitives,
                     [](const Primitive& primitive, RowWriter& write) {
                       write(kMethod, {{"Method", Token::ident(primitive.from_method)},
                                       {"Prim", Token::ident(primitive.type)}});
                     });
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", methods.splice()},
  });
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
  // One `if` of `from_i64`, ending in the `else` that the next clause or the
  // fallback follows.
  static const Template kClause(R"(
    if $Operand == $Name::$Variant as i64 {
        ::core::option::Option::Some($Name::$Variant)
    } else
  )");
  // The parameter of `from_i64` and every comparison spell the same `n`; an
  // enum without variants compares nothing, and `_` keeps the parameter
  // from being reported as unused.
  const Token operand = Token::ident("n");
  const Token unused = Token::ident("_");
  const Token& name = definition.token(definition.name);
  const Rows clauses({{"Operand", operand}, {"Name", name}}, definition.variants,
                     [&](const Variant& variant, RowWriter& write) {
                       write(kClause, {{"Variant", definition.token(variant.ident)}});
                     });
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Param", definition.variants.empty() ? unused : operand},
      {"Clauses", clauses.splice()},
  });
}

}  // namespace

TokenStream from_primitive(const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(definition);
  const TokenStream inner = newtype_inner(definition);
  if (inner.empty()) refuse_unless_unit_enum(definition, "FromPrimitive");
  return inner.empty() ? enum_from_primitive(definition, traits) : newtype_from_primitive(definition, traits, inner);
}

}  // namespace zorv
