#include "derived_types.h"

#include <cstdint>
#include <utility>

namespace zorv::viewer {
namespace {

// The end of the element of a comma-separated list that starts at `from`:
// its comma, or `end`. Commas inside groups belong to the groups.
std::size_t element_end(const TokenStream& tokens, std::size_t from, std::size_t end) {
  std::size_t at = from;
  while (at < end && !tokens[at].is_punct(',')) {
    at = tokens[at].kind == TokenKind::Open ? tokens[at].partner + 1 : at + 1;
  }
  return at;
}

// Adds the derives that the list of a `derive(...)`, whose `(` is at
// `open`, names. A list element counts when it is a path: identifiers and
// `::`, ending in the derive's name.
void add_derives(const TokenStream& tokens, std::size_t open, std::optional<std::size_t> condition, DerivedType& type) {
  const std::size_t list_end = tokens[open].partner;
  for (std::size_t element = open + 1; element < list_end;) {
    const std::size_t end = element_end(tokens, element, list_end);
    bool is_path = true;
    for (std::size_t at = element; at < end; ++at) {
      is_path = is_path && (tokens[at].kind == TokenKind::Ident || tokens[at].is_punct(':'));
    }
    if (is_path && end > element && tokens[end - 1].kind == TokenKind::Ident) {
      if (const std::optional<Derive> derive = derive_named(tokens[end - 1].text)) {
        type.derives.push_back(DeriveRequest{*derive, condition});
      }
    }
    element = end + 1;
  }
}

// The attributes of a `cfg_attr` still to look at: from `next` up to `end`,
// under the condition `condition`.
struct PendingAttributes {
  std::size_t next = 0;
  std::size_t end = 0;
  std::size_t condition = 0;
};

// Looks at the attribute `from` to `to` (excluded): `derive(...)` adds its
// derives, `cfg_attr(condition, ...)` its condition and its attributes to
// look at next; anything else names no derive.
void add_attribute(const TokenStream& tokens, std::size_t from, std::size_t to, std::optional<std::size_t> condition,
                   DerivedType& type, std::vector<PendingAttributes>& pending) {
  if (to < from + 2 || tokens[from].kind != TokenKind::Ident || !tokens[from + 1].is_open(Delimiter::Parenthesis) ||
      tokens[from + 1].partner + 1 != to) {
    return;
  }
  const std::size_t open = from + 1;
  const std::size_t close = to - 1;
  if (tokens[from].is_ident("derive")) {
    add_derives(tokens, open, condition, type);
  } else if (tokens[from].is_ident("cfg_attr")) {
    const std::size_t condition_end = element_end(tokens, open + 1, close);
    if (condition_end == open + 1 || condition_end == close) return;
    type.conditions.push_back(Condition{open + 1, condition_end - 1, condition});
    pending.push_back(PendingAttributes{condition_end + 1, close, type.conditions.size() - 1});
  }
}

// Adds the derives that the outer attribute whose `[` is at `open` names,
// at any depth of `cfg_attr`, in source order. Nested `cfg_attr`s wait on
// a stack of their own rather than the call stack, so no depth of nesting
// can exhaust it.
void add_derives_of_attribute(const TokenStream& tokens, std::size_t open, DerivedType& type) {
  std::vector<PendingAttributes> pending;
  add_attribute(tokens, open + 1, tokens[open].partner, std::nullopt, type, pending);
  while (!pending.empty()) {
    PendingAttributes& attributes = pending.back();
    if (attributes.next >= attributes.end) {
      pending.pop_back();
      continue;
    }
    const std::size_t from = attributes.next;
    const std::size_t to = element_end(tokens, from, attributes.end);
    const std::size_t condition = attributes.condition;
    attributes.next = to + 1;
    add_attribute(tokens, from, to, condition, type, pending);
  }
}

bool is_definition_keyword(const Token& token) {
  return token.is_ident("struct") || token.is_ident("enum") || token.is_ident("union");
}

// The last token of the item that starts at `start`: the closing brace of
// its body, or the `;` that ends it. When neither comes before the
// enclosing group ends, the item runs up to there and the parser says what
// is missing.
std::size_t item_end(const TokenStream& tokens, std::size_t start) {
  // Generic parameters may hold braces (`<const N: usize = { 4 }>`).
  std::size_t angles = 0;
  std::size_t at = start;
  for (; at < tokens.size() && tokens[at].kind != TokenKind::Close; ++at) {
    const Token& token = tokens[at];
    const bool after_joint_punct =
        at > 0 && tokens[at - 1].kind == TokenKind::Punct && tokens[at - 1].spacing == Spacing::Joint;
    if (token.is_punct('<')) {
      ++angles;
    } else if (token.is_punct('>') && angles > 0 && !(after_joint_punct && tokens[at - 1].is_punct('-'))) {
      --angles;
    } else if (angles == 0 && token.is_open(Delimiter::Brace)) {
      return token.partner;
    } else if (angles == 0 && token.is_punct(';')) {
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
      add_derives_of_attribute(file, at + 1, type);
      at = file[at + 1].partner + 1;
    }
    // The scan goes on from here, into the item, so that nested items are
    // found too and nothing inside an attribute is taken for one.
    if (type.derives.empty()) continue;
    const bool item_follows = at < file.size() && file[at].kind != TokenKind::Close;
    type.name = item_follows ? at : at - 1;
    type.last = item_follows ? item_end(file, at) : at - 1;
    std::size_t keyword = at;
    if (keyword < file.size() && file[keyword].is_ident("pub")) {
      ++keyword;
      if (keyword < file.size() && file[keyword].is_open(Delimiter::Parenthesis)) keyword = file[keyword].partner + 1;
    }
    if (keyword + 1 < file.size() && is_definition_keyword(file[keyword]) &&
        file[keyword + 1].kind == TokenKind::Ident) {
      type.name = keyword + 1;
    }
    found.push_back(std::move(type));
  }
  return found;
}

}  // namespace zorv::viewer
