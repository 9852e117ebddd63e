// refused with: a_text_of_escapes\.cc:4: a literal with an escape or a line break: write it as a raw literal
#include "syntax/template.h"

static constexpr auto kImpl = ZORV_TEMPLATE(zero_impl, "impl $Path::Zero for $Name {\n}");
