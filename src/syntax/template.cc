#include "syntax/template.h"

#include <variant>

#include "syntax/lexer.h"

namespace zorv {

namespace {

// Compared inline: the names are a few letters long, too short to be worth
// a call of `memcmp`, and their keys are compared first.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

Template::Template(std::string_view rust_text) {
  auto lexed = lex(rust_text);
  // Template texts are constants of the core; one that does not lex, or
  // that names more placeholders than an instantiation can hold, is a fault
  // of the core itself, and its instantiations come out empty.
  auto* tokens = std::get_if<TokenStream>(&lexed);
  if (tokens == nullptr) return;
  spelled_.reserve(tokens->size());
  Segment segment{0, 0, 0, 0, kNoPlaceholder};
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    const Token& token = (*tokens)[i];
    if (!token.is_punct('$') || i + 1 == tokens->size() || (*tokens)[i + 1].kind != TokenKind::Ident) {
      spelled_.push_back(token);
      ++segment.count;
      continue;
    }
    const std::string_view name = (*tokens)[++i].text;
    std::uint32_t index = 0;
    while (index < placeholders_.size() && placeholders_[index].name != name) ++index;
    if (index == kMaxPlaceholders) {
      spelled_.clear();
      segments_.clear();
      placeholders_.clear();
      return;
    }
    if (index == placeholders_.size()) placeholders_.push_back(Placeholder{name, Binding::key_of(name), 0});
    ++placeholders_[index].occurrences;
    segment.placeholder = index;
    segments_.push_back(segment);
    segment = Segment{static_cast<std::uint32_t>(spelled_.size()), 0, 0, 0, kNoPlaceholder};
  }
  segments_.push_back(segment);
  for (Segment& run : segments_) {
    const std::vector<RunDelimiter> delimiters = run_delimiters(TokenSlice(spelled_.data() + run.first, run.count));
    run.first_delimiter = static_cast<std::uint32_t>(delimiters_.size());
    run.delimiter_count = static_cast<std::uint32_t>(delimiters.size());
    delimiters_.insert(delimiters_.end(), delimiters.begin(), delimiters.end());
  }
}

Template::Resolved Template::resolve(const Binding* bindings, std::size_t count) const {
  // Only the entries of this template's placeholders are set, and read.
  Resolved resolved;
  for (std::size_t index = 0; index < placeholders_.size(); ++index) {
    const Placeholder& placeholder = placeholders_[index];
    const Binding* binding = bindings;
    while (binding != bindings + count &&
           (binding->key != placeholder.key || !same_name(binding->name, placeholder.name))) {
      ++binding;
    }
    resolved[index] = binding == bindings + count ? nullptr : binding;
  }
  return resolved;
}

void Template::write(TokenStream& out, const Resolved& resolved) const {
  for (const Segment& segment : segments_) {
    out.append_run(TokenSlice(spelled_.data() + segment.first, segment.count),
                   delimiters_.data() + segment.first_delimiter, segment.delimiter_count);
    if (segment.placeholder == kNoPlaceholder) continue;
    const Binding* binding = resolved[segment.placeholder];
    if (binding == nullptr) continue;
    if (binding->splice) {
      (*binding->splice)(out);
    } else {
      out.append(binding->tokens);
    }
  }
}

TokenStream Template::instantiate(std::initializer_list<Binding> bindings) const {
  TokenStream out;
  out.reserve(size(bindings));
  instantiate_into(out, bindings);
  return out;
}

std::size_t Template::size(const Resolved& resolved) const {
  std::size_t size = spelled_.size();
  for (std::size_t index = 0; index < placeholders_.size(); ++index) {
    if (resolved[index] != nullptr) size += placeholders_[index].occurrences * resolved[index]->size();
  }
  return size;
}

}  // namespace zorv
