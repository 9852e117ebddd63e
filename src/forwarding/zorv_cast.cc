#include "forwarding/zorv_cast.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream zorv_cast(const TypeDefinition& definition) {
  static const Template kImpl(R"(
    impl $Path::ZorvCast for $Name {
        #[inline]
        fn from<T: $Path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
            <$Inner as $Path::ZorvCast>::from(n).map($Name)
        }
    }
  )");
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
      {"Inner", inner},
  });
}

}  // namespace zorv
