// fails with: template_text_does_not_lex[(']
#include "syntax/template.h"

// The `(` after `zero` is still open when the last `}` comes.
static constexpr auto kImpl = ZORV_TEMPLATE("impl $Path::Zero for $Name { fn zero( -> Self {} }");
