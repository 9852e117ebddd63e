// What the compiler hands a derive: the type's tokens once cfg is applied.
// A variant, a field or a generic parameter whose `cfg` does not hold is
// left out, `cfg_attr`s are replaced by the attributes they apply, and the
// type's own `cfg`s, which the compiler has consumed, are gone; the `cfg`s
// of what is kept stay, as they do for the compiler.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "attributes.h"
#include "cfg.h"
#include "file_scan.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// A predicate's tokens in the file, first to last.
using PredicateTokens = std::pair<std::size_t, std::size_t>;

/// A choice that cfg made about what the derive sees.
struct CfgDecision {
  /// What it chose about: `Computed::Hidden`, `Pair.0`, `Pair<T>`, or the
  /// attribute `zorv_traits = "num"`.
  std::string subject;
  /// The predicates that decided it, the outermost first.
  std::vector<PredicateTokens> predicates;
  /// Whether they held, so that the subject is there.
  bool holds = false;
};

struct DeriveInput {
  explicit DeriveInput(Arena& arena) : tokens(arena) {}

  /// Marked as input: each token's span is its index.
  TokenStream tokens;
  /// The file's token that each token is.
  std::vector<std::size_t> origin;
  /// The predicates that had to hold for the type to be there at all.
  std::vector<PredicateTokens> conditions;
  std::vector<CfgDecision> decisions;
  /// Malformed predicates inside the type.
  std::vector<CfgError> errors;
};

/// The tokens are copies of the file's, in `arena`.
DeriveInput derive_input(Arena& arena, const TokenStream& file, const DerivedType& type,
                         Configuration& configuration);

/// The predicates that an attribute stands under, the outermost first, and
/// its own when it is a `cfg`.
std::vector<PredicateTokens> predicates_of(const TokenStream& file, const OuterAttributes& attributes,
                                           const Attribute& attribute);

}  // namespace zorv::viewer
