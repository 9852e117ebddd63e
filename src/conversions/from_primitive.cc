#include "conversions/from_primitive.h"

#include <cstddef>

#include "conversions/primitives.h"
#include "frame/newtype.h"
#include "frame/variants.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// An enum's `from_i64` is one `if ... else if ...` chain, which nests one
// level per variant, and the compiler walks that nesting recursively on a
// stack of fixed size. The chain serves the enums that stay well within
// it; a longer enum gets the long form, whose statements do not nest.
constexpr std::size_t kLongestFromI64Chain = 4096;

TokenStream newtype_from_primitive(Context& context, const TypeDefinition& definition, const ZorvTraits& traits,
                                   TokenSlice inner) {
  static constexpr auto kMethod = ZORV_TEMPLATE(newtype_from_primitive_method, R"(
    #[inline]
    fn $Method(n: $Prim) -> ::core::option::Option<Self> {
        <$Inner as $Path::FromPrimitive>::$Method(n).map($Name)
    }
  )");
  static constexpr auto kImpl =
      ZORV_TEMPLATE(newtype_from_primitive_impl, "impl $Path::FromPrimitive for $Name { $Methods }");
  const Token& name = definition.token(definition.name);
  TokenStream methods(context.arena());
  for (const Primitive& primitive : kPrimitives) {
    kMethod.instantiate_into(context, methods,
                             {{"Method", Token::ident(primitive.from_method)},
                              {"Prim", Token::ident(primitive.type)},
                              {"Inner", inner},
                              {"Path", traits.path()},
                              {"Name", name}});
    // Every method is as long as the first: room for all of them at once.
    if (&primitive == kPrimitives) methods.reserve(methods.size() * kPrimitiveCount);
  }
  return traits.wrap(context, kImpl, {{"Path", traits.path()}, {"Name", name}, {"Methods", methods}});
}

TokenStream enum_from_primitive(Context& context, const TypeDefinition& definition, const ZorvTraits& traits) {
  static constexpr auto kImpl = ZORV_TEMPLATE(enum_from_primitive_impl, R"(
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
  static constexpr auto kClause = ZORV_TEMPLATE(enum_from_primitive_clause, R"(
    if $Operand == $Name::$Variant as i64 {
        ::core::option::Option::Some($Name::$Variant)
    } else
  )");
  // The long form: one statement per variant, none nested in another, and
  // the fallback last.
  static constexpr auto kLongImpl = ZORV_TEMPLATE(enum_from_primitive_long_impl, R"(
    impl $Path::FromPrimitive for $Name {
        #[allow(trivial_numeric_casts)]
        #[inline]
        fn from_i64($Operand: i64) -> ::core::option::Option<Self> {
            $Statements
            ::core::option::Option::None
        }
        #[inline]
        fn from_u64(n: u64) -> ::core::option::Option<Self> {
            Self::from_i64(n as i64)
        }
    }
  )");
  static constexpr auto kStatement = ZORV_TEMPLATE(enum_from_primitive_statement, R"(
    if $Operand == $Name::$Variant as i64 {
        return ::core::option::Option::Some($Name::$Variant);
    }
  )");
  // The parameter of `from_i64` and every comparison spell the same `n`; an
  // enum without variants compares nothing, and `_` keeps the parameter
  // from being reported as unused.
  const Token operand = Token::ident("n");
  const Token unused = Token::ident("_");
  const Token& name = definition.token(definition.name);
  if (definition.variants.size() > kLongestFromI64Chain) {
    const VariantRows statements(definition, kStatement, {{"Operand", operand}, {"Name", name}});
    return traits.wrap(context, kLongImpl,
                       {{"Path", traits.path()}, {"Name", name}, {"Operand", operand}, {"Statements", {}, &statements}});
  }
  const VariantRows clauses(definition, kClause, {{"Operand", operand}, {"Name", name}});
  return traits.wrap(context, kImpl,
                     {{"Path", traits.path()},
                      {"Name", name},
                      {"Param", definition.variants.empty() ? unused : operand},
                      {"Clauses", {}, &clauses}});
}

}  // namespace

TokenStream from_primitive(Context& context, const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  const TokenStream inner = newtype_inner(context, definition);
  if (inner.empty()) refuse_unless_unit_enum(context, definition, "FromPrimitive");
  if (context.failed()) return TokenStream(context.arena());
  return inner.empty() ? enum_from_primitive(context, definition, traits)
                       : newtype_from_primitive(context, definition, traits, inner);
}

}  // namespace zorv
