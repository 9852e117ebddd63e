// What `FromPrimitive` and `ToPrimitive` share: the primitive numbers they
// convert, and the shapes of type they accept.
#pragma once

#include <cstddef>

#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/type_definition.h"

namespace zorv {

/// A primitive number and the methods of the two traits that convert from
/// and to it.
struct Primitive {
  Text type;         // `i64`
  Text from_method;  // `from_i64`
  Text to_method;    // `to_i64`
};

/// Every primitive, in the order in which a newtype's impls list their
/// methods.
inline constexpr Primitive kPrimitives[] = {
    {"i64", "from_i64", "to_i64"},       {"u64", "from_u64", "to_u64"},    {"isize", "from_isize", "to_isize"},
    {"i8", "from_i8", "to_i8"},          {"i16", "from_i16", "to_i16"},    {"i32", "from_i32", "to_i32"},
    {"i128", "from_i128", "to_i128"},    {"usize", "from_usize", "to_usize"}, {"u8", "from_u8", "to_u8"},
    {"u16", "from_u16", "to_u16"},       {"u32", "from_u32", "to_u32"},    {"u128", "from_u128", "to_u128"},
    {"f32", "from_f32", "to_f32"},       {"f64", "from_f64", "to_f64"},
};

inline constexpr std::size_t kPrimitiveCount = sizeof(kPrimitives) / sizeof(kPrimitives[0]);

/// Refuses, with the messages of the derive `trait`, a type that is not an
/// enum of unit variants; for the types that have no inner type.
void refuse_unless_unit_enum(Context& context, const TypeDefinition& definition, Text trait);

}  // namespace zorv
