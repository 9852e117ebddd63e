// fails with: template_text_names_more_placeholders_than_an_instantiation_holds[(']
#include "syntax/template.h"

// Nine different placeholders, `$A` to `$I`, each named once.
static constexpr auto kImpl = ZORV_TEMPLATE("$A $B $C $D $E $F $G $H $I");
