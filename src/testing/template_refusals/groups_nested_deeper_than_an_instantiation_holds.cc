// refused with: groups_nested_deeper_than_an_instantiation_holds\.cc:4: the template `deep` does not lex: groups nested deeper than an instantiation holds
#include "syntax/template.h"

static constexpr auto kImpl = ZORV_TEMPLATE(deep, "(([[{{(([[{{(([[{ $Name }]]))}}]]))}}]]))");
