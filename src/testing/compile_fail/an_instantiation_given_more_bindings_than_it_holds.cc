// fails with: static.assert.*failed.*an instantiation takes at most kMaxBindings bindings
#include "syntax/template.h"

void instantiate(zorv::Context& context, zorv::TokenStream& out, zorv::TokenSlice name) {
  static constexpr auto kImpl = ZORV_TEMPLATE("$A");
  kImpl.instantiate_into(context, out,
                         {{"A", name}, {"B", name}, {"C", name}, {"D", name}, {"E", name}, {"F", name}, {"G", name},
                          {"H", name}, {"I", name}});
}
