// Instantiating decodes the records of the text into tokens, each from a
// ready token of its record's code, puts the bound tokens in place of the
// placeholders and pairs the delimiters as they land. The tokens of the
// text view it, as it is static; the tokens of a binding are copied with
// their spans.
//
// Which placeholders lack a binding, and which bindings no placeholder
// took, is told at the end of an instantiation.
#include "syntax/template.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "syntax/message.h"

namespace zorv {
namespace {

// The token each record's code spells, but for its span, text and partner.
constexpr Token kRecordTokens[] = {
    Token{TokenKind::Ident, Spacing::Alone, Delimiter::None, Span::call_site(), 0, Text()},
    Token{TokenKind::Literal, Spacing::Alone, Delimiter::None, Span::call_site(), 0, Text()},
    Token{TokenKind::Punct, Spacing::Alone, Delimiter::None, Span::call_site(), 0, Text()},
    Token{TokenKind::Punct, Spacing::Joint, Delimiter::None, Span::call_site(), 0, Text()},
    Token::delimiter_token(TokenKind::Open, Delimiter::Parenthesis),
    Token::delimiter_token(TokenKind::Open, Delimiter::Brace),
    Token::delimiter_token(TokenKind::Open, Delimiter::Bracket),
    Token::delimiter_token(TokenKind::Open, Delimiter::None),
    Token::delimiter_token(TokenKind::Close, Delimiter::Parenthesis),
    Token::delimiter_token(TokenKind::Close, Delimiter::Brace),
    Token::delimiter_token(TokenKind::Close, Delimiter::Bracket),
    Token::delimiter_token(TokenKind::Close, Delimiter::None),
};
static_assert(sizeof(kRecordTokens) / sizeof(kRecordTokens[0]) == kRecordPlaceholder, "a token for every code");

// The start of a template's text on one line, for a message.
Text excerpt(Arena& arena, Text text) {
  constexpr std::size_t kLongest = 60;
  TextBuilder out(arena);
  for (const char c : text) {
    const bool blank = is_blank(c);
    if (blank && (out.size() == 0 || out.text().back() == ' ')) continue;
    if (out.size() == kLongest) {
      out.append("...");
      return out.text();
    }
    out.append(blank ? ' ' : c);
  }
  const Text excerpt = out.text();
  return excerpt.ends_with(" ") ? excerpt.substr(0, excerpt.size() - 1) : excerpt;
}

// Records the fault of the template `text` that `parts` tell, with the
// template's name before them.
template <std::size_t N>
void template_fault(Context& context, Text text, const Text (&parts)[N]) {
  Text message[N + 3] = {"the template `", excerpt(context.arena(), text), "` "};
  for (std::size_t i = 0; i < N; ++i) message[i + 3] = parts[i];
  context.fault(build_message(context.arena(), message));
}

}  // namespace

// One instantiation of a template: its tokens copied into `out`, the
// placeholders replaced by the tokens bound to them and the delimiters
// paired again where they land.
class Instantiation {
 public:
  Instantiation(Context& context, const Template& lexed, TokenStream& out, const Binding* bindings, std::size_t count,
                Span span)
      : context_(context),
        lexed_(lexed),
        out_(out),
        bindings_(bindings),
        bindings_end_(bindings + count),
        span_(span) {}

  void run();

 private:
  template <std::size_t N>
  void fault(const Text (&parts)[N]) {
    template_fault(context_, lexed_.text_, parts);
  }
  // What no placeholder or binding told.
  void check_bindings();

  Context& context_;
  const Template& lexed_;
  TokenStream& out_;
  const Binding* const bindings_;
  const Binding* const bindings_end_;
  const Span span_;
  std::uint32_t taken_ = 0;  // a bit for each binding that a placeholder took
  std::size_t taken_count_ = 0;
  Text unbound_;  // the name of the first placeholder without a binding
};

void Instantiation::run() {
  const char* const text = lexed_.text_.data();
  const auto* record = reinterpret_cast<const unsigned char*>(lexed_.records_);
  const std::size_t records = lexed_.token_count_ + lexed_.slot_count_;
  const unsigned char* const end = record + records * kTemplateRecordSize;
  // Room for the tokens of the text and one a placeholder; a binding of
  // several tokens, or of a writer, goes through `out_` itself.
  Token* to = out_.room(records);
  if (to == nullptr) return;
  Token* first = to - out_.size();
  std::uint32_t open[Template::kMostDepth];
  std::size_t depth = 0;
  for (; record != end; record += kTemplateRecordSize) {
    const unsigned code = record[0];
    if (code < kRecordOpen) {
      *to = kRecordTokens[code];
      to->span = span_;
      to->text = Text(text + (record[1] | record[2] << 8), record[3]);
      ++to;
      continue;
    }
    if (code < kRecordPlaceholder) {
      *to = kRecordTokens[code];
      to->span = span_;
      const auto index = static_cast<std::uint32_t>(to - first);
      if (code < kRecordClose) {
        to->partner = index;
        open[depth++] = index;
      } else {
        const std::uint32_t opener = open[--depth];
        to->partner = opener;
        first[opener].partner = index;
      }
      ++to;
      continue;
    }
    const Text name(text + (record[1] | record[2] << 8), record[3]);
    const Binding* binding = bindings_;
    for (; binding != bindings_end_; ++binding) {
      const Text& bound = binding->name;
      if (bound.size() == name.size() && bound.data()[0] == name.data()[0] &&
          std::memcmp(bound.data(), name.data(), name.size()) == 0) {
        break;
      }
    }
    if (binding == bindings_end_) {
      if (unbound_.empty()) unbound_ = name;
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << (binding - bindings_);
    if ((taken_ & bit) == 0) {
      taken_ |= bit;
      ++taken_count_;
    }
    const TokenSlice& tokens = binding->tokens;
    if (tokens.size() == 1 && !tokens.begin()->is_delimiter()) {
      *to++ = *tokens.begin();
      continue;
    }
    out_.appended(to);
    if (binding->writer != nullptr) {
      binding->writer->write(context_, out_, *binding->writer);
      if (context_.failed()) return;
    } else if (!out_.append(tokens)) {
      return;
    }
    to = out_.room(static_cast<std::size_t>(end - record) / kTemplateRecordSize);
    if (to == nullptr) return;
    first = to - out_.size();
  }
  out_.appended(to);
  check_bindings();
}

void Instantiation::check_bindings() {
  const std::size_t count = static_cast<std::size_t>(bindings_end_ - bindings_);
  if (taken_count_ == count && unbound_.empty()) return;
  if (!unbound_.empty()) fault({"has no binding for `$", unbound_, "`"});
  // Of bindings with one name, the first serves the placeholders.
  for (std::size_t i = 0; i < count && !context_.failed(); ++i) {
    if ((taken_ >> i & 1) == 0) {
      fault({"is given a binding of `$", bindings_[i].name, "`, which no placeholder of it takes"});
    }
  }
}

void Template::write(Context& context, TokenStream& out, const Binding* bindings, std::size_t count, Span span) const {
  if (context.failed()) return;
  Instantiation(context, *this, out, bindings, count, span).run();
}

}  // namespace zorv
