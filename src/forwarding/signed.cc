/*
 * Supplies the `Signed` template and leaves the shape check, the trait path, the substitution and
 * the wrapping to `forwarded_impl`.
 */
#include "forwarding/signed.h"

#include "forwarding/forwarded_impl.h"
#include "syntax/template.h"

namespace zorv {

TokenStream signed_(Context& context, const TypeDefinition& definition) {
  // Only references to the fields are passed on, so the newtype need not be `Copy`. Results of
  // type `Self` are rebuilt with `$Name`; the booleans pass through unchanged.
  static constexpr auto kImpl = ZORV_TEMPLATE(signed_impl, R"(
    impl $Path::Signed for $Name {
        #[inline]
        fn abs(&self) -> Self {
            $Name(<$Inner as $Path::Signed>::abs(&self.0))
        }
        #[inline]
        fn abs_sub(&self, other: &Self) -> Self {
            $Name(<$Inner as $Path::Signed>::abs_sub(&self.0, &other.0))
        }
        #[inline]
        fn signum(&self) -> Self {
            $Name(<$Inner as $Path::Signed>::signum(&self.0))
        }
        #[inline]
        fn is_positive(&self) -> bool {
            <$Inner as $Path::Signed>::is_positive(&self.0)
        }
        #[inline]
        fn is_negative(&self) -> bool {
            <$Inner as $Path::Signed>::is_negative(&self.0)
        }
    }
  )");
  return forwarded_impl(context, definition, kImpl);
}

}  // namespace zorv
