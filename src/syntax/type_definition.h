// The parsed form of a derive's input: one struct, enum or union.
//
// Nodes refer to the input by token index, so every node knows the tokens it
// came from. The derives read only the type's attributes, the name, and the
// body; generics, the where-clause, visibilities and the attributes of fields
// and variants are parsed and kept as ranges. The fields of the body or of
// every variant lie in one list, which each `Fields` refers into.
#pragma once

#include <cstdint>

#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// The input tokens from `begin` up to, not including, `end`. A part that
/// the input leaves out, as `struct S;` does its generics, is empty.
struct TokenRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;

  bool empty() const { return end <= begin; }
};

enum class AttributeForm : std::uint8_t { Path, List, NameValue };

struct Attribute {
  TokenRange range;  // `#` to the closing `]`
  /// The path, `zorv_traits` in `#[zorv_traits = "..."]`. It is one token
  /// when it is one bare identifier (no leading `::`, one segment, no
  /// generic arguments).
  TokenRange path;
  AttributeForm form = AttributeForm::Path;
  /// The expression after `=`, for the name-value form. It may begin or end
  /// with the markers of invisible groups.
  TokenRange value;
};

enum class FieldsKind : std::uint8_t { Named, Unnamed, Unit };

struct Field {
  TokenRange attributes;   // from the first one's `#` to the last one's `]`, if any
  TokenRange visibility;   // `pub` to its closing `)`, if any
  std::uint32_t name = 0;  // named fields only
  /// The field's type, without its attributes and visibility. It may begin
  /// or end with the markers of invisible groups that open before or close
  /// after it; `copy_balanced` drops those.
  TokenRange type;
};

/// The fields of a struct, a union or a variant.
struct Fields {
  FieldsKind kind = FieldsKind::Unit;
  std::uint32_t first = 0;  // in `TypeDefinition::field_list`
  std::uint32_t count = 0;
};

struct Variant {
  TokenRange attributes;  // from the first one's `#` to the last one's `]`, if any
  std::uint32_t ident = 0;
  Fields fields;
  /// The expression after `=`, if any. Like a field type, it may begin or
  /// end with invisible markers.
  TokenRange discriminant;
};

enum class BodyKind : std::uint8_t { Struct, Enum, Union };

struct TypeDefinition {
  explicit TypeDefinition(Arena& arena) : attributes(arena), variants(arena), field_list(arena) {}

  TokenSlice input;  // every input token; node indices point into it
  Array<Attribute> attributes;
  TokenRange visibility;
  std::uint32_t name = 0;
  TokenRange generics;      // `<` to `>`
  TokenRange where_clause;  // `where` to the last bound
  BodyKind kind = BodyKind::Struct;
  Fields fields;                  // struct and union
  Array<Variant> variants;  // enum
  /// The fields of the struct or union, or of every variant in turn.
  Array<Field> field_list;

  const Token& token(std::uint32_t index) const { return input[index]; }
  /// The field at `at` among `fields`.
  const Field& field(const Fields& fields, std::uint32_t at) const { return field_list[fields.first + at]; }
  /// Whether the path of `attribute` is the bare identifier `name`.
  bool path_is(const Attribute& attribute, Text name) const {
    return attribute.path.end - attribute.path.begin == 1 && input[attribute.path.begin].is_ident(name);
  }
};

/// Appends the tokens of `range` to `out` as a balanced stream: the markers
/// of invisible groups that are not matched inside the range, and invisible
/// groups with nothing in them, are left out. So are unmatched visible
/// delimiters, which the parser's ranges never hold, and a range outside
/// `input` copies nothing. Every token keeps its span. False when there is
/// no memory.
bool copy_balanced(TokenSlice input, TokenRange range, TokenStream& out);

}  // namespace zorv
