#include "derived_types.h"

#include <cstdint>
#include <utility>

namespace zorv::viewer {
namespace {

bool is_outer_attribute_at(const TokenStream& tokens, std::size_t at) {
  return at + 1 < tokens.size() && tokens[at].is_punct('#') && tokens[at + 1].is_open(Delimiter::Bracket);
}

// Adds the derives that the attribute whose `[` is at `open` names, when it
// is `#[derive(...)]`. A list element counts when it is a path: identifiers
// and `::`, ending in the derive's name.
void add_derives(const TokenStream& tokens, std::size_t open, std::vector<Derive>& derives) {
  const std::size_t close = tokens[open].partner;
  if (close < open + 3 || !tokens[open + 1].is_ident("derive") || !tokens[open + 2].is_open(Delimiter::Parenthesis) ||
      tokens[open + 2].partner + 1 != close) {
    return;
  }
  const std::size_t list_end = close - 1;
  std::size_t element = open + 3;
  while (element < list_end) {
    std::size_t end = element;
    bool is_path = true;
    for (; end < list_end && !tokens[end].is_punct(','); ++end) {
      is_path = is_path && (tokens[end].kind == TokenKind::Ident || tokens[end].is_punct(':'));
    }
    if (is_path && end > element && tokens[end - 1].kind == TokenKind::Ident) {
      if (const std::optional<Derive> derive = derive_named(tokens[end - 1].text)) derives.push_back(*derive);
    }
    element = end + 1;
  }
}

bool is_definition_keyword(const Token& token) {
  return token.is_ident("struct") || token.is_ident("enum") || token.is_ident("union");
}

// The last token of the definition whose keyword is at `keyword`: the
// closing brace of its body, or the `;` that ends a tuple or unit struct.
// When neither comes before the enclosing group ends, the definition runs
// up to there and the parser says what is missing.
std::size_t definition_end(const TokenStream& tokens, std::size_t keyword) {
  const bool is_struct = tokens[keyword].is_ident("struct");
  // Generic parameters may hold braces (`<const N: usize = { 4 }>`).
  std::size_t angles = 0;
  std::size_t at = keyword + 1;
  for (; at < tokens.size() && tokens[at].kind != TokenKind::Close; ++at) {
    const Token& token = tokens[at];
    const bool after_joint_punct = tokens[at - 1].kind == TokenKind::Punct && tokens[at - 1].spacing == Spacing::Joint;
    if (token.is_punct('<')) {
      ++angles;
    } else if (token.is_punct('>') && angles > 0 && !(after_joint_punct && tokens[at - 1].is_punct('-'))) {
      --angles;
    } else if (angles == 0 && token.is_open(Delimiter::Brace)) {
      return token.partner;
    } else if (angles == 0 && is_struct && token.is_punct(';')) {
      return at;
    }
    if (token.kind == TokenKind::Open) at = token.partner;
  }
  return at - 1;
}

}  // namespace

std::optional<Derive> derive_named(std::string_view name) {
  for (std::uint32_t number = 0; number < derive_count(); ++number) {
    const auto derive = static_cast<Derive>(number);
    if (derive_name(derive) == name) return derive;
  }
  return std::nullopt;
}

std::vector<DerivedType> find_derived_types(const TokenStream& file) {
  std::vector<DerivedType> found;
  std::size_t at = 0;
  while (at < file.size()) {
    if (!is_outer_attribute_at(file, at)) {
      ++at;
      continue;
    }
    DerivedType type;
    type.first = at;
    while (is_outer_attribute_at(file, at)) {
      add_derives(file, at + 1, type.derives);
      at = file[at + 1].partner + 1;
    }
    // The scan goes on from here, into the definition, so that nested
    // items are found too and nothing inside an attribute is taken for one.
    std::size_t keyword = at;
    if (keyword < file.size() && file[keyword].is_ident("pub")) {
      ++keyword;
      if (keyword < file.size() && file[keyword].is_open(Delimiter::Parenthesis)) keyword = file[keyword].partner + 1;
    }
    if (type.derives.empty() || keyword + 1 >= file.size() || !is_definition_keyword(file[keyword]) ||
        file[keyword + 1].kind != TokenKind::Ident) {
      continue;
    }
    type.name = keyword + 1;
    type.last = definition_end(file, keyword);
    found.push_back(std::move(type));
  }
  return found;
}

}  // namespace zorv::viewer
