// fails with: static.assert.*failed.*a template's text differs from its table: regenerate syntax/template_tables.h
#include "syntax/template.h"

// The core's text is "bool".
static constexpr auto kBool = ZORV_TEMPLATE(float_bool, "bool ");
