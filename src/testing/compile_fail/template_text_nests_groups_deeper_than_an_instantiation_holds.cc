// fails with: template_text_nests_groups_deeper_than_an_instantiation_holds[(']
#include "syntax/template.h"

// Seventeen groups are open at once around `$Name`.
static constexpr auto kImpl = ZORV_TEMPLATE("(([[{{(([[{{(([[{ $Name }]]))}}]]))}}]]))");
