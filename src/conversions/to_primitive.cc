#include "conversions/to_primitive.h"

#include "conversions/primitives.h"
#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

TokenStream newtype_to_primitive(const TypeDefinition& definition, const ZorvTraits& traits,
                                 const TokenStream& inner) {
  static const Template kMethod(R"(
    #[inline]
    fn $Method(&self) -> ::core::option::Option<$Prim> {
        <$Inner as $Path::ToPrimitive>::$Method(&self.0)
    }
  )");
  static const Template kImpl("impl $Path::ToPrimitive for $Name { $Methods }");
  const Rows methods({{"Inner", inner}, {"Path", traits.path()}}, kPrimitives,
                     [](const Primitive& primitive, RowWriter& write) {
                       write(kMethod, {{"Method", Token::ident(primitive.to_method)},
                                       {"Prim", Token::ident(primitive.type)}});
                     });
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Methods", methods.splice()},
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
  // A match without arms on an enum without variants is a value of any
  // type, so it needs no `Some` around it.
  static const Template kNoVariants("match *self { $Arms }");
  // One arm of the `match`: the variant to its discriminant.
  static const Template kArm("$Name::$Variant => $Name::$Variant as i64,");
  const Token& name = definition.token(definition.name);
  const Rows arms({{"Name", name}}, definition.variants, [&](const Variant& variant, RowWriter& write) {
    write(kArm, {{"Variant", definition.token(variant.ident)}});
  });
  const Template& body = definition.variants.empty() ? kNoVariants : kMatch;
  const Splice all_arms = arms.splice();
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
  const TokenStream inner = newtype_inner(definition);
  if (inner.empty()) refuse_unless_unit_enum(definition, "ToPrimitive");
  return inner.empty() ? enum_to_primitive(definition, traits) : newtype_to_primitive(definition, traits, inner);
}

}  // namespace zorv
