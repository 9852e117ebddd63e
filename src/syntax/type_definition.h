// The parsed form of a derive's input: one struct, enum or union.
//
// Nodes refer to the input by token index, so every node knows the tokens it
// came from. The derives read only the attributes, the name, and the body;
// generics, the where-clause and visibilities are parsed and kept as ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "syntax/token.h"

namespace zorv {

/// The input tokens `first` to `last`, both included.
struct TokenRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

enum class AttributeForm : std::uint8_t { Path, List, NameValue };

struct Attribute {
  TokenRange range;  // `#` to the closing `]`
  /// The index of the path's identifier when the path is one bare identifier
  /// (no leading `::`, one segment, no generic arguments).
  std::optional<std::uint32_t> sole_identifier;
  AttributeForm form = AttributeForm::Path;
  /// The expression after `=`, for the name-value form. It may begin or end
  /// with the markers of invisible groups.
  TokenRange value;
};

enum class FieldsKind : std::uint8_t { Named, Unnamed, Unit };

struct Field {
  std::vector<Attribute> attributes;
  std::optional<TokenRange> visibility;  // `pub` to its closing `)`, if any
  std::optional<std::uint32_t> name;     // named fields only
  /// The field's type, without its attributes and visibility. It may begin
  /// or end with the markers of invisible groups that open before or close
  /// after it; `copy_balanced` drops those.
  TokenRange type;
};

struct Fields {
  FieldsKind kind = FieldsKind::Unit;
  std::vector<Field> fields;
};

struct Variant {
  std::vector<Attribute> attributes;
  std::uint32_t ident = 0;
  Fields fields;
  /// The expression after `=`. Like a field type, it may begin or end with
  /// invisible markers.
  std::optional<TokenRange> discriminant;
};

enum class BodyKind : std::uint8_t { Struct, Enum, Union };

struct TypeDefinition {
  TokenSlice input;  // every input token; node indices point into it
  std::vector<Attribute> attributes;
  std::optional<TokenRange> visibility;
  std::uint32_t name = 0;
  std::optional<TokenRange> generics;      // `<` to `>`
  std::optional<TokenRange> where_clause;  // `where` to the last bound
  BodyKind kind = BodyKind::Struct;
  Fields fields;                  // struct and union
  std::vector<Variant> variants;  // enum

  const Token& token(std::uint32_t index) const { return input[index]; }
};

/// Copies the tokens of `range` as a balanced stream: the markers of
/// invisible groups that are not matched inside the range, and invisible
/// groups with nothing in them, are left out. So are unmatched visible
/// delimiters, which the parser's ranges never hold, and a range outside
/// `input` copies nothing. Every token keeps its span.
TokenStream copy_balanced(TokenSlice input, TokenRange range);

}  // namespace zorv
