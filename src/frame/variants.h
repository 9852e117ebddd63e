// The variants of an enum, as the derives that serve only field-less enums
// see them.
#pragma once

#include <cstddef>

#include "syntax/context.h"
#include "syntax/template.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The first variant, in declaration order, that has a field list, or null
/// when there is none. A field list counts even when it is empty: `A()` and
/// `A {}` are no unit variants.
const Variant* first_variant_with_fields(const TypeDefinition& definition);

/// The clauses or arms that an enum's impl binds: `row` instantiated for
/// each variant in declaration order, with `$Variant` bound to the
/// variant's name and the rest to `shared`. Bound to a placeholder, as
/// `{"Rows", {}, &rows}`, the rows are written straight into the impl's
/// stream, as they are most of it; the definition, the row and the tokens
/// of `shared` are read then, so they outlive the instantiation.
template <std::size_t N>
class VariantRows : public TokenWriter {
 public:
  VariantRows(const TypeDefinition& definition, const Template& row, const Binding (&shared)[N])
      : TokenWriter{write_rows}, definition_(definition), row_(row) {
    for (std::size_t i = 0; i < N; ++i) bindings_[i] = shared[i];
  }
  VariantRows(const VariantRows&) = delete;
  VariantRows& operator=(const VariantRows&) = delete;

 private:
  // Room for the few dozen tokens that an impl and its wrapper spell after
  // the rows, and no more: a short enum's rows and what follows them then
  // fit in the room that their stream was given at first.
  static constexpr std::size_t kTokensAfter = 64;

  static void write_rows(Context& context, TokenStream& out, const TokenWriter& self) {
    const VariantRows& rows = static_cast<const VariantRows&>(self);
    const TypeDefinition& definition = rows.definition_;
    Binding bindings[N + 1];
    for (std::size_t i = 0; i < N; ++i) bindings[i] = rows.bindings_[i];
    const std::size_t start = out.size();
    for (const Variant& variant : definition.variants) {
      if (context.failed()) break;
      bindings[N] = Binding{"Variant", definition.token(variant.ident)};
      rows.row_.instantiate_into(context, out, bindings);
      // Every row is as long as the first, so the first tells the room that
      // all of them take, and the stream is not copied as it grows.
      if (&variant == definition.variants.begin()) {
        out.reserve(out.size() + (out.size() - start) * (definition.variants.size() - 1) + kTokensAfter);
      }
    }
  }

  const TypeDefinition& definition_;
  const Template& row_;
  Binding bindings_[N];
};

}  // namespace zorv
