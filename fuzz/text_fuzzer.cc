// Arbitrary bytes as Rust text: through the lexer, and what lexes through
// every derive of the C interface.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "check.h"
#include "record_bytes.h"
#include "syntax/lexer.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "lexer: %s\n", what);
  std::abort();
}

// Only the lexer's own view of the stream: what the derives make of it is
// checked through the C interface.
void check_lexed(const zorv::TokenStream& tokens) {
  if (!tokens.balanced()) broken("the tokens are not balanced");
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const zorv::Token& token = tokens[i];
    if (!token.span.is_call_site()) broken("a lexed token is not at the call site");
    const bool delimiter = token.kind == zorv::TokenKind::Open || token.kind == zorv::TokenKind::Close;
    if (delimiter && (token.partner >= tokens.size() || tokens[token.partner].partner != i ||
                      tokens[token.partner].kind == token.kind)) {
      broken("a delimiter's partner is not its other half");
    }
    if (!delimiter && token.text.empty()) broken("a token without text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto lexed = zorv::lex(source);
  if (const auto* error = std::get_if<zorv::LexError>(&lexed)) {
    if (error->message.empty()) broken("a lex error without a message");
    if (error->offset > size) broken("a lex error past the end of the source");
    return 0;
  }
  const zorv::TokenStream& tokens = std::get<zorv::TokenStream>(lexed);
  check_lexed(tokens);
  zorv::fuzz::check_every_derive(zorv::fuzz::records_of(tokens), static_cast<std::uint32_t>(size));
  return 0;
}
