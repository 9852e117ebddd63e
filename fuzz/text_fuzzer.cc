// Arbitrary bytes as Rust text: through the lexer, and what lexes through
// every derive of the C interface.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
  zorv::Arena arena;
  zorv::Context lexing(arena);
  const zorv::LexedSource lexed = zorv::lex(lexing, zorv::Text(reinterpret_cast<const char*>(data), size));
  if (lexing.failed()) {
    if (lexing.failure() != zorv::FailureKind::ParseError) broken("a lex that fails otherwise than by a lex error");
    if (lexed.error_offset > size) broken("a lex error past the end of the source");
    if (!lexed.tokens.empty() || !lexed.offsets.empty()) broken("a lex error with tokens");
    return 0;
  }
  if (lexed.offsets.size() != lexed.tokens.size()) broken("not one offset per token");
  for (const std::uint32_t offset : lexed.offsets) {
    if (offset >= size) broken("a token starting past the end of the source");
  }
  const zorv::TokenStream& tokens = lexed.tokens;
  check_lexed(tokens);
  zorv::fuzz::check_every_derive(zorv::fuzz::records_of(tokens), static_cast<std::uint32_t>(size));
  return 0;
}
