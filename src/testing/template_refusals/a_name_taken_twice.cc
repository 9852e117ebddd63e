// refused with: a_name_taken_twice\.cc:5: the template name `impl` is taken, at .*a_name_taken_twice\.cc:4
#include "syntax/template.h"

static constexpr auto kOne = ZORV_TEMPLATE(impl, "impl $Path::Zero for $Name {}");
static constexpr auto kTwo = ZORV_TEMPLATE(impl, "impl $Path::One for $Name {}");
