#include "forwarding/zorv.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream zorv(Context& context, const TypeDefinition& definition) {
  static constexpr Template kImpl(R"(
    impl $Path::Zorv for $Name {
        type FromStrRadixErr = <$Inner as $Path::Zorv>::FromStrRadixErr;
        #[inline]
        fn from_str_radix(s: &str, radix: u32) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
            <$Inner as $Path::Zorv>::from_str_radix(s, radix).map($Name)
        }
    }
  )");
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  return traits.wrap(context, kImpl,
                     {{"Path", traits.path()}, {"Name", definition.token(definition.name)}, {"Inner", inner}});
}

}  // namespace zorv
