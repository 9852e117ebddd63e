/*
 * Builds the `ToPrimitive` impl in one of two forms. A newtype gets a method for each row of
 * `kPrimitives`, forwarded to the inner type; a unit enum gets `to_i64` as a match over its
 * variants, and `to_u64` on top of that. The entry function reads the trait path and the inner
 * type, stops if the context has failed, and picks the form by whether the inner type is empty.
 * Both forms pass their impl to `ZorvTraits::wrap`.
 */
#include "conversions/to_primitive.h"

#include "conversions/primitives.h"
#include "frame/newtype.h"
#include "frame/variants.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

TokenStream newtype_to_primitive(Context& context, const TypeDefinition& definition, const ZorvTraits& traits,
                                 TokenSlice inner) {
  static constexpr auto kMethod = ZORV_TEMPLATE(newtype_to_primitive_method, R"(
    #[inline]
    fn $Method(&self) -> ::core::option::Option<$Prim> {
        <$Inner as $Path::ToPrimitive>::$Method(&self.0)
    }
  )");
  static constexpr auto kImpl =
      ZORV_TEMPLATE(newtype_to_primitive_impl, "impl $Path::ToPrimitive for $Name { $Methods }");
  TokenStream methods(context.arena());
  for (const Primitive& primitive : kPrimitives) {
    kMethod.instantiate_into(context, methods,
                             {{"Method", Token::ident(primitive.to_method)},
                              {"Prim", Token::ident(primitive.type)},
                              {"Inner", inner},
                              {"Path", traits.path()}});
    // Every method is as long as the first: room for all of them at once.
    if (&primitive == kPrimitives) methods.reserve(methods.size() * kPrimitiveCount);
  }
  return traits.wrap(context, kImpl,
                     {{"Path", traits.path()}, {"Name", definition.token(definition.name)}, {"Methods", methods}});
}

TokenStream enum_to_primitive(Context& context, const TypeDefinition& definition, const ZorvTraits& traits) {
  // `to_u64` casts the `i64` with `as`, which keeps the bits: a discriminant of -1 gives
  // `Some(18446744073709551615)`, not `None`.
  static constexpr auto kImpl = ZORV_TEMPLATE(enum_to_primitive_impl, R"(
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
  static constexpr auto kMatch =
      ZORV_TEMPLATE(enum_to_primitive_match, "::core::option::Option::Some(match *self { $Arms })");
  // A match without arms on an enum without variants is a value of any
  // type, so it needs no `Some` around it.
  static constexpr auto kNoVariants = ZORV_TEMPLATE(enum_to_primitive_no_variants, "match *self { $Arms }");
  // One arm of the `match`: the variant to its discriminant.
  static constexpr auto kArm = ZORV_TEMPLATE(enum_to_primitive_arm, "$Name::$Variant => $Name::$Variant as i64,");
  const Token& name = definition.token(definition.name);
  // No discriminant is evaluated here. For `Green = 42` the row reads `Color::Green =>
  // Color::Green as i64,` and the Rust compiler supplies the 42.
  const VariantRows arms(definition, kArm, {{"Name", name}});
  const Template& match = definition.variants.empty() ? static_cast<const Template&>(kNoVariants) : kMatch;
  const Binding all_arms[] = {{"Arms", {}, &arms}};
  TokenStream body = stream_for(context, all_arms);
  match.instantiate_into(context, body, all_arms);
  return traits.wrap(context, kImpl, {{"Path", traits.path()}, {"Name", name}, {"Body", body}});
}

}  // namespace

TokenStream to_primitive(Context& context, const TypeDefinition& definition) {
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  const TokenStream inner = newtype_inner(context, definition);
  // An empty `inner` means the definition is not a newtype, so only then must it be a unit enum.
  if (inner.empty()) refuse_unless_unit_enum(context, definition, "ToPrimitive");
  // Catches a failure of any step above; without it, a refused struct would go on to
  // `enum_to_primitive`.
  if (context.failed()) return TokenStream(context.arena());
  return inner.empty() ? enum_to_primitive(context, definition, traits)
                       : newtype_to_primitive(context, definition, traits, inner);
}

}  // namespace zorv
