#include "syntax/template.h"

#include <string>

#include "syntax/message.h"

namespace zorv {

namespace {

// A placeholder's tokens: the ones it is bound to, or the ones its splice
// writes. Inline: an optimising build then keeps it inside both writers'
// loops, which a call per placeholder would slow.
inline void append_binding(TokenStream& out, const Binding& binding) {
  if (binding.splice) {
    binding.splice(out);
  } else {
    out.append(binding.tokens);
  }
}

// Compared inline: the names are a few letters long, too short to be worth
// a call of `memcmp`. Only after their keys, so the first and last letters
// are the same already.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 1; i + 1 < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The start of a template's text on one line, for a message.
std::string excerpt(std::string_view text) {
  constexpr std::size_t kLongest = 60;
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space && (out.empty() || out.back() == ' ')) continue;
    if (out.size() == kLongest) return out.append("...");
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_character(char c) { return is_name_start(c) || is_decimal_digit(c); }

// Appends the tokens of `text` to `out` with the call-site span, as the
// host's lexer makes them, and returns what is wrong with the text, or
// nothing. A template's text is the core's own and needs only identifiers,
// lifetimes, decimal integers, punctuation and groups, between ASCII
// whitespace. So that every text this takes lexes as the host lexes it, it
// refuses whatever else could stand there: a word right before a quote or
// a `#` (the prefix of a literal or a raw identifier), an integer right
// before a `.` that is no field access (a float), a comment and a shebang
// line. The tools' lexer (`lexer.h`) reads all of Rust text.
std::string lex_template_text(std::string_view text, TokenStream& out) {
  const auto at_is = [&](std::size_t at, char c) { return at < text.size() && text[at] == c; };
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    const std::string_view here = text.substr(at, 1);
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (is_word_character(c)) {
      const std::size_t start = at;
      while (at < text.size() && is_word_character(text[at])) ++at;
      const std::string_view word = text.substr(start, at - start);
      if (at_is(at, '"') || at_is(at, '\'') || at_is(at, '#')) {
        return build_message({"`", word, text.substr(at, 1),
                              "` may start a prefixed literal or a raw identifier, which templates do not take"});
      }
      if (is_name_start(c)) {
        out.push_ident(word);
        continue;
      }
      for (const char digit : word) {
        if (!is_decimal_digit(digit)) {
          return build_message({"`", word, "` is no decimal integer, the one literal templates take"});
        }
      }
      if (at_is(at, '.') && !(at + 1 < text.size() && is_name_start(text[at + 1]))) {
        return build_message({"`", word, ".` starts a float, which templates do not take"});
      }
      out.push(Token::literal(word));
      continue;
    }
    if (const Delimiter opened = delimiter_opened_by(c); opened != Delimiter::None) {
      out.open(opened);
      ++at;
      continue;
    }
    if (const Delimiter closed = delimiter_closed_by(c); closed != Delimiter::None) {
      if (out.balanced()) return build_message({"unexpected closing delimiter `", here, "`"});
      const Delimiter expected = out[out.innermost_open()].delimiter;
      if (closed != expected) {
        return build_message(
            {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `", here, "`"});
      }
      out.close();
      ++at;
      continue;
    }
    if (c == '\'') {
      // A lifetime: a joint `'` before its name, which the word after it
      // pushes; a character literal would have a closing `'`.
      std::size_t end = at + 1;
      while (end < text.size() && is_word_character(text[end])) ++end;
      if (end == at + 1 || !is_name_start(text[at + 1]) || at_is(end, '\'')) {
        return "templates take no character literals";
      }
      out.push_punct('\'', Spacing::Joint);
      ++at;
      continue;
    }
    if (c == '/' && (at_is(at + 1, '/') || at_is(at + 1, '*'))) return "templates take no comments";
    if (at == 0 && c == '#' && at_is(1, '!')) return "templates take no shebang line";
    if (!is_punctuation_character(c)) return build_message({"templates take no `", here, "`"});
    const std::size_t length = operator_length(text.substr(at));
    for (std::size_t k = 0; k < length; ++k) {
      out.push_punct(text[at + k], k + 1 < length ? Spacing::Joint : Spacing::Alone);
    }
    at += length;
  }
  if (!out.balanced()) {
    return build_message({"unclosed delimiter `", opening_text(out[out.innermost_open()].delimiter), "`"});
  }
  return {};
}

}  // namespace

TokenStream spelled_tokens(std::string_view rust_text) { return Template(rust_text).instantiate({}); }

Template::Template(std::string_view rust_text) : text_(rust_text) {
  TokenStream tokens;
  if (const std::string fault = lex_template_text(rust_text, tokens); !fault.empty()) {
    fail(build_message({"does not lex: ", fault}));
  }
  spelled_.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (!token.is_punct('$')) {
      spelled_.push_back(token);
      continue;
    }
    if (i + 1 == tokens.size() || tokens[i + 1].kind != TokenKind::Ident) fail("has a `$` that names no placeholder");
    const std::string_view name = tokens[++i].text;
    std::uint32_t index = 0;
    while (index < placeholder_count_ && placeholders_[index].name != name) ++index;
    if (index == kMaxPlaceholders) fail("names more placeholders than an instantiation holds");
    if (index == placeholder_count_) {
      placeholders_[index] = Placeholder{name, Binding::key_of(name), 0};
      ++placeholder_count_;
    }
    ++placeholders_[index].occurrences;
    end_segment(index);
  }
  end_segment(kNoPlaceholder);
}

void Template::end_segment(std::uint32_t placeholder) {
  Segment segment;
  segment.first = segments_.empty() ? 0 : segments_.back().first + segments_.back().count;
  segment.count = static_cast<std::uint32_t>(spelled_.size()) - segment.first;
  segment.first_delimiter = static_cast<std::uint32_t>(delimiters_.size());
  pair_run_delimiters(spelled_, segment.first, delimiters_);
  segment.delimiter_count = static_cast<std::uint32_t>(delimiters_.size()) - segment.first_delimiter;
  segment.placeholder = placeholder;
  segments_.push_back(segment);
}

void Template::fail(std::string_view fault) const {
  throw TemplateError(build_message({"the template `", excerpt(text_), "` ", fault}));
}

void Template::fail_unbound(std::size_t placeholder) const {
  fail(build_message({"has no binding for `$", placeholders_[placeholder].name, "`"}));
}

void Template::fail_unused(const Binding* bindings, std::size_t count, const Resolved& resolved) const {
  for (const Binding* binding = bindings; binding != bindings + count; ++binding) {
    bool used = false;
    for (std::size_t index = 0; index < placeholder_count_; ++index) used = used || resolved[index] == binding;
    if (!used) fail(build_message({"is given a binding of `$", binding->name, "`, which no placeholder of it takes"}));
  }
  fail("is given more bindings than it takes");
}

const Binding* Template::find(const Placeholder& placeholder, const Binding* bindings, std::size_t count) {
  for (const Binding* binding = bindings; binding != bindings + count; ++binding) {
    if (binding->key == placeholder.key && same_name(binding->name, placeholder.name)) return binding;
  }
  return nullptr;
}

Template::Resolved Template::resolve(const Binding* bindings, std::size_t count) const {
  Resolved resolved{};
  for (std::size_t index = 0; index < placeholder_count_; ++index) {
    resolved[index] = find(placeholders_[index], bindings, count);
    if (resolved[index] == nullptr) fail_unbound(index);
  }
  // Each placeholder took a binding of its own name, and so another one
  // than every other placeholder: as many of them use every binding.
  if (count != placeholder_count_) fail_unused(bindings, count, resolved);
  return resolved;
}

void Template::write(TokenStream& out, const Resolved& resolved) const {
  for (const Segment& segment : segments_) {
    out.append_run(TokenSlice(spelled_.data() + segment.first, segment.count),
                   delimiters_.data() + segment.first_delimiter, segment.delimiter_count);
    if (segment.placeholder != kNoPlaceholder) append_binding(out, *resolved[segment.placeholder]);
  }
}

void Template::write_spanned(TokenStream& out, const Resolved& resolved, Span span) const {
  for (const Segment& segment : segments_) {
    for (Token token : TokenSlice(spelled_.data() + segment.first, segment.count)) {
      token.span = span;
      out.push(std::move(token));
    }
    if (segment.placeholder != kNoPlaceholder) append_binding(out, *resolved[segment.placeholder]);
  }
}

TokenStream Template::instantiate(std::initializer_list<Binding> bindings) const {
  const Resolved resolved = resolve(bindings.begin(), bindings.size());
  TokenStream out;
  out.reserve(size(resolved));
  write(out, resolved);
  return out;
}

std::size_t Template::size(const Resolved& resolved) const {
  std::size_t size = spelled_.size();
  for (std::size_t index = 0; index < placeholder_count_; ++index) {
    size += placeholders_[index].occurrences * resolved[index]->size();
  }
  return size;
}

RowTemplates::RowTemplates(std::initializer_list<Binding> shared) : shared_count_(shared.size()) {
  if (shared.size() > shared_.size()) throw TemplateError("rows share more bindings than they hold");
  std::size_t at = 0;
  for (const Binding& binding : shared) shared_[at++] = binding;
}

RowTemplates::Bound& RowTemplates::bound_apart(const Template& row_template) {
  std::size_t index = 0;
  while (index < bound_count_ && bound_[index].row_template != &row_template) ++index;
  last_bound_ = index;
  if (index < bound_count_) return bound_[index];
  if (index == kMaxTemplates) row_template.fail("is one template more than rows choose among");
  Bound& bound = bound_[index];
  bound.row_template = &row_template;
  bound.shared_size = row_template.spelled_.size();
  for (std::size_t placeholder = 0; placeholder < row_template.placeholder_count_; ++placeholder) {
    const Template::Placeholder& named = row_template.placeholders_[placeholder];
    const Binding* binding = Template::find(named, shared_.data(), shared_count_);
    if (binding == nullptr) {
      bound.open[bound.open_count++].index = static_cast<std::uint8_t>(placeholder);
    } else {
      bound.resolved[placeholder] = binding;
      bound.shared_size += named.occurrences * binding->size();
      shared_used_ |= std::uint32_t{1} << (binding - shared_.data());
    }
  }
  ++bound_count_;
  return bound;
}

void RowTemplates::require_shared_used() const {
  // Rows that wrote nothing chose no template to serve.
  if (bound_count_ == 0) return;
  for (std::size_t at = 0; at < shared_count_; ++at) {
    if ((shared_used_ >> at & 1) == 0) {
      throw TemplateError(
          build_message({"rows share a binding of `$", shared_[at].name, "`, which no placeholder of their templates takes"}));
    }
  }
}

void RowWriter::operator()(const Template& row_template, std::initializer_list<Binding> row_bindings) {
  RowTemplates::Bound& bound = templates_.bound(row_template);
  const Binding* const row = row_bindings.begin();
  const std::size_t count = row_bindings.size();
  std::size_t size = bound.shared_size;
  for (std::size_t at = 0; at < bound.open_count; ++at) {
    RowTemplates::OpenPlaceholder& open = bound.open[at];
    const Template::Placeholder& placeholder = row_template.placeholders_[open.index];
    const Binding* binding = open.last_at < count ? row + open.last_at : nullptr;
    if (binding == nullptr || binding->name.data() != open.last_name ||
        binding->name.size() != placeholder.name.size()) {
      binding = Template::find(placeholder, row, count);
      if (binding == nullptr) row_template.fail_unbound(open.index);
      open.last_at = static_cast<std::uint8_t>(binding - row);
      open.last_name = binding->name.data();
    }
    bound.resolved[open.index] = binding;
    size += placeholder.occurrences * binding->size();
  }
  // As in `Template::resolve`: each open placeholder took a binding of its
  // own, so as many of them use every binding.
  if (count != bound.open_count) row_template.fail_unused(row, count, bound.resolved);
  if (out_ == nullptr) {
    size_ += size;
  } else {
    row_template.write(*out_, bound.resolved);
  }
}

}  // namespace zorv
