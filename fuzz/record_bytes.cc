/*
 * Translates between a fuzzer's flat bytes and the records that the core takes. Bit 0 of the first
 * byte picks the mode: raw mode passes kinds, details and even offsets through as they come, while
 * repaired mode bends any bytes into balanced groups and builds the matching token stream beside
 * the records. `encode_fuzz_bytes` writes the repaired layout, so lexed tokens can serve as seeds,
 * and `records_of` goes from tokens to records directly. Records get their text through
 * `push_record`, apart from the raw ones that state their own offsets.
 */
#include "record_bytes.h"

#include <algorithm>
#include <string_view>

namespace zorv::fuzz {
namespace {

constexpr std::uint8_t kRawMode = 1;
// Set in a raw record's kind byte, it means that two words with an offset and a length follow in
// place of counted text.
constexpr std::uint8_t kLyingOffsets = 0x80;
constexpr std::string_view kPunctuation = "!#$%&'*+,-./:;<=>?@^|~";
constexpr std::uint8_t kKinds = 5;

// Reads past the end give zeros or shorter text and never fail, so the decoders accept input cut
// off at any byte.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool at_end() const { return at_ == size_; }
  std::uint8_t byte() { return at_end() ? 0 : data_[at_++]; }
  // The lowest byte comes first: 01 02 00 00 reads as 513.
  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= std::uint32_t{byte()} << shift;
    return value;
  }
  std::string_view bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The offset is taken before the text is appended, so texts lie end to end: pushing `ab` and then
// `c` gives offsets 0 and 2.
void push_record(FuzzRecords& out, std::uint8_t kind, std::uint8_t detail, std::string_view text) {
  zorv_token record{};
  record.kind = kind;
  record.detail = detail;
  record.text_offset = static_cast<std::uint32_t>(out.text.size());
  record.text_length = static_cast<std::uint32_t>(text.size());
  out.text += text;
  out.records.push_back(record);
}

// Each pass consumes at least the kind byte, so the loop ends. `well_formed` is not set here, as
// nothing checks that these records form a stream.
void decode_raw(ByteReader& reader, FuzzRecords& out) {
  while (!reader.at_end()) {
    const std::uint8_t kind = reader.byte();
    const std::uint8_t detail = reader.byte();
    if (kind & kLyingOffsets) {
      zorv_token record{};
      // Clears the flag, so that 0x83 gives kind 3 with made-up offsets.
      record.kind = kind & ~kLyingOffsets;
      record.detail = detail;
      record.text_offset = reader.word();
      record.text_length = reader.word();
      out.records.push_back(record);
      continue;
    }
    push_record(out, kind, detail, reader.bytes(reader.byte()));
  }
}

// Each case adds one record and one token together, or neither, so a token's index in the stream
// is also its record's index.
void decode_repaired(ByteReader& reader, FuzzRecords& out) {
  std::vector<Delimiter> open;
  auto push = [&out](Token token) {
    // The size before the push is the index this token is about to get.
    token.span = Span::of_input(static_cast<std::uint32_t>(out.stream.size()));
    out.stream.push(token);
  };
  while (!reader.at_end()) {
    const std::uint8_t kind = reader.byte() % kKinds;
    const std::uint8_t detail = reader.byte();
    std::string_view text = reader.bytes(reader.byte());
    switch (kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL: {
        // Replaces an empty text, so that an identifier or literal has at least one character.
        if (text.empty()) text = kind == ZORV_IDENT ? "_" : "0";
        push_record(out, kind, 0, text);
        // Taken from `text` and not from `out.text`, whose buffer can move as later records are
        // appended.
        const Text token_text(text.data(), text.size());
        push(kind == ZORV_IDENT ? Token::ident(token_text) : Token::literal(token_text));
        break;
      }
      case ZORV_PUNCT: {
        const char first = text.empty() ? '\0' : text[0];
        // A listed character stays as it is, so seeds keep their punctuation; any other is mapped
        // into the 22 listed. An `a` is 97, and 97 % 22 = 9 picks `-`; an empty text counts as 0
        // and picks `!`.
        const std::size_t at = kPunctuation.find(first);
        const std::string_view punct =
            kPunctuation.substr(at == std::string_view::npos ? std::uint8_t(first) % kPunctuation.size() : at, 1);
        const Spacing spacing = (detail & 1) ? Spacing::Joint : Spacing::Alone;
        push_record(out, ZORV_PUNCT, spacing == Spacing::Joint ? ZORV_JOINT : ZORV_ALONE, punct);
        push(Token::punct(punct[0], spacing));
        break;
      }
      case ZORV_OPEN: {
        const auto delimiter = static_cast<Delimiter>(detail % 4);
        open.push_back(delimiter);
        push_record(out, ZORV_OPEN, static_cast<std::uint8_t>(delimiter), {});
        Token token;
        token.kind = TokenKind::Open;
        token.delimiter = delimiter;
        push(token);
        break;
      }
      default: {
        // A close with no open group is dropped, though its bytes are consumed.
        if (open.empty()) break;
        Token token;
        token.kind = TokenKind::Close;
        // The delimiter comes from the innermost open group and not from `detail`, so groups
        // cannot be mismatched.
        token.delimiter = open.back();
        open.pop_back();
        push_record(out, ZORV_CLOSE, static_cast<std::uint8_t>(token.delimiter), {});
        push(token);
        break;
      }
    }
  }
  // Closes what the input left open, innermost first.
  while (!open.empty()) {
    Token token;
    token.kind = TokenKind::Close;
    token.delimiter = open.back();
    open.pop_back();
    push_record(out, ZORV_CLOSE, static_cast<std::uint8_t>(token.delimiter), {});
    push(token);
  }
  out.well_formed = true;
}

std::uint8_t record_kind(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident: return ZORV_IDENT;
    case TokenKind::Punct: return ZORV_PUNCT;
    case TokenKind::Literal: return ZORV_LITERAL;
    case TokenKind::Open: return ZORV_OPEN;
    case TokenKind::Close: break;
  }
  return ZORV_CLOSE;
}

std::uint8_t record_detail(const Token& token) {
  if (token.kind == TokenKind::Punct) return token.spacing == Spacing::Joint ? ZORV_JOINT : ZORV_ALONE;
  if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
    return static_cast<std::uint8_t>(token.delimiter);
  }
  return 0;
}

}  // namespace

FuzzRecords decode_fuzz_bytes(const std::uint8_t* data, std::size_t size) {
  FuzzRecords out;
  ByteReader reader(data, size);
  // Empty input reads as 0 here, which selects repaired mode and yields an empty, well-formed
  // stream.
  if (reader.byte() & kRawMode) {
    decode_raw(reader, out);
  } else {
    decode_repaired(reader, out);
  }
  return out;
}

std::string encode_fuzz_bytes(TokenSlice tokens) {
  // Bit 0 of this byte is clear, so the decoder takes the rest in repaired mode.
  std::string bytes(1, '\0');
  for (const Token& token : tokens) {
    // The length has to fit in one byte, so a text of 300 bytes keeps its first 255. Delimiters
    // are written with no text.
    const std::string_view text = token.kind == TokenKind::Open || token.kind == TokenKind::Close
                                      ? std::string_view()
                                      : std::string_view(token.text.data(), token.text.size()).substr(0, 255);
    bytes += static_cast<char>(record_kind(token.kind));
    bytes += static_cast<char>(record_detail(token));
    bytes += static_cast<char>(text.size());
    bytes += text;
  }
  return bytes;
}

FuzzRecords records_of(TokenSlice tokens) {
  FuzzRecords out;
  out.stream.append(tokens);
  // Sets the spans on the copy in `out`, so they match the indexes of the records pushed below and
  // the caller's tokens stay as they were.
  mark_as_input(out.stream);
  for (const Token& token : tokens) {
    const bool delimiter = token.kind == TokenKind::Open || token.kind == TokenKind::Close;
    push_record(out, record_kind(token.kind), record_detail(token),
                delimiter ? std::string_view() : std::string_view(token.text.data(), token.text.size()));
  }
  out.well_formed = true;
  return out;
}

}  // namespace zorv::fuzz
