// fails with: template_text_has_a_dollar_that_names_no_placeholder[(']
#include "syntax/template.h"

// The second `$` is followed by `{`, not an identifier.
static constexpr auto kImpl = ZORV_TEMPLATE("impl $Path::Zero for $ {}");
