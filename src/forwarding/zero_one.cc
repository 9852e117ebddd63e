/*
 * Generates the `Zero` and `One` impls of a tuple newtype. Both entry points hand their
 * identifiers to one generator, which requires the inner type, reads the trait path, stops if
 * either was refused, and then fills and wraps a common template.
 */
#include "forwarding/zero_one.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// The two derives are one generator over three identifiers.
struct Identity {
  Text trait;          // `Zero`
  Text identity;       // `zero`
  Text identity_test;  // `is_zero`
};

TokenStream identity(Context& context, const TypeDefinition& definition, const Identity& names) {
  // For `one` on `struct Meters(f64);` the first method becomes `fn one() -> Self { Meters(<f64 as
  // _zorv_traits::One>::one()) }`.
  static constexpr auto kImpl = ZORV_TEMPLATE(identity_impl, R"(
    impl $Path::$Trait for $Name {
        #[inline]
        fn $identity() -> Self {
            $Name(<$Inner as $Path::$Trait>::$identity())
        }
        #[inline]
        fn $identity_test(&self) -> bool {
            <$Inner as $Path::$Trait>::$identity_test(&self.0)
        }
    }
  )");
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  // The trait and method names are identifiers made here, while the type's name and inner type are
  // tokens of the input.
  return traits.wrap(context, kImpl,
                     {{"Path", traits.path()},
                      {"Name", definition.token(definition.name)},
                      {"Inner", inner},
                      {"Trait", Token::ident(names.trait)},
                      {"identity", Token::ident(names.identity)},
                      {"identity_test", Token::ident(names.identity_test)}});
}

}  // namespace

TokenStream zero(Context& context, const TypeDefinition& definition) {
  return identity(context, definition, {"Zero", "zero", "is_zero"});
}

TokenStream one(Context& context, const TypeDefinition& definition) {
  return identity(context, definition, {"One", "one", "is_one"});
}

}  // namespace zorv
