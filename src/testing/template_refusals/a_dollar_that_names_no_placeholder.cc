// refused with: a_dollar_that_names_no_placeholder\.cc:4: the template `zero_impl` does not lex: a `\$` that names no placeholder
#include "syntax/template.h"

static constexpr auto kImpl = ZORV_TEMPLATE(zero_impl, "impl $Path::Zero for $ {}");
