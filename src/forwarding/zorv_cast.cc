#include "forwarding/zorv_cast.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream zorv_cast(Context& context, const TypeDefinition& definition) {
  static constexpr Template kImpl(R"(
    impl $Path::ZorvCast for $Name {
        #[inline]
        fn from<T: $Path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
            <$Inner as $Path::ZorvCast>::from(n).map($Name)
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
