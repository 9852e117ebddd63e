/*
 * Fills one template through `forwarded_impl`. The generated `.map($Name)` uses the tuple
 * constructor as a function, so a parsed value is wrapped while an inner parse error passes
 * through unchanged.
 */
#include "forwarding/zorv.h"

#include "forwarding/forwarded_impl.h"
#include "syntax/template.h"

namespace zorv {

TokenStream zorv(Context& context, const TypeDefinition& definition) {
  static constexpr auto kImpl = ZORV_TEMPLATE(zorv_impl, R"(
    impl $Path::Zorv for $Name {
        type FromStrRadixErr = <$Inner as $Path::Zorv>::FromStrRadixErr;
        #[inline]
        fn from_str_radix(s: &str, radix: u32) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
            <$Inner as $Path::Zorv>::from_str_radix(s, radix).map($Name)
        }
    }
  )");
  return forwarded_impl(context, definition, kImpl);
}

}  // namespace zorv
