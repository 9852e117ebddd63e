// fails with: static.assert.*failed.*an instantiation takes at most kMaxBindings bindings
#include "syntax/template.h"

// Hands one instantiation nine bindings, `A` to `I`, though its text names a single placeholder,
// so it is the number of bindings that stops the build.
void instantiate(zorv::Context& context, zorv::TokenStream& out, zorv::TokenSlice name) {
  static constexpr zorv::TemplateTable kTable = {"\014\001\000\001", 0, 1, 3};
  static constexpr zorv::Template kImpl("$A", kTable);
  kImpl.instantiate_into(context, out,
                         {{"A", name}, {"B", name}, {"C", name}, {"D", name}, {"E", name}, {"F", name}, {"G", name},
                          {"H", name}, {"I", name}});
}
