// refused with: a_text_that_does_not_lex\.cc:8: the template `zero_impl` does not lex: a closing delimiter of another group
#include "syntax/template.h"

// The call starts a line above the text, whose fault is four lines into it.
static constexpr auto kImpl = ZORV_TEMPLATE(zero_impl,
                                            R"(
    impl $Path::Zero for $Name {
        fn zero( -> Self {} }
    }
  )");
