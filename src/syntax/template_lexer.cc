/*
 * Turns a template's Rust text into tokens and placeholder slots, then into the four-byte records
 * that an instantiation decodes. `lex_template` counts as it walks, and fills `tokens` and
 * `delimiters` only where `tokens` is given, and `slots` only where that is, so a call with null
 * arrays tells the sizes that a filling call needs. The first fault ends the walk and comes back
 * in the result. `encode_template` then merges the filled arrays into text order. Words and puncts
 * are views of the text, and the records' offsets are measured from them, so the text must outlive
 * both steps.
 */
#include "syntax/template_lexer.h"

#include <cstddef>
#include <cstdint>

namespace zorv {

// One pass over the characters, with a class each from a table.
TemplateLexing lex_template(Text rust_text, Token* tokens, TemplateSlot* slots, std::uint32_t* delimiters) {
  const char* const classes = template_lexer::kClasses;
  const char* const text = rust_text.data();
  const std::size_t size = rust_text.size();
  TemplateLexing lexed;
  std::uint32_t open[Template::kMostDepth] = {};  // the `Open` tokens of the groups open, the first `depth`
  char closing[Template::kMostDepth] = {};        // and the characters that close them
  std::size_t depth = 0;
  Text names[Template::kMaxBindings] = {};  // the placeholders' names, each once, the first `name_count`
  std::size_t name_count = 0;
  std::size_t at = 0;
  const auto fail = [&lexed, size](TemplateFault fault, std::size_t where) {
    lexed.fault = fault;
    lexed.fault_at = where;
    return size;
  };
  while (at < size) {
    const char c = text[at];
    const char kind = classes[static_cast<unsigned char>(c)];
    if (kind == ' ') {
      ++at;
      continue;
    }
    if (kind == 'a' || kind == '0' || kind == '$') {
      // A word: an identifier, an integer, or `$`, blanks maybe, and a
      // placeholder's name, which stands before the next token.
      std::size_t start = at;
      // `at` stays on the `$` while `start` moves to the name, so a nameless `$` is reported where
      // it stands, and the slot's name leaves out the `$` and the blanks.
      if (kind == '$') {
        ++start;
        while (start < size && classes[static_cast<unsigned char>(text[start])] == ' ') ++start;
        if (start == size || classes[static_cast<unsigned char>(text[start])] != 'a') {
          at = fail(TemplateFault::NamelessDollar, at);
          break;
        }
      }
      std::size_t end = start + 1;
      while (end < size && (classes[static_cast<unsigned char>(text[end])] == 'a' ||
                            classes[static_cast<unsigned char>(text[end])] == '0')) {
        ++end;
      }
      // A quote or `#` directly after a word would make it a prefix, as in `b"x"` or `r#type`, so
      // the word is refused; with a blank between, as in `a #`, it passes.
      const char after = end < size ? text[end] : ' ';
      if (after == '"' || after == '\'' || after == '#') {
        at = fail(TemplateFault::Prefixed, start);
        break;
      }
      const Text word(text + start, end - start);
      if (kind == '$') {
        bool known = false;
        for (std::size_t i = 0; i < name_count && !known; ++i) known = names[i] == word;
        // The limit counts distinct names: a name used again passes even when `names` is full, and
        // each use still gets a slot of its own.
        if (!known && name_count == Template::kMaxBindings) {
          at = fail(TemplateFault::TooManyNames, at);
          break;
        }
        if (!known) names[name_count++] = word;
        // `at` is the index of the token that follows, so placeholders side by side share one, and
        // a placeholder at the end of the text has the token count.
        if (slots != nullptr) slots[lexed.slots] = TemplateSlot{static_cast<std::uint32_t>(lexed.tokens), word};
        ++lexed.slots;
      } else {
        if (kind == '0') {
          // The whole word must be digits: `12` passes, while in `0x1f` the scan stops at the `x`
          // and the word is refused.
          std::size_t digit = start;
          while (digit < end && classes[static_cast<unsigned char>(text[digit])] == '0') ++digit;
          if (digit != end) {
            at = fail(TemplateFault::NoDecimalInteger, at);
            break;
          }
          // A `.` after an integer starts a float, but before a field's
          // name or a second `.`, which make a field access and a range.
          const char next = end + 1 < size ? text[end + 1] : ' ';
          // With `1.5` the character after the dot is `5`, a float; `1..2` and `0.name` pass. A
          // dot that ends the text reads a blank here and is refused too.
          if (after == '.' && classes[static_cast<unsigned char>(next)] != 'a' && next != '.') {
            at = fail(TemplateFault::Float, at);
            break;
          }
        }
        if (tokens != nullptr) {
          tokens[lexed.tokens].kind = kind == '0' ? TokenKind::Literal : TokenKind::Ident;
          tokens[lexed.tokens].text = word;
        }
        ++lexed.tokens;
      }
      at = end;
    } else if (kind == '+' || kind == '\'') {
      // A lifetime: a joint `'` before its name, which the word after it
      // spells; a character literal would have a closing `'`.
      // Puncts: operators, each as single-character puncts of which all but
      // the last are joint, unless two start a comment or a shebang line.
      const char next = at + 1 < size ? text[at + 1] : ' ';
      std::size_t length = 1;
      if (kind == '\'') {
        std::size_t end = at + 1;
        while (end < size && (classes[static_cast<unsigned char>(text[end])] == 'a' ||
                              classes[static_cast<unsigned char>(text[end])] == '0')) {
          ++end;
        }
        // In `'a'` the scan stops on a second quote, a character literal; in `'a,` it stops on the
        // comma, so only the quote is taken here and `a` is lexed as the next word.
        if (classes[static_cast<unsigned char>(next)] != 'a' || (end < size && text[end] == '\'')) {
          at = fail(TemplateFault::CharacterLiteral, at);
          break;
        }
      } else if (classes[static_cast<unsigned char>(next)] == '+') {
        if (c == '/' && (next == '/' || next == '*')) {
          at = fail(TemplateFault::Comment, at);
          break;
        }
        // Only the very start of the text is refused, so `#!` further on is lexed as puncts.
        if (at == 0 && c == '#' && next == '!') {
          at = fail(TemplateFault::ShebangLine, at);
          break;
        }
        length = operator_length(Text(text + at, size - at));
      }
      if (tokens != nullptr) {
        for (std::size_t k = 0; k < length; ++k) {
          Token& token = tokens[lexed.tokens + k];
          token.kind = TokenKind::Punct;
          // For an operator of length 2 such as `->`, the `-` is joint and the `>` alone. The
          // quote of a lifetime is joint although its length is 1.
          token.spacing = k + 1 < length || kind == '\'' ? Spacing::Joint : Spacing::Alone;
          token.text = Text(text + at + k, 1);
        }
      }
      lexed.tokens += length;
      at += length;
    } else if (kind == '(' || kind == '[' || kind == '{') {
      // `Instantiation::run` pushes onto an array of the same size without a check of its own, so
      // it relies on this limit: 16 nested groups pass, a 17th is refused.
      if (depth == Template::kMostDepth) {
        at = fail(TemplateFault::TooDeep, at);
        break;
      }
      const auto index = static_cast<std::uint32_t>(lexed.tokens);
      const Delimiter opened = delimiter_opened_by(c);
      if (tokens != nullptr) {
        tokens[index].kind = TokenKind::Open;
        tokens[index].delimiter = opened;
        // The group is its own partner until its close is found, which then sets both sides.
        tokens[index].partner = index;
        delimiters[lexed.delimiters] = index;
      }
      // Kept in a counting call too, as the check of a mismatched close reads it and not the
      // tokens.
      closing[depth] = closing_character(opened);
      open[depth++] = index;
      ++lexed.tokens;
      ++lexed.delimiters;
      ++at;
    } else if (kind == ')' || kind == ']' || kind == '}') {
      if (depth == 0) {
        at = fail(TemplateFault::UnexpectedClose, at);
        break;
      }
      if (closing[depth - 1] != c) {
        at = fail(TemplateFault::MismatchedClose, at);
        break;
      }
      const auto index = static_cast<std::uint32_t>(lexed.tokens);
      const std::uint32_t opener = open[--depth];
      if (tokens != nullptr) {
        tokens[index].kind = TokenKind::Close;
        tokens[index].delimiter = tokens[opener].delimiter;
        tokens[index].partner = opener;
        tokens[opener].partner = index;
        delimiters[lexed.delimiters] = index;
      }
      ++lexed.tokens;
      ++lexed.delimiters;
      ++at;
    } else {
      at = fail(TemplateFault::Character, at);
      break;
    }
  }
  // A walk ended by an earlier fault may leave groups open, so that fault is kept and not replaced
  // by this one.
  if (lexed.fault == TemplateFault::None && depth != 0) fail(TemplateFault::Unclosed, size);
  return lexed;
}

namespace {

void put_record(unsigned char* record, std::uint8_t code, Text rust_text, Text text) {
  // `text` must lie within `rust_text` for this difference to hold. The record has room for
  // offsets up to 65535 and lengths up to 255. Offset 300 is stored as 44 and 1, which `run` reads
  // back as 44 + 256.
  const auto offset = static_cast<std::size_t>(text.data() - rust_text.data());
  record[0] = code;
  record[1] = static_cast<unsigned char>(offset & 0xff);
  record[2] = static_cast<unsigned char>(offset >> 8);
  record[3] = static_cast<unsigned char>(text.size());
}

std::uint8_t record_code(const Token& token) {
  switch (token.kind) {
    case TokenKind::Ident: return kRecordIdent;
    case TokenKind::Literal: return kRecordLiteral;
    case TokenKind::Punct: return token.spacing == Spacing::Joint ? kRecordJointPunct : kRecordAlonePunct;
    // The delimiter's value must be below 4, so that opens take the codes 4 to 7 and closes 8 to
    // 11; `kRecordTokens` has to list its delimiters in the same order.
    case TokenKind::Open: return static_cast<std::uint8_t>(kRecordOpen + static_cast<std::uint8_t>(token.delimiter));
    case TokenKind::Close: return static_cast<std::uint8_t>(kRecordClose + static_cast<std::uint8_t>(token.delimiter));
  }
  return kRecordIdent;
}

}  // namespace

void encode_template(Text rust_text, const TemplateLexing& lexing, const Token* tokens, const TemplateSlot* slots,
                     unsigned char* records) {
  std::size_t slot = 0;
  // Runs one past the last token, for the placeholders that end the text. `$A x $B` has one token
  // and slots at 0 and 1: index 0 writes `A` and `x`, index 1 writes `B` and stops. `records`
  // needs room for tokens and slots together, here 12 bytes.
  for (std::size_t index = 0; index <= lexing.tokens; ++index) {
    for (; slot < lexing.slots && slots[slot].at == index; ++slot) {
      put_record(records, kRecordPlaceholder, rust_text, slots[slot].name);
      records += kTemplateRecordSize;
    }
    if (index == lexing.tokens) break;
    const Token& token = tokens[index];
    // A delimiter's code tells all of it, so it gets an empty text at the start of `rust_text`,
    // which makes its offset and length 0.
    put_record(records, record_code(token), rust_text, token.is_delimiter() ? Text(rust_text.data(), 0) : token.text);
    records += kTemplateRecordSize;
  }
}

}  // namespace zorv
