#include "forwarding/zero_one.h"

#include <string_view>

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// The two derives are one generator over three identifiers.
struct Identity {
  std::string_view trait;          // `Zero`
  std::string_view identity;       // `zero`
  std::string_view identity_test;  // `is_zero`
};

TokenStream identity(const TypeDefinition& definition, const Identity& names) {
  static const Template kImpl(R"(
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
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  const Token trait = Token::ident(names.trait);
  const Token identity = Token::ident(names.identity);
  const Token identity_test = Token::ident(names.identity_test);
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Inner", inner},
      {"Trait", trait},
      {"identity", identity},
      {"identity_test", identity_test},
  });
}

}  // namespace

TokenStream zero(const TypeDefinition& definition) {
  return identity(definition, {"Zero", "zero", "is_zero"});
}

TokenStream one(const TypeDefinition& definition) {
  return identity(definition, {"One", "one", "is_one"});
}

}  // namespace zorv
