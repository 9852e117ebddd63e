/*
 * Rebuilds the tokens of one derived type from left to right, dropping elements whose `cfg` fails,
 * unfolding `cfg_attr`, and noting which predicates decided. After the type's attributes, control
 * passes to readers for the generic parameters, the tuple fields and the brace body; each returns
 * the index where copying resumes. A variant goes back through the same list reader for its own
 * fields. Tokens and their origins grow in step, and spans are set once the stream is complete.
 */
#include "derive_input.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core_types.h"

namespace zorv::viewer {
namespace {

// The `>` of an arrow follows a joint `-`. In `<F: Fn() -> u8>` the first `>` is therefore passed
// over and the second closes the list.
bool closes_angle(const TokenStream& tokens, std::size_t at) {
  const bool after_arrow = at > 0 && tokens[at - 1].is_punct('-') && tokens[at - 1].spacing == Spacing::Joint;
  return tokens[at].is_punct('>') && !after_arrow;
}

// Where a field or a generic parameter that starts at `from` ends: at the
// `,` after it or at `end`, or, with `stop_at_angle`, at the `>` that
// closes the parameters. Commas inside generic arguments belong to them.
std::size_t typed_element_end(const TokenStream& tokens, std::size_t from, std::size_t end, bool stop_at_angle) {
  std::size_t angles = 0;
  std::size_t at = from;
  for (; at < end; ++at) {
    const Token& token = tokens[at];
    // The end is tested before the depth changes. In `a: Map<u8, u8>, b: u8` the first comma is
    // met at depth 1 and skipped, the second at depth 0 and returned.
    if (angles == 0 && (token.is_punct(',') || (stop_at_angle && closes_angle(tokens, at)))) return at;
    if (token.is_punct('<')) {
      ++angles;
    } else if (angles > 0 && closes_angle(tokens, at)) {
      --angles;
    } else if (token.kind == TokenKind::Open) {
      // Lands on the closing token, and the loop's step then leaves the group, so the comma in
      // `fn(u8, u8)` is not seen.
      at = token.partner;
    }
  }
  return at;
}

// The `{` of a definition's body from `from` on, or `end` when it has none.
std::size_t body_brace(const TokenStream& tokens, std::size_t from, std::size_t end) {
  // A brace inside angles is an argument, not the body: in `where A<{ N }>: Copy {` the first `{`
  // is met at depth 1 and jumped over, the last at depth 0 and returned.
  std::size_t angles = 0;
  for (std::size_t at = from; at < end; ++at) {
    const Token& token = tokens[at];
    if (token.is_punct('<')) {
      ++angles;
    } else if (angles > 0 && closes_angle(tokens, at)) {
      --angles;
    } else if (angles == 0 && token.is_open(Delimiter::Brace)) {
      return at;
    } else if (token.kind == TokenKind::Open) {
      at = token.partner;
    }
  }
  return end;
}

enum class ElementKind { TupleField, NamedField, Variant, GenericParameter };

class InputBuilder {
 public:
  InputBuilder(Arena& arena, const TokenStream& file, const DerivedType& type, Configuration& configuration)
      : file_(file), type_(type), configuration_(configuration), result_(arena) {}

  DeriveInput build() {
    const OuterAttributes& attributes = type_.attributes;
    for (const CfgCheck& check : attributes.checks) {
      const std::vector<PredicateTokens> predicates =
          predicates_of(file_, attributes, attributes.attributes[check.attribute]);
      result_.conditions.insert(result_.conditions.end(), predicates.begin(), predicates.end());
    }
    // A decision is recorded whether or not the attribute applies. One written without `cfg_attr`
    // has no condition, so cfg chose nothing about it and it is left out here.
    for (const Attribute& attribute : attributes.attributes) {
      if (attribute.condition && attribute_name(file_, attribute) == "zorv_traits") {
        result_.decisions.push_back(CfgDecision{text(attribute.first, attribute.end),
                                                predicates_of(file_, attributes, attribute), attribute.applies});
      }
    }
    emit_attributes(attributes, false);
    const std::size_t end = type_.last + 1;
    std::size_t at = attributes.end;
    const std::size_t keyword = after_visibility(file_, at);
    // Any other item skips this block with `at` still just after the attributes, so the last copy
    // passes it on with its inner `cfg`s untouched.
    if (keyword + 1 < end && is_definition_keyword(file_[keyword]) && file_[keyword + 1].kind == TokenKind::Ident) {
      const std::string name(as_view(file_[keyword + 1].text));
      copy(at, keyword + 2);
      at = keyword + 2;
      if (at < end && file_[at].is_punct('<')) at = generic_parameters(at, end, name);
      if (file_[keyword].is_ident("struct") && at < end && file_[at].is_open(Delimiter::Parenthesis)) {
        at = elements(at, ElementKind::TupleField, name);
      }
      // Also runs after tuple fields, where `struct M(f64);` has no brace: `end` comes back, and
      // the copy below takes the `;` or a `where` clause.
      const std::size_t body = body_brace(file_, at, end);
      if (body < end) {
        copy(at, body);
        at = elements(body, file_[keyword].is_ident("enum") ? ElementKind::Variant : ElementKind::NamedField, name);
      }
    }
    copy(at, end);
    // A span is an index into the finished stream, so marking waits for the last token. The memory
    // check must stay ahead of the return, or a stream cut short could reach the caller.
    mark_as_input(result_.tokens);
    check_memory(result_.tokens.arena());
    return std::move(result_);
  }

 private:
  std::string text(std::size_t first, std::size_t end) const {
    std::string out;
    for (std::size_t at = first; at < end; ++at) {
      const Token& token = file_[at];
      if (at > first && !(file_[at - 1].kind == TokenKind::Punct && file_[at - 1].spacing == Spacing::Joint) &&
          !file_[at - 1].is_open(Delimiter::Parenthesis) && !token.is_close(Delimiter::Parenthesis)) {
        out += ' ';
      }
      out += as_view(token.is_delimiter() ? delimiter_text(token) : token.text);
    }
    return out;
  }

  // Both lists are appended to here and nowhere else, which keeps `origin[k]` the file index of
  // token `k`.
  void emit(std::size_t at) {
    result_.tokens.push(file_[at]);
    result_.origin.push_back(at);
  }

  void copy(std::size_t first, std::size_t end) {
    for (std::size_t at = first; at < end; ++at) emit(at);
  }

  // The attributes that apply, each as `#[...]` with the `#` and brackets
  // of the attribute written in the file, which a `cfg_attr`'s share.
  void emit_attributes(const OuterAttributes& attributes, bool keep_cfg) {
    for (const Attribute& attribute : attributes.attributes) {
      if (!attribute.applies || (!keep_cfg && attribute_name(file_, attribute) == "cfg")) continue;
      // Attributes from one `cfg_attr` emit the same `#`, `[` and `]` again: `#[cfg_attr(unix, a,
      // b)]` gives `#[a] #[b]`, and those indexes occur twice in `origin`.
      emit(attribute.written);
      emit(attribute.written + 1);
      copy(attribute.first, attribute.end);
      emit(file_[attribute.written + 1].partner);
    }
  }

  // The name of the element whose tokens after its attributes start at
  // `at`, the `index`th of its list.
  std::string subject(ElementKind kind, std::size_t at, std::size_t end, std::size_t index,
                      const std::string& owner) const {
    const std::size_t name = after_visibility(file_, at);
    const bool named = name < end && file_[name].kind == TokenKind::Ident;
    switch (kind) {
      // The index counts removed fields too, so in `Pair(#[cfg(any())] u8, f64)` the `f64` is
      // `Pair.1` although it ends up first.
      case ElementKind::TupleField: return owner + "." + std::to_string(index);
      case ElementKind::NamedField: return owner + "." + (named ? std::string(as_view(file_[name].text)) : "?");
      case ElementKind::Variant: return owner + "::" + (named ? std::string(as_view(file_[name].text)) : "?");
      case ElementKind::GenericParameter: {
        std::size_t parameter = at;
        if (parameter < end && file_[parameter].is_ident("const")) ++parameter;
        // A lifetime is two tokens, the quote and its identifier, so both are joined: `'b` of `S`
        // gives `S<'b>`. For `const N` the keyword has been stepped over, giving `S<N>`.
        const bool lifetime = parameter + 1 < end && file_[parameter].is_punct('\'');
        return owner + "<" +
               (lifetime ? "'" + std::string(as_view(file_[parameter + 1].text)) : text(parameter, parameter + 1)) +
               ">";
      }
    }
    return owner;
  }

  // Reads the element whose attributes start at `at` and decides whether it
  // is there; records why, when a `cfg` decided it.
  bool present(const OuterAttributes& attributes, const std::string& subject) {
    result_.errors.insert(result_.errors.end(), attributes.errors.begin(), attributes.errors.end());
    const bool present = attributes.present();
    for (const CfgCheck& check : attributes.checks) {
      // A kept element lists all its checks; a dropped one lists just those that failed, since a
      // `cfg` that held did not remove it.
      if (present || !check.holds) {
        result_.decisions.push_back(CfgDecision{
            subject, predicates_of(file_, attributes, attributes.attributes[check.attribute]), check.holds});
      }
    }
    return present;
  }

  // The elements of the group that opens at `open`, and the group; returns
  // the index after it.
  std::size_t elements(std::size_t open, ElementKind kind, const std::string& owner) {
    const std::size_t close = file_[open].partner;
    emit(open);
    std::size_t index = 0;
    for (std::size_t at = open + 1; at < close; ++index) {
      const OuterAttributes attributes = read_outer_attributes(file_, at, configuration_, place_of(type_.attributes));
      const std::size_t body = attributes.end;
      // Counting angles suits types but not discriminants: in `A = 1 << 3, B` the two `<` would
      // raise the depth to 2 and hide the comma.
      const std::size_t end = kind == ElementKind::Variant ? list_element_end(file_, body, close)
                                                           : typed_element_end(file_, body, close, false);
      const std::string name = subject(kind, body, end, index, owner);
      if (present(attributes, name)) {
        emit_attributes(attributes, true);
        if (kind == ElementKind::Variant) {
          variant(body, end, name);
        } else {
          copy(body, end);
        }
        // The comma belongs to the element before it. Dropping the second field of `(f64, u8)`
        // therefore leaves `(f64, )`, and dropping the first leaves `(u8)`.
        if (end < close) emit(end);
      }
      at = end + 1;
    }
    emit(close);
    return close + 1;
  }

  void variant(std::size_t at, std::size_t end, const std::string& name) {
    // The token after the variant's name tells whether fields follow. With `A = 1` it is `=`, so
    // the whole variant is copied at once; a discriminant after fields is left to the last copy.
    const std::size_t fields = after_visibility(file_, at) + 1;
    if (fields < end && (file_[fields].is_open(Delimiter::Parenthesis) || file_[fields].is_open(Delimiter::Brace))) {
      copy(at, fields);
      at = elements(fields, file_[fields].is_open(Delimiter::Brace) ? ElementKind::NamedField : ElementKind::TupleField,
                    name);
    }
    copy(at, end);
  }

  // The generic parameters whose `<` is at `open`; returns the index after
  // their `>`, or `end` when none closes them.
  std::size_t generic_parameters(std::size_t open, std::size_t end, const std::string& owner) {
    emit(open);
    std::size_t at = open + 1;
    while (at < end && !closes_angle(file_, at)) {
      const OuterAttributes attributes = read_outer_attributes(file_, at, configuration_, place_of(type_.attributes));
      const std::size_t body = attributes.end;
      const std::size_t element_end = typed_element_end(file_, body, end, true);
      const bool comma = element_end < end && file_[element_end].is_punct(',');
      if (present(attributes, subject(ElementKind::GenericParameter, body, element_end, 0, owner))) {
        emit_attributes(attributes, true);
        copy(body, element_end);
        if (comma) emit(element_end);
      }
      // Without a comma, `at` stays on the closing `>` or at `end`, either of which stops the
      // loop; the `>` is then emitted below even if no parameter was kept.
      at = comma ? element_end + 1 : element_end;
    }
    if (at < end) emit(at++);
    return at;
  }

  const TokenStream& file_;
  const DerivedType& type_;
  Configuration& configuration_;
  DeriveInput result_;
};

}  // namespace

std::vector<PredicateTokens> predicates_of(const TokenStream& file, const OuterAttributes& attributes,
                                           const Attribute& attribute) {
  std::vector<PredicateTokens> predicates;
  // Conditions link from the innermost outwards, so they are gathered in that order and reversed.
  // The attribute's own `cfg` predicate is appended afterwards, as the innermost of all.
  for (std::optional<std::size_t> at = attribute.condition; at; at = attributes.conditions[*at].outer) {
    predicates.emplace_back(attributes.conditions[*at].first, attributes.conditions[*at].last);
  }
  std::reverse(predicates.begin(), predicates.end());
  // The smallest `cfg` with a predicate is four tokens, `cfg`, `(`, `unix`, `)`. With `first` at
  // 10 and `end` at 14 the predicate is the pair 12, 12; an empty `cfg()` adds nothing.
  if (is_list_attribute(file, attribute, "cfg") && attribute.end >= attribute.first + 4) {
    predicates.emplace_back(attribute.first + 2, attribute.end - 2);
  }
  return predicates;
}

DeriveInput derive_input(Arena& arena, const TokenStream& file, const DerivedType& type,
                         Configuration& configuration) {
  return InputBuilder(arena, file, type, configuration).build();
}

}  // namespace zorv::viewer
