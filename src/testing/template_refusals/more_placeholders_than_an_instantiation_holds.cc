// refused with: more_placeholders_than_an_instantiation_holds\.cc:4: the template `many` does not lex: more placeholders than an instantiation holds
#include "syntax/template.h"

static constexpr auto kImpl = ZORV_TEMPLATE(many, "$A $B $C $D $E $F $G $H $A $I");
