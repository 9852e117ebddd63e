/*
 * Turns a run of `#[...]` or `#![...]` attributes in a token stream into flat lists of attributes,
 * conditions, `cfg` verdicts and errors. A first pass finds where the run ends and whether a `$`
 * makes it a template; a second hands each attribute to one `AttributeReader`, which appends to
 * the shared result. A `cfg_attr` is unfolded through an explicit stack, so its contents land in
 * source order, and entries name each other by index because the vectors grow meanwhile. Groups
 * are skipped by jumping from an opening token to its `partner`. The functions after the reader
 * answer questions about attributes already read.
 */
#include "attributes.h"

#include <string>

#include "core_types.h"

namespace zorv::viewer {
namespace {

// A `::` arrives as two `:` tokens, and the first must be joint to the second, so `: :` with a
// space is no separator.
bool is_path_separator_at(const TokenStream& tokens, std::size_t at, std::size_t end) {
  return at + 1 < end && tokens[at].is_punct(':') && tokens[at].spacing == Spacing::Joint &&
         tokens[at + 1].is_punct(':');
}

// The `[` of the attribute whose `#` is at `at`, outer or inner.
std::size_t bracket_of(const TokenStream& tokens, std::size_t at) {
  // Looks at the token after `at` without a bounds check, so the caller must already know that an
  // attribute starts there.
  return tokens[at + 1].is_punct('!') ? at + 2 : at + 1;
}

// Where an attribute written from `from` stops being one: after its path
// and its arguments, a group or `= ...`. An attribute that is well formed
// stops at `end`; `from` itself when no path starts there.
std::size_t attribute_shape_end(const TokenStream& tokens, std::size_t from, std::size_t end) {
  std::size_t at = from;
  // The leading `::` of a global path. When no identifier follows it, the result is still `from`,
  // so the caller reports a missing attribute rather than a bad ending.
  if (is_path_separator_at(tokens, at, end)) at += 2;
  if (at >= end || tokens[at].kind != TokenKind::Ident) return from;
  // Each further step takes `::` and a name together, three tokens. A trailing `::` without a name
  // is not consumed, so the shape ends at its first colon.
  ++at;
  while (is_path_separator_at(tokens, at, end) && at + 2 < end && tokens[at + 2].kind == TokenKind::Ident) at += 3;
  if (at < end && tokens[at].kind == TokenKind::Open) return tokens[at].partner + 1;
  // What follows `=` is taken whole, whatever its tokens are.
  if (at < end && tokens[at].is_punct('=')) return end;
  return at;
}

// The attributes of a `cfg_attr` still to read: from `next` up to `end`.
struct PendingCfgAttr {
  // The `#` of the outermost attribute, handed down unchanged to everything nested in it.
  std::size_t written = 0;
  std::size_t next = 0;
  // The closing parenthesis of the list, itself excluded.
  std::size_t end = 0;
  std::size_t condition = 0;
  // Whether this predicate and every one around it hold.
  bool applies = true;
};

// Borrows all it works on and appends to the result in place. One reader serves a whole run of
// attributes, since `pending_` is empty again whenever `read` returns.
class AttributeReader {
 public:
  AttributeReader(const TokenStream& tokens, Configuration& configuration, OuterAttributes& result)
      : tokens_(tokens), configuration_(configuration), result_(result) {}

  // Reads the attribute written at `written`, the `#`, and the `cfg_attr`s
  // in it at any depth, in source order. Nested ones wait on a stack of
  // their own rather than the call stack.
  void read(std::size_t written) {
    const std::size_t open = bracket_of(tokens_, written);
    add(written, open + 1, tokens_[open].partner, std::nullopt, true);
    while (!pending_.empty()) {
      PendingCfgAttr& attributes = pending_.back();
      // `next` can pass `end` by one: in `cfg_attr(unix, a)`, with tokens 0 to 5, `end` is 5 and
      // reading `a` sets `next` to 6. A trailing comma leaves it equal to `end` instead, so it
      // opens no empty element.
      if (attributes.next >= attributes.end) {
        pending_.pop_back();
        continue;
      }
      // A copy, because `add` may push onto `pending_` and so invalidate the reference. For the
      // same reason `next` is moved on before `add` runs; the list then resumes after this element
      // once a nested one is finished.
      const PendingCfgAttr current = attributes;
      const std::size_t to = list_element_end(tokens_, current.next, current.end);
      attributes.next = to + 1;
      const std::size_t shape_end = attribute_shape_end(tokens_, current.next, to);
      // An empty element, as in `, ,`, has a shape that ends where it starts, which equals `to`;
      // only the second test catches it. An error skips just this element, and the rest of the
      // list is still read.
      if (shape_end != to || to == current.next) {
        const std::string expected = shape_end == current.next ? "an attribute" : "`,` after an attribute";
        error(shape_end, "expected " + expected + " in `cfg_attr`, found " + found_token(tokens_, shape_end));
        continue;
      }
      add(current.written, current.next, to, current.condition, current.applies);
    }
  }

 private:
  void error(std::size_t token, std::string message) { result_.errors.push_back(CfgError{token, std::move(message)}); }

  CfgVerdict evaluate(std::size_t first, std::size_t end, std::string_view attribute) {
    // A template's predicates may hold macro variables such as `$c`, so they count as holding
    // without being evaluated.
    if (result_.templated) return CfgVerdict{true, std::nullopt};
    return configuration_.evaluate(tokens_, first, end, attribute);
  }

  // Whether the attribute from `from` to `to` is `name(...)`; reports it
  // when it is `name` in any other form.
  bool is_list(std::size_t from, std::size_t to, std::string_view name) {
    const bool is_list = from + 1 < to && tokens_[from + 1].is_open(Delimiter::Parenthesis);
    if (is_list && tokens_[from + 1].partner + 1 == to) return true;
    // Points at the first token that does not fit: `x` in `cfg(unix) x`, `=` in `cfg = "x"`, and
    // the closing bracket for a bare `cfg`.
    const std::size_t wrong = is_list ? tokens_[from + 1].partner + 1 : from + 1;
    error(wrong, "expected " + std::string(is_list ? "the end of the attribute after `" : "`(` after `") +
                     std::string(name) + (is_list ? "(...)`" : "`") + ", found " + found_token(tokens_, wrong));
    return false;
  }

  // Either records one attribute or, for a `cfg_attr`, records its condition and leaves its
  // contents on `pending_` for `read` to go through.
  void add(std::size_t written, std::size_t from, std::size_t to, std::optional<std::size_t> condition, bool applies) {
    const bool named = from < to && tokens_[from].kind == TokenKind::Ident;
    if (named && tokens_[from].text == "cfg_attr") {
      if (!is_list(from, to, "cfg_attr")) return;
      const std::size_t close = to - 1;
      const std::size_t predicate_end = list_element_end(tokens_, from + 2, close);
      if (!applies) {
        // The compiler drops a `cfg_attr` under one that does not hold
        // unread; its predicate is kept only to be named.
        if (predicate_end == from + 2) return;
        result_.conditions.push_back(Condition{from + 2, predicate_end - 1, condition, false});
      } else {
        // The predicate's own error comes before the check for a comma, so `cfg_attr()` is
        // reported for its missing predicate.
        const CfgVerdict verdict = evaluate(from + 2, predicate_end, "cfg_attr");
        if (verdict.error) {
          result_.errors.push_back(*verdict.error);
          return;
        }
        // No comma was found before the `)`. `cfg_attr(unix,)` has one and passes, with nothing in
        // its list.
        if (predicate_end == close) {
          error(close, "expected `,` after the predicate of `cfg_attr`, found `)`");
          return;
        }
        result_.conditions.push_back(Condition{from + 2, predicate_end - 1, condition, verdict.holds});
      }
      const std::size_t index = result_.conditions.size() - 1;
      // Pushed on top of the list that contains it, so `read` finishes the nested one before its
      // later siblings; this keeps source order.
      pending_.push_back(
          PendingCfgAttr{written, predicate_end + 1, close, index, applies && result_.conditions[index].holds});
      return;
    }
    // Recorded before any check of its form, so a malformed `cfg` is listed too and the check
    // below can refer to the last entry.
    result_.attributes.push_back(Attribute{written, from, to, condition, applies});
    // `is_list` must come last, since it reports an error: attributes that do not apply, or are
    // not `cfg`, must not reach it.
    if (!applies || !named || tokens_[from].text != "cfg" || !is_list(from, to, "cfg")) return;
    const CfgVerdict verdict = evaluate(from + 2, to - 1, "cfg");
    if (verdict.error) {
      result_.errors.push_back(*verdict.error);
      return;
    }
    result_.checks.push_back(CfgCheck{result_.attributes.size() - 1, verdict.holds});
  }

  const TokenStream& tokens_;
  Configuration& configuration_;
  OuterAttributes& result_;
  // Innermost `cfg_attr` last; only the top one advances.
  std::vector<PendingCfgAttr> pending_;
};

OuterAttributes read_attributes(const TokenStream& tokens, std::size_t at, Configuration& configuration,
                                MacroPlace place, bool (*starts_at)(const TokenStream&, std::size_t)) {
  OuterAttributes result;
  result.first = at;
  result.end = at;
  result.templated = place == MacroPlace::Definition;
  result.in_invocation = place == MacroPlace::Invocation;
  // `end` moves past one closing bracket at a time and stays at `at` when there is no attribute.
  // The search for `$` covers the whole run before anything is evaluated, since a `$` in the last
  // attribute also changes how the first is read.
  while (starts_at(tokens, result.end)) {
    const std::size_t close = tokens[bracket_of(tokens, result.end)].partner;
    for (std::size_t k = bracket_of(tokens, result.end) + 1; k < close && !result.templated; ++k) {
      result.templated = tokens[k].is_punct('$');
    }
    result.end = close + 1;
  }
  AttributeReader reader(tokens, configuration, result);
  for (std::size_t written = at; written < result.end; written = tokens[bracket_of(tokens, written)].partner + 1) {
    reader.read(written);
  }
  // A template's attributes take the grammar of the macro's uses.
  if (result.templated) result.errors.clear();
  return result;
}

}  // namespace

// A `cfg` under a failing `cfg_attr` never gets a check, so it cannot remove the item. Without
// attributes the item is present.
bool OuterAttributes::present() const {
  if (!errors.empty()) return false;
  for (const CfgCheck& check : checks) {
    if (!check.holds) return false;
  }
  return true;
}

bool is_outer_attribute_at(const TokenStream& tokens, std::size_t at) {
  return at + 1 < tokens.size() && tokens[at].is_punct('#') && tokens[at + 1].is_open(Delimiter::Bracket);
}

std::size_t list_element_end(const TokenStream& tokens, std::size_t from, std::size_t end) {
  std::size_t at = from;
  // Returns `from` itself for an empty element. In `all(a, b), c` the jump goes from the `(` past
  // its `)`, so the comma found is the one before `c`.
  while (at < end && !tokens[at].is_punct(',')) {
    at = tokens[at].kind == TokenKind::Open ? tokens[at].partner + 1 : at + 1;
  }
  return at;
}

OuterAttributes read_outer_attributes(const TokenStream& tokens, std::size_t at, Configuration& configuration,
                                      MacroPlace place) {
  return read_attributes(tokens, at, configuration, place, is_outer_attribute_at);
}

bool is_inner_attribute_at(const TokenStream& tokens, std::size_t at) {
  return at + 2 < tokens.size() && tokens[at].is_punct('#') && tokens[at + 1].is_punct('!') &&
         tokens[at + 2].is_open(Delimiter::Bracket);
}

OuterAttributes read_inner_attributes(const TokenStream& tokens, std::size_t at, Configuration& configuration,
                                      MacroPlace place) {
  return read_attributes(tokens, at, configuration, place, is_inner_attribute_at);
}

MacroPlace place_of(const OuterAttributes& attributes) {
  // Tested first, because a `$` inside an invocation sets `templated` alongside `in_invocation`.
  if (attributes.templated) return MacroPlace::Definition;
  return attributes.in_invocation ? MacroPlace::Invocation : MacroPlace::None;
}

std::string_view attribute_name(const TokenStream& tokens, const Attribute& attribute) {
  const std::size_t first = attribute.first;
  if (first >= attribute.end || tokens[first].kind != TokenKind::Ident) return {};
  const std::size_t next = first + 1;
  // The comparison with `end` comes first so that a token after the attribute is not taken for its
  // argument. A path such as `a::b` fails all three tests and yields an empty name.
  const bool shaped = next == attribute.end || tokens[next].is_punct('=') ||
                      (tokens[next].kind == TokenKind::Open && tokens[next].partner + 1 == attribute.end);
  return shaped ? as_view(tokens[first].text) : std::string_view();
}

bool is_list_attribute(const TokenStream& tokens, const Attribute& attribute, std::string_view name) {
  const std::size_t first = attribute.first;
  // The `)` must be the last token, which rules out `derive(Zero) x`.
  return first + 2 <= attribute.end && tokens[first].is_ident(as_text(name)) &&
         tokens[first + 1].is_open(Delimiter::Parenthesis) && tokens[first + 1].partner + 1 == attribute.end;
}

std::optional<std::string> string_attribute_value(const TokenStream& tokens, const Attribute& attribute,
                                                  std::string_view name) {
  const std::size_t first = attribute.first;
  // Exactly three tokens: the name, `=` and one literal. A literal that is no string, as in `path
  // = 7`, gets past this test and is left to `string_literal_value`.
  if (attribute.end != first + 3 || !tokens[first].is_ident(as_text(name)) || !tokens[first + 1].is_punct('=') ||
      tokens[first + 2].kind != TokenKind::Literal) {
    return std::nullopt;
  }
  return string_literal_value(as_view(tokens[first + 2].text));
}

}  // namespace zorv::viewer
