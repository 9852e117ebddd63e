/*
 * Hands one template to `forwarded_impl`. In the generated code the inner type converts, and
 * `.map($Name)` wraps a `Some` and leaves a `None` as it is.
 */
#include "forwarding/zorv_cast.h"

#include "forwarding/forwarded_impl.h"
#include "syntax/template.h"

namespace zorv {

TokenStream zorv_cast(Context& context, const TypeDefinition& definition) {
  static constexpr auto kImpl = ZORV_TEMPLATE(zorv_cast_impl, R"(
    impl $Path::ZorvCast for $Name {
        #[inline]
        fn from<T: $Path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
            <$Inner as $Path::ZorvCast>::from(n).map($Name)
        }
    }
  )");
  return forwarded_impl(context, definition, kImpl);
}

}  // namespace zorv
