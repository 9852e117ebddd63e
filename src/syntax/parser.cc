#include "syntax/parser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "syntax/message.h"

// Inlined always: the lookups of words, the tests of codes and the
// cursor's accessors run for every token, in unoptimised builds too.
#if defined(_MSC_VER) && !defined(__clang__)
#define ZORV_PARSER_INLINE __forceinline
#else
#define ZORV_PARSER_INLINE inline __attribute__((always_inline))
#endif

namespace zorv {
namespace {

// The parser reads every token through one byte, its code, which one pass
// over the input writes: a punct's code is its character, a visible
// delimiter's its character, and each word that the parser looks for (a
// keyword, `union`, ...) has a code of its own, so that each test of a token
// is one comparison of bytes. The other codes lie below the printable
// characters, and the words' above them.
using Code = std::uint8_t;
constexpr Code kEndCode = 0;  // what a cursor at the end of its level peeks
constexpr Code kIdentifierCode = 1;  // an identifier that is none of `kParserWords`
constexpr Code kLiteralCode = 2;
constexpr Code kInvisibleOpenCode = 3;
constexpr Code kInvisibleCloseCode = 4;
constexpr Code kOtherPunctCode = 5;  // a punct whose text is not one punct character
constexpr Code kFirstWordCode = 0x80;  // `kParserWords[i]` is `kFirstWordCode + i`

// What the parser knows of a word, and of the code of any token.
enum CodeClass : std::uint8_t {
  kIdentifierClass = 1,
  // A word that can never be the name of a type, a field or a variant.
  kReservedClass = 2,
  // A keyword after which an operand begins, so that a `<` after it opens a
  // qualified path (`&mut <T>::K`, `match <T>::K { ... }`) and a `|` a
  // closure (`move |x| x`).
  kOperandKeywordClass = 4,
  // A word a type may begin with that leaves a type to follow: `*const T`,
  // `&mut T`, `dyn Tr`, `impl Tr`, `unsafe extern "C" fn()`.
  kTypePrefixClass = 8,
};

struct ParserWord {
  const char* text;
  std::uint8_t size;
  std::uint8_t classes;

  template <std::size_t N>
  constexpr ParserWord(const char (&word)[N], std::uint8_t word_classes)  // NOLINT: rows of a table
      : text(word), size(N - 1), classes(word_classes | kIdentifierClass) {}
};

constexpr std::uint8_t kReserved = kReservedClass;
constexpr std::uint8_t kOperand = kReservedClass | kOperandKeywordClass;

// Every word the parser reads. The reserved words are those of every
// edition; the words reserved only by later editions (`async`, `dyn`,
// `gen`, ...) are not, as an older crate may use them as names, before
// which `<` compares.
constexpr ParserWord kParserWords[] = {
    // The words that the productions ask for by name, in the order of
    // their codes below.
    {"_", kReserved},
    {"as", kReserved},
    {"async", 0},
    {"break", kOperand},
    {"const", kOperand | kTypePrefixClass},
    {"crate", kReserved},
    {"enum", kReserved},
    {"fn", kReserved},
    {"for", kReserved},
    {"in", kOperand},
    {"let", kReserved},
    {"move", kOperand},
    {"mut", kOperand | kTypePrefixClass},
    {"pub", kReserved},
    {"raw", 0},
    {"self", kReserved},
    {"struct", kReserved},
    {"super", kReserved},
    {"union", 0},
    {"where", kReserved},
    // The others.
    {"continue", kReserved},
    {"else", kOperand},
    {"extern", kReserved | kTypePrefixClass},
    {"false", kReserved},
    {"if", kOperand},
    {"impl", kReserved | kTypePrefixClass},
    {"loop", kReserved},
    {"match", kOperand},
    {"mod", kReserved},
    {"ref", kOperand},
    {"return", kOperand},
    {"Self", kReserved},
    {"static", kOperand},
    {"trait", kReserved},
    {"true", kReserved},
    {"type", kReserved},
    {"unsafe", kReserved | kTypePrefixClass},
    {"use", kReserved},
    {"while", kOperand},
    {"abstract", kReserved},
    {"become", kOperand},
    {"box", kOperand},
    {"do", kReserved},
    {"final", kReserved},
    {"macro", kReserved},
    {"override", kReserved},
    {"priv", kReserved},
    {"typeof", kReserved},
    {"unsized", kReserved},
    {"virtual", kReserved},
    {"yield", kOperand},
    {"dyn", kTypePrefixClass},
};
constexpr std::size_t kParserWordCount = sizeof(kParserWords) / sizeof(kParserWords[0]);
static_assert(kFirstWordCode + kParserWordCount <= 256, "every word has a code");

enum : Code {
  kUnderscoreCode = kFirstWordCode,
  kAsCode,
  kAsyncCode,
  kBreakCode,
  kConstCode,
  kCrateCode,
  kEnumCode,
  kFnCode,
  kForCode,
  kInCode,
  kLetCode,
  kMoveCode,
  kMutCode,
  kPubCode,
  kRawCode,
  kSelfCode,
  kStructCode,
  kSuperCode,
  kUnionCode,
  kWhereCode,
};

constexpr bool same_word(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Whether the codes above are those of their words.
constexpr bool codes_name_their_words() {
  constexpr const char* kNames[] = {"_",   "as",  "async", "break", "const", "crate",  "enum",
                                    "fn",  "for", "in",    "let",   "move",  "mut",    "pub",
                                    "raw", "self", "struct", "super", "union", "where"};
  for (std::size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) {
    if (!same_word(kParserWords[i].text, kNames[i])) return false;
  }
  return kWhereCode - kFirstWordCode + 1 == sizeof(kNames) / sizeof(kNames[0]);
}
static_assert(codes_name_their_words(), "the named codes follow the first rows of kParserWords");

// The tables the first pass and the productions look things up in: the
// code of each character as a punct, the words by their first character,
// and the classes of each code.
struct CodeTables {
  Code punct[128];           // `kOtherPunctCode` for a character that is no punct
  std::uint8_t first[128];   // the first of the words that begin with a character, or `kNoWord`
  std::uint8_t next[kParserWordCount];  // the next word with the same first character, or `kNoWord`
  std::uint8_t classes[256];
};
constexpr std::uint8_t kNoWord = 0xFF;

constexpr CodeTables make_code_tables() {
  CodeTables tables{};
  for (std::size_t c = 0; c < 128; ++c) {
    tables.punct[c] = kOtherPunctCode;
    tables.first[c] = kNoWord;
  }
  for (const char* c = kPunctCharacters; *c != '\0'; ++c) {
    tables.punct[static_cast<unsigned char>(*c)] = static_cast<Code>(*c);
  }
  for (std::size_t i = kParserWordCount; i-- > 0;) {
    const auto first = static_cast<unsigned char>(kParserWords[i].text[0]);
    tables.next[i] = tables.first[first];
    tables.first[first] = static_cast<std::uint8_t>(i);
    tables.classes[kFirstWordCode + i] = kParserWords[i].classes;
  }
  tables.classes[kIdentifierCode] = kIdentifierClass;
  return tables;
}
constexpr CodeTables kCodeTables = make_code_tables();

constexpr std::size_t kLongestWord = 8;

// The code of an identifier with this text.
ZORV_PARSER_INLINE Code identifier_code(const char* text, std::size_t size) {
  if (size == 0 || size > kLongestWord) return kIdentifierCode;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first >= 128) return kIdentifierCode;
  for (std::uint8_t i = kCodeTables.first[first]; i != kNoWord; i = kCodeTables.next[i]) {
    if (kParserWords[i].size == size && std::memcmp(kParserWords[i].text, text, size) == 0) {
      return static_cast<Code>(kFirstWordCode + i);
    }
  }
  return kIdentifierCode;
}

bool is_reserved_word(Text word) {
  return (kCodeTables.classes[identifier_code(word.data(), word.size())] & kReservedClass) != 0;
}

// Writes the code of every token of `input` to `codes`, and `kEndCode`
// after them; returns how many groups open in the input.
std::uint32_t write_codes(TokenSlice input, Code* codes) {
  const Token* const tokens = input.begin();
  const auto size = static_cast<std::uint32_t>(input.size());
  std::uint32_t opens = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    const Token& token = tokens[i];
    switch (token.kind) {
      case TokenKind::Ident:
        codes[i] = identifier_code(token.text.data(), token.text.size());
        break;
      case TokenKind::Punct:
        codes[i] = kOtherPunctCode;
        if (token.text.size() == 1) {
          const auto c = static_cast<unsigned char>(token.text.data()[0]);
          if (c < 128) codes[i] = kCodeTables.punct[c];
        }
        break;
      case TokenKind::Literal:
        codes[i] = kLiteralCode;
        break;
      case TokenKind::Open:
        ++opens;
        codes[i] = token.delimiter == Delimiter::None
                       ? kInvisibleOpenCode
                       : static_cast<Code>(kDelimiterCharacters[static_cast<std::size_t>(token.delimiter)][0]);
        break;
      case TokenKind::Close:
        codes[i] = token.delimiter == Delimiter::None
                       ? kInvisibleCloseCode
                       : static_cast<Code>(kDelimiterCharacters[static_cast<std::size_t>(token.delimiter)][1]);
        break;
    }
  }
  codes[size] = kEndCode;
  return opens;
}

bool is_lifetime_at(TokenSlice input, std::size_t index) {
  return input[index].is_punct('\'') && input[index].spacing == Spacing::Joint &&
         index + 1 < input.size() && input[index + 1].kind == TokenKind::Ident;
}

bool is_path_separator_at(TokenSlice input, std::size_t index) {
  return input[index].is_punct(':') && input[index].spacing == Spacing::Joint &&
         index + 1 < input.size() && input[index + 1].is_punct(':');
}

// How messages name the token at `index`, in Rust's syntax.
Text describe(Arena& arena, TokenSlice input, std::size_t index) {
  const Token& token = input[index];
  Text prefix;
  Text text = token.text;
  switch (token.kind) {
    case TokenKind::Ident:
      if (!is_reserved_word(token.text)) prefix = "identifier ";
      break;
    case TokenKind::Literal:
      prefix = "the literal ";
      break;
    case TokenKind::Punct:
      if (is_lifetime_at(input, index)) return build_message(arena, {"lifetime `'", input[index + 1].text, "`"});
      if (is_path_separator_at(input, index)) text = "::";
      break;
    case TokenKind::Open:
    case TokenKind::Close:
      if (token.delimiter == Delimiter::None) return "an invisible delimiter";
      text = delimiter_text(token);
      break;
  }
  return build_message(arena, {prefix, "`", text, "`"});
}

// The index of the first delimiter whose partner index does not describe a
// properly nested group, or the size of the input when there is none; the
// input opens `opens` groups. The parser skips groups through their
// partners, so it only runs on streams where this finds nothing. When the
// arena runs out of memory it finds nothing either, and the arena says so.
std::uint32_t find_unbalanced_delimiter(Arena& arena, TokenSlice input, std::uint32_t opens) {
  const Token* const tokens = input.begin();
  const auto size = static_cast<std::uint32_t>(input.size());
  std::uint32_t* const open_groups = opens == 0 ? nullptr : arena.allocate_array<std::uint32_t>(opens);
  if (opens > 0 && open_groups == nullptr) return size;
  std::uint32_t depth = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    const Token& token = tokens[i];
    if (token.kind == TokenKind::Open) {
      open_groups[depth++] = i;
    } else if (token.kind == TokenKind::Close) {
      if (depth == 0) return i;
      const std::uint32_t opener = open_groups[depth - 1];
      if (token.partner != opener || tokens[opener].partner != i || tokens[opener].delimiter != token.delimiter) {
        return i;
      }
      --depth;
    }
  }
  if (depth > 0) return open_groups[depth - 1];
  return size;
}

ZORV_PARSER_INLINE bool is_identifier(Code code) { return (kCodeTables.classes[code] & kIdentifierClass) != 0; }
ZORV_PARSER_INLINE bool is_invisible_marker(Code code) {
  return code == kInvisibleOpenCode || code == kInvisibleCloseCode;
}

// Walks the tokens of one group level, looking through the markers of
// invisible groups: they are stepped over wherever they are, so the parser
// sees the tokens of a macro fragment as if they had been written in place.
// Consuming a visible group consumes it whole.
class Cursor {
 public:
  Cursor(const Token* tokens, const Code* codes, std::uint32_t begin, std::uint32_t end)
      : tokens_(tokens), codes_(codes), position_(begin), next_(begin), end_(end) {
    skip_invisible_markers();
  }

  ZORV_PARSER_INLINE bool at_end() const { return next_ == end_; }
  /// The code of the next token that is not an invisible marker. At the end
  /// it is that of the group's closing delimiter, or `kEndCode` after the
  /// input, neither of which a production looks for.
  ZORV_PARSER_INLINE Code peek() const { return codes_[next_]; }
  /// Whether the next token opens a visible group; only when not `at_end()`.
  bool peek_group() const { return tokens_[next_].kind == TokenKind::Open; }
  /// Whether the next token is a joint punct; only when not `at_end()`.
  ZORV_PARSER_INLINE bool peek_joint() const { return tokens_[next_].spacing == Spacing::Joint; }
  /// The index of `peek()`, or `end()` at the end.
  ZORV_PARSER_INLINE std::uint32_t next_index() const { return next_; }
  /// The index just after the last consumed token. Invisible markers between
  /// it and `next_index()` belong to whatever is parsed next.
  ZORV_PARSER_INLINE std::uint32_t position() const { return position_; }
  /// The index that ends this level: the group's closing delimiter, or the
  /// size of the input at the top level.
  ZORV_PARSER_INLINE std::uint32_t end() const { return end_; }

  /// Consumes the next token, or the whole group it opens; returns its index.
  /// Only when not `at_end()`. Out of line, as its callers are many.
  std::uint32_t advance();

  /// Consumes every token before `index`, which lies at this level and is
  /// not inside a group of it.
  void skip_to(std::uint32_t index) {
    position_ = index;
    next_ = index;
    skip_invisible_markers();
  }

  /// A cursor over the contents of the group that `peek()` opens.
  Cursor contents() const { return Cursor(tokens_, codes_, next_ + 1, tokens_[next_].partner); }

  /// Consumes the group that `peek()` opens and returns a cursor over its contents.
  Cursor enter_group() {
    Cursor inside = contents();
    advance();
    return inside;
  }

 private:
  ZORV_PARSER_INLINE void skip_invisible_markers() {
    while (next_ < end_ && is_invisible_marker(codes_[next_])) ++next_;
  }

  const Token* tokens_;
  const Code* codes_;
  std::uint32_t position_;
  std::uint32_t next_;
  std::uint32_t end_;
};

std::uint32_t Cursor::advance() {
  const std::uint32_t consumed = next_;
  const Token& token = tokens_[consumed];
  position_ = (token.kind == TokenKind::Open ? token.partner : consumed) + 1;
  next_ = position_;
  skip_invisible_markers();
  return consumed;
}

// Tracks the `<` ... `>` nesting of types, bounds and generic parameter
// lists, where every `<` opens and every `>` closes, except the `>` of `->`.
class AngleNesting {
 public:
  /// Takes in the next token, of code `code`; false for a `>` that closes
  /// nothing.
  ZORV_PARSER_INLINE bool step(Code code, bool joint, std::uint32_t index) {
    if (code == '<') {
      if (depth_ == 0) outermost_open_ = index;
      ++depth_;
    } else if (code == '>' && !after_joint_minus_) {
      if (depth_ == 0) return false;
      --depth_;
    }
    after_joint_minus_ = code == '-' && joint;
    return true;
  }

  ZORV_PARSER_INLINE std::uint32_t depth() const { return depth_; }
  /// The `<` that opened the outermost level still open.
  std::uint32_t outermost_open() const { return outermost_open_; }

 private:
  std::uint32_t depth_ = 0;
  std::uint32_t outermost_open_ = 0;
  bool after_joint_minus_ = false;
};

// Where the expression scanner stands, outside generic arguments.
enum class Place : std::uint8_t {
  // In an expression.
  Operand,       // where an operand begins: `<` opens a qualified path, `|` a closure
  Pattern,       // after `let` or `for`: as `Operand`, but `|` leads an or-pattern
  AfterOperand,  // where an operator comes: `<` compares or shifts, `|` is an operator
  PathSegment,   // after `::`: `<` opens generic arguments
  Label,         // after the `'` of a label
  Attribute,     // after the `#` of an attribute, before its `[...]`
  ClosureBody,   // after a closure's parameters: `->` and a return type may come
  // In a closure's parameters.
  ParameterStart,        // where a pattern begins: `<` opens a qualified path
  ParameterPattern,      // in a pattern
  ParameterPathSegment,  // after `::` in a pattern: `<` opens generic arguments
  ParameterAttribute,    // after the `#` of an attribute, before its `[...]`
  ParameterEnd,          // after a parameter's type: `,` or `|` comes
  // In a type: after `as`, after the `:` of a closure's parameter, after `->`.
  TypeStart,        // where a type begins: after `as`, `&`, `*const`, `dyn`, ...
  TypeLifetime,     // after the `'` of a lifetime
  TypePath,         // after a segment of a path: `<`, `::`, `(` and `!` continue it
  TypePathSegment,  // after `::`
  TypePathEnd,      // after generic arguments: `::` continues the path
  TypeDone,         // after a whole type: a tuple, an array, `!`, `_`, a fragment
  TypeFor,          // after `for`, before its `<`
  TypeFunction,     // after `fn`, before its parameters
  TypeParameters,   // after the parameters of `fn(...)` or `Fn(...)`: `->` may come
  TypeMacro,        // after the `!` of a type macro, before its group
};

constexpr bool in_type(Place place) { return place >= Place::TypeStart; }
constexpr bool in_parameters(Place place) { return place >= Place::ParameterStart && place < Place::TypeStart; }

// Why an expression does not scan; `at` is the token to point at.
struct ScanFailure {
  enum class Kind : std::uint8_t {
    None,
    UnclosedArguments,     // at the `<`
    UnclosedParameters,    // at the closure's `|`
    UnexpectedParameter,   // at a token that no closure parameter holds
    CommaInFragment,       // at a `,` that would end the expression inside an invisible group
  };
  Kind kind = Kind::None;
  std::uint32_t at = 0;
};

// Finds where an expression ends: at its first `,` outside generic arguments
// and the parameters of closures. What takes care is telling which `<`
// opens generic arguments, which the scanner decides as the compiler does,
// by where the `<` stands:
// - where an operand begins, a qualified path (`<T as Tr>::K`,
//   `&mut <T>::K`, `&raw const <T>::K`);
// - after `::`, generic arguments (`f::<A, B>()`);
// - in a type, after a segment of a path written out in tokens: in the type
//   after `as` (`x as Foo<A, B>`, `x as *const Foo<A, B>`) and in the types
//   of a closure's parameters and its return type;
// - inside generic arguments, which hold types, every `<` opens;
// - anywhere else it is an operator: after an operand, and after a cast type
//   that no written path ends (`1 as _ < 2`, `x as fn() -> _ << 2`,
//   `1 as $t < 2`) or whose path is complete (`x as Foo<u8> < y`).
// `<=` and `<<=` are operators wherever they stand (`x as isize <= 4`).
//
// An invisible group, which a macro fragment leaves, is one whole operand or
// type: what follows never continues what is inside it, so `$t < 2`
// compares and `$e << 2` shifts. The scanner looks at the fragment's own
// tokens as an expression or a type of their own (a type where a type
// begins, and for a `path` fragment, whose generic arguments need no `::`),
// and then takes the whole group in as one item; in generic arguments a
// fragment is one whole argument. A group whose tokens are no whole
// expression or type (a `,` would end the expression inside it, or a `<` or
// a closure's `|` is still open at its end) is no fragment, and the scanner
// reports it rather than guess where the expression ends. So it reports a
// token that no closure parameter holds: the `|` before it was no closure's.
//
// It walks one group level, taking in a token or a whole visible group at a
// time; invisible groups nest on a stack of their own, so any depth scans
// in linear time with bounded stack.
class ExpressionScanner {
 public:
  ExpressionScanner(Arena& arena, const Token* tokens, const Code* codes)
      : tokens_(tokens), codes_(codes), fragments_(arena) {}

  /// Scans from `first` up to `end`, the end of the group level, and
  /// returns where the expression ends: the index of its `,`, or `end`.
  /// When the arena runs out of memory it stops and the arena says so.
  std::uint32_t scan(std::uint32_t first, std::uint32_t end);
  ScanFailure failure() const { return failure_; }

 private:
  // Everything the scanner knows at a point, which an invisible group saves
  // while its own tokens are scanned.
  struct State {
    Place place = Place::Operand;
    Place after_type = Place::AfterOperand;  // where the current type ends
    Place resume = Place::AfterOperand;      // where the outermost generic arguments end
    bool type_takes_bounds = false;          // `+` continues the current type
    bool in_parameters = false;
    bool took_item = false;
    std::uint32_t depth = 0;  // of generic arguments
    std::uint32_t outermost_open = 0;
    std::uint32_t parameters_open = 0;
  };
  struct Fragment {
    std::uint32_t open;
    State outer;
  };

  ZORV_PARSER_INLINE bool failed() const { return failure_.kind != ScanFailure::Kind::None; }
  void fail(ScanFailure::Kind kind, std::uint32_t at) {
    if (!failed()) failure_ = ScanFailure{kind, at};
  }
  // Whether the punct at `index` is joint with a `second` right after it.
  bool joint_with(std::uint32_t index, Code second) const {
    return tokens_[index].spacing == Spacing::Joint && codes_[index + 1] == second;
  }
  // Whether the token at `index` is a `<` that opens, not one of `<=` or `<<=`.
  bool opening_angle(std::uint32_t index) const {
    return codes_[index] == '<' && !joint_with(index, '=') && !(joint_with(index, '<') && joint_with(index + 1, '='));
  }
  void open_arguments(std::uint32_t index, Place resume) {
    state_.depth = 1;
    state_.outermost_open = index;
    state_.resume = resume;
  }
  void begin_type(Place after, bool takes_bounds) {
    state_.place = Place::TypeStart;
    state_.after_type = after;
    state_.type_takes_bounds = takes_bounds;
  }

  bool open_fragment(std::uint32_t index);
  bool is_path_with_arguments(std::uint32_t open) const;
  void close_fragment();
  std::uint32_t take_token(Code code, std::uint32_t index);
  void take_group(std::uint32_t open);
  std::uint32_t continue_type(Code code, std::uint32_t index);
  bool continue_type_with_group(Code open);
  std::uint32_t take_in_parameters(Code code, std::uint32_t index);
  std::uint32_t take_in_expression(Code code, std::uint32_t index);
  std::uint32_t take_word(Code word, std::uint32_t index);

  const Token* tokens_;
  const Code* codes_;
  State state_;
  Array<Fragment> fragments_;  // the invisible groups open around the scanner, innermost last
  ScanFailure failure_;
};

std::uint32_t ExpressionScanner::scan(std::uint32_t first, std::uint32_t end) {
  std::uint32_t index = first;
  while (index < end && !failed()) {
    const Token& token = tokens_[index];
    const Code code = codes_[index];
    if (code == kInvisibleOpenCode && state_.depth == 0) {
      if (!open_fragment(index)) return index;
      ++index;
    } else if (token.kind == TokenKind::Close) {
      // Only invisible groups close here: visible ones, and invisible ones
      // in generic arguments, which are a whole argument there, are taken
      // whole. One that opened before the expression is a marker to step
      // over.
      if (!fragments_.empty() && fragments_.back().open == token.partner) close_fragment();
      ++index;
    } else if (token.kind == TokenKind::Open) {
      take_group(index);
      index = token.partner + 1;
    } else if (code == ',' && state_.depth == 0 && !state_.in_parameters) {
      if (fragments_.empty()) return index;
      fail(ScanFailure::Kind::CommaInFragment, index);
    } else if (state_.depth > 0) {
      // Inside generic arguments every `<` opens and every `>` closes, but
      // the `>` of `->`.
      state_.took_item = true;
      if (code == '<') {
        ++state_.depth;
      } else if (code == '>' && !(codes_[index - 1] == '-' && joint_with(index - 1, '>'))) {
        if (--state_.depth == 0) state_.place = state_.resume;
      }
      ++index;
    } else {
      index += take_token(code, index);
    }
  }
  if (state_.depth > 0) fail(ScanFailure::Kind::UnclosedArguments, state_.outermost_open);
  if (state_.in_parameters) fail(ScanFailure::Kind::UnclosedParameters, state_.parameters_open);
  return index;
}

// Starts on the tokens of the invisible group at `index`: a type where a
// type begins, or where the group holds a path with generic arguments, which
// a `path` fragment writes as a type does (`Pair<u8, u16>::K`); an
// expression anywhere else.
bool ExpressionScanner::open_fragment(std::uint32_t index) {
  if (!fragments_.push_back(Fragment{index, state_})) return false;
  const bool type =
      state_.place == Place::TypeStart || state_.place == Place::TypePathSegment || is_path_with_arguments(index);
  state_ = State();
  if (type) begin_type(Place::AfterOperand, true);
  return true;
}

// Whether the invisible group that opens at `open` holds just a path in
// which generic arguments follow a segment: `a::B<C, D>::E`. It looks at
// the group's own tokens only, taking the groups inside them whole, so each
// token is looked at by one group's check at most.
bool ExpressionScanner::is_path_with_arguments(std::uint32_t open) const {
  const std::uint32_t close = tokens_[open].partner;
  bool after_segment = false;
  bool has_arguments = false;
  std::uint32_t index = open + 1;
  if (index < close && codes_[index] == ':' && joint_with(index, ':')) index += 2;
  while (index < close) {
    const Code code = codes_[index];
    if (is_identifier(code) && !after_segment) {
      after_segment = true;
      ++index;
    } else if (code == ':' && joint_with(index, ':')) {
      after_segment = false;
      index += 2;
    } else if (code == '<' && (after_segment || codes_[index - 1] == ':')) {
      // The arguments, up to their `>`; then only `::` goes on.
      AngleNesting nesting;
      do {
        const Token& inside = tokens_[index];
        nesting.step(codes_[index], inside.spacing == Spacing::Joint, index);
        index = (inside.kind == TokenKind::Open ? inside.partner : index) + 1;
      } while (nesting.depth() > 0 && index < close);
      if (nesting.depth() > 0 || (index < close && !(codes_[index] == ':' && joint_with(index, ':')))) {
        return false;
      }
      has_arguments = true;
      after_segment = false;
    } else {
      return false;
    }
  }
  return has_arguments;
}

// Ends the innermost invisible group, which it takes in as one item where
// it opened; one with no tokens in it is nothing.
void ExpressionScanner::close_fragment() {
  if (state_.depth > 0) return fail(ScanFailure::Kind::UnclosedArguments, state_.outermost_open);
  if (state_.in_parameters) return fail(ScanFailure::Kind::UnclosedParameters, state_.parameters_open);
  const bool took_item = state_.took_item;
  const Fragment fragment = fragments_.back();
  fragments_.pop_back();
  state_ = fragment.outer;
  if (took_item) take_group(fragment.open);
}

// Takes in the token at `index`, outside generic arguments; returns how
// many tokens it took in: 1, or those of an operator whose first punct
// decides (`::`, `<<`, `||`, `->`, `..=`).
std::uint32_t ExpressionScanner::take_token(Code code, std::uint32_t index) {
  state_.took_item = true;
  // A type ends before the first item that does not continue it, which then
  // stands where the type ends.
  if (in_type(state_.place)) {
    const std::uint32_t taken = continue_type(code, index);
    if (taken > 0) return taken;
    state_.place = state_.after_type;
  }
  if (in_parameters(state_.place)) return take_in_parameters(code, index);
  return take_in_expression(code, index);
}

// Takes in the group that opens at `index`: a visible one, or an invisible
// one whose tokens were scanned.
void ExpressionScanner::take_group(std::uint32_t index) {
  const Code open = codes_[index];
  state_.took_item = true;
  if (state_.depth > 0) return;
  Place& place = state_.place;
  if (in_type(place)) {
    if (continue_type_with_group(open)) return;
    place = state_.after_type;
  }
  if (in_parameters(place)) {
    if (place == Place::ParameterAttribute && open == '[') {
      place = Place::ParameterStart;
    } else if (place == Place::ParameterEnd || place == Place::ParameterAttribute) {
      fail(ScanFailure::Kind::UnexpectedParameter, index);
    } else {
      place = Place::ParameterPattern;
    }
    return;
  }
  // An attribute's `[...]` leaves an operand to follow; any other group is
  // an operand, or a call, an index, a block or the fields of a struct that
  // end one.
  place = place == Place::Attribute && open == '[' ? Place::Operand : Place::AfterOperand;
}

// Takes in a token that continues the type and returns how many tokens it
// took in; 0 when the type ends before it.
std::uint32_t ExpressionScanner::continue_type(Code code, std::uint32_t index) {
  Place& place = state_.place;
  const bool path_separator = code == ':' && joint_with(index, ':');
  const bool bound = code == '+' && state_.type_takes_bounds;
  switch (place) {
    case Place::TypeStart:
      if (path_separator) {
        place = Place::TypePathSegment;
        return 2;
      }
      if (opening_angle(index)) {
        open_arguments(index, Place::TypePathEnd);  // a qualified path
      } else if (code == '\'') {
        place = Place::TypeLifetime;
      } else if (code == '!') {
        place = Place::TypeDone;  // the never type
      } else if (is_identifier(code)) {
        if (code == kFnCode) {
          place = Place::TypeFunction;
        } else if (code == kForCode) {
          place = Place::TypeFor;
        } else if (code == kUnderscoreCode) {
          place = Place::TypeDone;
        } else if ((kCodeTables.classes[code] & kTypePrefixClass) == 0) {
          place = Place::TypePath;
        }
      } else if (code != '&' && code != '*' && code != '?' && !bound && code != kLiteralCode) {
        // A type begins after `&`, `*`, the prefixes, the `?` of `?Sized`,
        // a bound's `+` and the ABI string of `extern "C" fn`.
        return 0;
      }
      return 1;
    case Place::TypeLifetime:
      if (!is_identifier(code)) return 0;
      place = Place::TypeStart;
      return 1;
    case Place::TypePath:
      if (path_separator) {
        place = Place::TypePathSegment;
        return 2;
      }
      if (opening_angle(index)) {
        open_arguments(index, Place::TypePathEnd);
      } else if (code == '!' && !joint_with(index, '=')) {
        place = Place::TypeMacro;
      } else if (bound) {
        place = Place::TypeStart;
      } else {
        return 0;
      }
      return 1;
    case Place::TypePathSegment:
      if (opening_angle(index)) {
        open_arguments(index, Place::TypePathEnd);
      } else if (is_identifier(code)) {
        place = Place::TypePath;
      } else {
        return 0;
      }
      return 1;
    case Place::TypePathEnd:
      if (path_separator) {
        place = Place::TypePathSegment;
        return 2;
      }
      break;
    case Place::TypeParameters:
      if (code == '-' && joint_with(index, '>')) {
        place = Place::TypeStart;
        return 2;
      }
      break;
    case Place::TypeFor:
      if (!opening_angle(index)) return 0;
      open_arguments(index, Place::TypeStart);
      return 1;
    default:
      break;
  }
  // `TypePathEnd`, `TypeParameters` and `TypeDone` end the type but where a
  // bound follows; `TypeFunction` and `TypeMacro` wait for a group.
  if (!bound || place == Place::TypeFunction || place == Place::TypeMacro) return 0;
  place = Place::TypeStart;
  return 1;
}

// Whether the group that opens with `open` continues the type; it takes it
// in when it does.
bool ExpressionScanner::continue_type_with_group(Code open) {
  Place& place = state_.place;
  switch (place) {
    case Place::TypeStart:
      // A tuple, an array or a slice, or a fragment, is a whole type.
      if (open == '{') return false;
      place = Place::TypeDone;
      return true;
    case Place::TypePathSegment:
      if (open != kInvisibleOpenCode) return false;
      place = Place::TypeDone;
      return true;
    case Place::TypePath:
    case Place::TypeFunction:
      if (open != '(') return false;
      place = Place::TypeParameters;  // `Fn(A) -> B`, `fn(A) -> B`
      return true;
    case Place::TypeMacro:
      if (open == kInvisibleOpenCode) return false;
      place = Place::TypeDone;
      return true;
    default:
      return false;
  }
}

// In a closure's parameters: patterns, each with an optional `: Type`,
// separated by `,` and closed by `|`. Only what patterns hold is taken in.
std::uint32_t ExpressionScanner::take_in_parameters(Code code, std::uint32_t index) {
  Place& place = state_.place;
  const auto unexpected = [&] {
    fail(ScanFailure::Kind::UnexpectedParameter, index);
    return 1u;
  };
  if (code == '|') {
    if (place == Place::ParameterAttribute) return unexpected();
    state_.in_parameters = false;
    place = Place::ClosureBody;
    return 1;
  }
  if (code == ',') {
    if (place == Place::ParameterAttribute) return unexpected();
    place = Place::ParameterStart;
    return 1;
  }
  if (place == Place::ParameterEnd || place == Place::ParameterAttribute) return unexpected();
  if (is_identifier(code) || code == kLiteralCode) {
    place = Place::ParameterPattern;
    return 1;
  }
  if (code == ':') {
    if (joint_with(index, ':')) {
      place = Place::ParameterPathSegment;
      return 2;
    }
    begin_type(Place::ParameterEnd, true);
    return 1;
  }
  if (opening_angle(index) && place != Place::ParameterPattern) {
    open_arguments(index, Place::ParameterPattern);  // a qualified path, or a path's generic arguments
    return 1;
  }
  if (code == '#') {
    place = Place::ParameterAttribute;
    return 1;
  }
  if (code == '&' || code == '-' || code == '@') {
    place = Place::ParameterStart;
    return 1;
  }
  if (code == '.' && joint_with(index, '.')) {
    // `..`, and the `..=` and `...` of range patterns.
    place = Place::ParameterStart;
    return joint_with(index + 1, '=') || joint_with(index + 1, '.') ? 3 : 2;
  }
  if (code == '!' && place == Place::ParameterPattern) return 1;  // a macro's, before its group
  return unexpected();
}

std::uint32_t ExpressionScanner::take_in_expression(Code code, std::uint32_t index) {
  Place& place = state_.place;
  if (code == kLiteralCode) {
    place = Place::AfterOperand;
    return 1;
  }
  if (is_identifier(code)) return take_word(code, index);
  if (code == ':' && joint_with(index, ':')) {
    place = Place::PathSegment;
    return 2;
  }
  if (code == '\'') {
    place = Place::Label;
    return 1;
  }
  switch (place) {
    case Place::AfterOperand:
      if (code == '?') return 1;
      place = Place::Operand;
      // The second `<` of `<<` and the second `|` of `||` belong to the
      // operator.
      return (code == '<' && joint_with(index, '<')) || (code == '|' && joint_with(index, '|')) ? 2 : 1;
    case Place::PathSegment:
      if (opening_angle(index)) {
        open_arguments(index, Place::AfterOperand);
        return 1;
      }
      break;
    case Place::ClosureBody:
      if (code == '-' && joint_with(index, '>')) {
        begin_type(Place::Operand, true);
        return 2;
      }
      break;
    case Place::Pattern:
      if (code == '|') return 1;  // a leading `|` of an or-pattern
      break;
    default:
      break;
  }
  // Where an operand begins.
  if (opening_angle(index)) {
    open_arguments(index, Place::AfterOperand);
    return 1;
  }
  if (code == '|') {
    if (joint_with(index, '|')) {
      place = Place::ClosureBody;  // `||`, a closure with no parameters
      return 2;
    }
    state_.in_parameters = true;
    state_.parameters_open = index;
    place = Place::ParameterStart;
    return 1;
  }
  place = code == '#' ? Place::Attribute : Place::Operand;
  return 1;
}

std::uint32_t ExpressionScanner::take_word(Code word, std::uint32_t index) {
  Place& place = state_.place;
  if (place == Place::Label) {
    // The label's name: a `break`'s value may follow it, and an operator
    // the label of a `continue`; a label's definition goes on with `:`.
    place = index >= 2 && codes_[index - 2] == kBreakCode ? Place::Operand : Place::AfterOperand;
  } else if (word == kAsCode) {
    begin_type(Place::AfterOperand, false);
  } else if (word == kForCode && codes_[index + 1] == '<') {
    open_arguments(index + 1, Place::Operand);  // the binder of a closure, `for<'a> |x: &'a u8| ...`
    return 2;
  } else if (word == kLetCode || word == kForCode) {
    place = Place::Pattern;
  } else if ((kCodeTables.classes[word] & kOperandKeywordClass) != 0) {
    place = Place::Operand;
  } else if (place == Place::Operand && word == kRawCode &&
             (codes_[index + 1] == kConstCode || codes_[index + 1] == kMutCode)) {
    place = Place::Operand;  // `&raw const x`
  } else if (word == kAsyncCode && (codes_[index + 1] == '|' || codes_[index + 1] == kMoveCode)) {
    place = Place::Operand;  // an async closure
  } else {
    place = Place::AfterOperand;
  }
  return 1;
}

// The first and the last of the tokens that a message names.
struct NamedTokens {
  std::uint32_t first;
  std::uint32_t last;
};

// The productions fill in one definition. The first error stops the parse:
// it is recorded on the context, `stopped()` turns true, and every
// production returns at once, so each caller checks `stopped()` after a
// production that can fail before it reads on. Running out of memory stops
// it in the same way, with no error of its own.
class Parser {
 public:
  Parser(Context& context, TokenSlice input, TypeDefinition& definition)
      : arena_(context.arena()), input_(input), definition_(definition), context_(context) {}

  /// Parses the input, whose tokens have the codes `codes`.
  void parse_type_definition(const Code* codes);

 private:
  ZORV_PARSER_INLINE bool stopped() const { return stopped_; }
  // Stops the parse where memory ran out, which the arena says, with no
  // error of its own.
  void stop_for_memory() { stopped_ = true; }

  void parse_item(Cursor& cursor);
  Cursor parse_body(Cursor& cursor, Text keyword);
  void parse_struct_rest(Cursor& cursor);
  void eat_outer_attributes(Cursor& cursor);
  TokenRange skip_outer_attributes(Cursor& cursor);
  Attribute parse_outer_attribute(Cursor& cursor);
  void parse_path(Cursor& cursor, Text expected);
  bool eat_path_separator(Cursor& cursor) const;
  TokenRange eat_visibility(Cursor& cursor);
  TokenRange eat_restriction(Cursor& cursor, std::uint32_t pub);
  bool is_visibility_restriction(Cursor inside);
  TokenRange eat_generics(Cursor& cursor);
  std::uint32_t skip_angle_list(Cursor& cursor, Text unclosed_message);
  TokenRange eat_where_clause(Cursor& cursor);
  TokenRange parse_where_clause(Cursor& cursor);
  Fields parse_fields(Cursor cursor, FieldsKind kind);
  Field parse_field(Cursor& cursor, FieldsKind kind);
  void parse_variants(Cursor cursor);
  Variant parse_variant(Cursor& cursor);
  TokenRange parse_type(Cursor& cursor);
  TokenRange parse_expression(Cursor& cursor);
  std::uint32_t parse_name(Cursor& cursor, Text expected);
  void fail_unclosed_arguments(std::uint32_t open);
  void fail_expected(Text expected, const Cursor& cursor);
  NamedTokens found_tokens(const Cursor& cursor) const;
  NamedTokens tokens_named_at(std::uint32_t index) const;
  void fail(Text message, std::uint32_t first, std::uint32_t last);
  void fail_at_end_of_input(Text message);

  Arena& arena_;
  TokenSlice input_;
  TypeDefinition& definition_;
  Context& context_;
  bool stopped_ = false;
  const Token* tokens_ = input_.begin();
  std::uint32_t size_ = static_cast<std::uint32_t>(input_.size());
  const Code* codes_ = nullptr;  // of each input token
};

void Parser::parse_type_definition(const Code* codes) {
  codes_ = codes;
  definition_.input = input_;
  Cursor cursor(tokens_, codes_, 0, size_);
  if (cursor.at_end()) return fail_at_end_of_input("expected a type definition, found the end of the input");
  parse_item(cursor);
  if (stopped() || cursor.at_end()) return;
  const NamedTokens found = found_tokens(cursor);
  fail(build_message(arena_, {"unexpected ", describe(arena_, input_, found.first), " after the end of the item"}),
       found.first, found.last);
}

void Parser::parse_item(Cursor& cursor) {
  eat_outer_attributes(cursor);
  if (stopped()) return;
  definition_.visibility = eat_visibility(cursor);
  if (stopped()) return;
  const Code keyword = cursor.peek();
  if (keyword == kStructCode) {
    cursor.advance();
    definition_.kind = BodyKind::Struct;
    definition_.name = parse_name(cursor, "an identifier after `struct`");
    if (stopped()) return;
    definition_.generics = eat_generics(cursor);
    if (stopped()) return;
    parse_struct_rest(cursor);
  } else if (keyword == kEnumCode) {
    cursor.advance();
    definition_.kind = BodyKind::Enum;
    definition_.name = parse_name(cursor, "an identifier after `enum`");
    if (stopped()) return;
    definition_.generics = eat_generics(cursor);
    if (stopped()) return;
    definition_.where_clause = eat_where_clause(cursor);
    if (stopped()) return;
    const Cursor body = parse_body(cursor, "enum");
    if (stopped()) return;
    parse_variants(body);
  } else if (keyword == kUnionCode) {
    cursor.advance();
    definition_.kind = BodyKind::Union;
    definition_.name = parse_name(cursor, "an identifier after `union`");
    if (stopped()) return;
    definition_.generics = eat_generics(cursor);
    if (stopped()) return;
    definition_.where_clause = eat_where_clause(cursor);
    if (stopped()) return;
    const Cursor body = parse_body(cursor, "union");
    if (stopped()) return;
    definition_.fields = parse_fields(body, FieldsKind::Named);
  } else {
    fail_expected("`struct`, `enum` or `union`", cursor);
  }
}

// The `{` body of an enum or a union.
Cursor Parser::parse_body(Cursor& cursor, Text keyword) {
  if (cursor.peek() == '{') return cursor.enter_group();
  if (!definition_.where_clause.empty()) {
    fail_expected("`{` after the where-clause", cursor);
  } else {
    fail_expected(build_message(arena_, {"`where` or `{` after the ", keyword, " name"}), cursor);
  }
  return cursor;
}

void Parser::parse_struct_rest(Cursor& cursor) {
  definition_.where_clause = eat_where_clause(cursor);
  if (stopped()) return;
  const Code next = cursor.peek();
  if (next == '{') {
    definition_.fields = parse_fields(cursor.enter_group(), FieldsKind::Named);
  } else if (next == '(') {
    // Never after a where-clause, which runs up to a `{` or `;`.
    definition_.fields = parse_fields(cursor.enter_group(), FieldsKind::Unnamed);
    if (stopped()) return;
    definition_.where_clause = eat_where_clause(cursor);
    if (stopped()) return;
    if (cursor.peek() != ';') {
      return fail_expected(definition_.where_clause.empty() ? Text("`where` or `;` after the tuple fields")
                                                            : Text("`;` after the where-clause"),
                           cursor);
    }
    cursor.advance();
  } else if (next == ';') {
    cursor.advance();
  } else if (!definition_.where_clause.empty()) {
    fail_expected("`{` or `;` after the where-clause", cursor);
  } else {
    fail_expected("`where`, `{`, `(` or `;` after the struct name", cursor);
  }
}

void Parser::eat_outer_attributes(Cursor& cursor) {
  while (cursor.peek() == '#') {
    const Attribute attribute = parse_outer_attribute(cursor);
    if (stopped()) return;
    if (!definition_.attributes.push_back(attribute)) return stop_for_memory();
  }
}

// Outer attributes as `eat_outer_attributes` checks them, kept as their range.
TokenRange Parser::skip_outer_attributes(Cursor& cursor) {
  TokenRange range{cursor.next_index(), cursor.next_index()};
  while (cursor.peek() == '#') {
    const Attribute attribute = parse_outer_attribute(cursor);
    if (stopped()) break;
    range.end = attribute.range.end;
  }
  return range;
}

Attribute Parser::parse_outer_attribute(Cursor& cursor) {
  Attribute attribute;
  const std::uint32_t hash = cursor.advance();
  if (cursor.peek() == '!') {
    fail("inner attributes `#![...]` are not allowed on a type definition", hash, cursor.next_index());
    return attribute;
  }
  if (cursor.peek() != '[') {
    fail_expected("`[` after `#`", cursor);
    return attribute;
  }
  attribute.range = {hash, tokens_[cursor.next_index()].partner + 1};
  Cursor body = cursor.enter_group();
  attribute.path.begin = body.next_index();
  parse_path(body, "a path in the attribute");
  if (stopped()) return attribute;
  attribute.path.end = body.position();
  if (body.at_end()) {
    attribute.form = AttributeForm::Path;
  } else if (body.peek_group()) {
    attribute.form = AttributeForm::List;
    body.advance();
    if (!body.at_end()) fail_expected("`]` after the attribute's arguments", body);
  } else if (body.peek() == '=') {
    attribute.form = AttributeForm::NameValue;
    body.advance();
    if (body.at_end()) {
      fail_expected("an expression after `=`", body);
    } else {
      attribute.value = {body.position(), body.end()};
    }
  } else {
    fail_expected("`(`, `[`, `{`, `=` or `]` after the attribute path", body);
  }
  return attribute;
}

// `::`? segment (`::` segment | `::` `<`...`>`)*, where a segment is any
// identifier, keywords included (`unsafe(no_mangle)`).
void Parser::parse_path(Cursor& cursor, Text expected) {
  Text expected_segment = eat_path_separator(cursor) ? "an identifier after `::`" : expected;
  while (true) {
    if (!is_identifier(cursor.peek())) return fail_expected(expected_segment, cursor);
    cursor.advance();
    if (!eat_path_separator(cursor)) return;
    if (cursor.peek() == '<') {
      skip_angle_list(cursor, "expected `>` to close the generic arguments");
      if (stopped() || !eat_path_separator(cursor)) return;
    }
    expected_segment = "an identifier after `::`";
  }
}

bool Parser::eat_path_separator(Cursor& cursor) const {
  if (cursor.peek() != ':' || !cursor.peek_joint()) return false;
  Cursor ahead = cursor;
  ahead.advance();
  if (ahead.peek() != ':') return false;
  ahead.advance();
  cursor = ahead;
  return true;
}

TokenRange Parser::eat_visibility(Cursor& cursor) {
  if (cursor.peek() != kPubCode) return {};
  return eat_restriction(cursor, cursor.advance());
}

// The rest of a visibility after its `pub` at `pub`.
TokenRange Parser::eat_restriction(Cursor& cursor, std::uint32_t pub) {
  if (cursor.peek() != '(' || !is_visibility_restriction(cursor.contents())) return TokenRange{pub, pub + 1};
  return TokenRange{pub, tokens_[cursor.advance()].partner + 1};
}

// Whether the parenthesis group after `pub` restricts it: `(crate)`,
// `(self)`, `(super)` or `(in path)`. Any other group is not part of the
// visibility, like the tuple type of the field `pub (u8, u8)`.
bool Parser::is_visibility_restriction(Cursor inside) {
  const Code word = inside.peek();
  if (word == kInCode) {
    inside.advance();
    parse_path(inside, "a path after `in`");
    if (!stopped() && !inside.at_end()) fail_expected("`)` after the visibility path", inside);
    return true;
  }
  if (word != kCrateCode && word != kSelfCode && word != kSuperCode) return false;
  inside.advance();
  return inside.at_end();
}

TokenRange Parser::eat_generics(Cursor& cursor) {
  if (cursor.peek() != '<') return {};
  const std::uint32_t open = cursor.next_index();
  const std::uint32_t close = skip_angle_list(cursor, "expected `>` to close the generic parameters");
  return TokenRange{open, close + 1};
}

// Consumes `<` up to its matching `>`, whose index it returns. The contents
// are not looked at beyond their nesting.
std::uint32_t Parser::skip_angle_list(Cursor& cursor, Text unclosed_message) {
  AngleNesting nesting;
  while (!cursor.at_end()) {
    const bool joint = cursor.peek_joint();
    const Code code = cursor.peek();
    const std::uint32_t index = cursor.advance();
    nesting.step(code, joint, index);
    if (nesting.depth() == 0) return index;
  }
  fail(unclosed_message, nesting.outermost_open(), nesting.outermost_open());
  return nesting.outermost_open();
}

TokenRange Parser::eat_where_clause(Cursor& cursor) {
  if (cursor.peek() != kWhereCode) return {};
  return parse_where_clause(cursor);
}

// `where` and its bounds, up to the body's `{` or the `;`.
TokenRange Parser::parse_where_clause(Cursor& cursor) {
  const std::uint32_t where = cursor.advance();
  AngleNesting nesting;
  while (!cursor.at_end()) {
    const Code code = cursor.peek();
    if (nesting.depth() == 0 && (code == '{' || code == ';')) break;
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(code, cursor.peek_joint(), index)) {
      fail("unmatched `>` in the where-clause", index, index);
      return {};
    }
    cursor.advance();
  }
  if (nesting.depth() > 0) fail_unclosed_arguments(nesting.outermost_open());
  return TokenRange{where, cursor.position()};
}

// The fields in the braces of named fields or the parentheses of tuple
// fields, separated by commas, with an optional comma after the last one.
Fields Parser::parse_fields(Cursor cursor, FieldsKind kind) {
  const Text expected_separator =
      kind == FieldsKind::Named ? Text("`,` or `}` after a field type") : Text("`,` or `)` after a field type");
  Fields fields;
  fields.kind = kind;
  fields.first = static_cast<std::uint32_t>(definition_.field_list.size());
  while (!cursor.at_end()) {
    const Field field = parse_field(cursor, kind);
    if (stopped()) break;
    if (!definition_.field_list.push_back(field)) {
      stop_for_memory();
      break;
    }
    ++fields.count;
    if (cursor.at_end()) break;
    if (cursor.peek() != ',') {
      fail_expected(expected_separator, cursor);
      break;
    }
    cursor.advance();
  }
  return fields;
}

// Attributes, a visibility, the name and `:` of a named field, and the type.
Field Parser::parse_field(Cursor& cursor, FieldsKind kind) {
  Field field;
  field.attributes = TokenRange{cursor.next_index(), cursor.next_index()};
  if (cursor.peek() == '#') field.attributes = skip_outer_attributes(cursor);
  if (stopped()) return field;
  field.visibility = eat_visibility(cursor);
  if (stopped()) return field;
  if (kind == FieldsKind::Named) {
    field.name = parse_name(cursor, "a field name");
    if (stopped()) return field;
    if (cursor.peek() != ':' || (cursor.peek_joint() && codes_[cursor.next_index() + 1] == ':')) {
      fail_expected("`:` after the field name", cursor);
      return field;
    }
    cursor.advance();
  }
  field.type = parse_type(cursor);
  return field;
}

void Parser::parse_variants(Cursor cursor) {
  while (!cursor.at_end()) {
    const Variant variant = parse_variant(cursor);
    if (stopped()) return;
    if (!definition_.variants.push_back(variant)) return stop_for_memory();
    if (cursor.at_end()) return;
    if (cursor.peek() != ',') return fail_expected("`,` or `}` after a variant", cursor);
    cursor.advance();
  }
}

Variant Parser::parse_variant(Cursor& cursor) {
  Variant variant;
  variant.attributes = TokenRange{cursor.next_index(), cursor.next_index()};
  if (cursor.peek() == '#') variant.attributes = skip_outer_attributes(cursor);
  if (stopped()) return variant;
  // The host rejects a visibility on a variant later on, so it is only
  // stepped over here.
  eat_visibility(cursor);
  if (stopped()) return variant;
  variant.ident = parse_name(cursor, "a variant name");
  if (stopped()) return variant;
  const Code next = cursor.peek();
  if (next == '(') {
    variant.fields = parse_fields(cursor.enter_group(), FieldsKind::Unnamed);
  } else if (next == '{') {
    variant.fields = parse_fields(cursor.enter_group(), FieldsKind::Named);
  }
  if (stopped()) return variant;
  if (cursor.peek() == '=') {
    cursor.advance();
    variant.discriminant = parse_expression(cursor);
  }
  return variant;
}

// The tokens of one type, up to a `,`, `=` or `;` outside its generic
// arguments, or the end of the group. The range runs from just after what
// came before to just before what follows, so it takes in the markers of
// an invisible group around the type.
TokenRange Parser::parse_type(Cursor& cursor) {
  const std::uint32_t first = cursor.position();
  AngleNesting nesting;
  bool empty = true;
  while (!cursor.at_end()) {
    const Code code = cursor.peek();
    if (nesting.depth() == 0 && (code == ',' || code == '=' || code == ';')) break;
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(code, cursor.peek_joint(), index)) {
      fail("unmatched `>` in a type", index, index);
      return {};
    }
    cursor.advance();
    empty = false;
  }
  if (empty) {
    fail_expected("a type", cursor);
  } else if (nesting.depth() > 0) {
    fail_unclosed_arguments(nesting.outermost_open());
  }
  return TokenRange{first, cursor.next_index()};
}

// The tokens of one expression, up to a `,` outside its generic arguments
// and the parameters of its closures, or the end of the group, taking in
// surrounding invisible markers as `parse_type` does.
TokenRange Parser::parse_expression(Cursor& cursor) {
  const std::uint32_t first = cursor.position();
  if (cursor.at_end() || cursor.peek() == ',') {
    fail_expected("an expression after `=`", cursor);
    return {};
  }
  ExpressionScanner scanner(arena_, tokens_, codes_);
  const std::uint32_t end = scanner.scan(first, cursor.end());
  if (arena_.out_of_memory()) {
    stop_for_memory();
    return {};
  }
  const ScanFailure failure = scanner.failure();
  switch (failure.kind) {
    case ScanFailure::Kind::None:
      break;
    case ScanFailure::Kind::UnclosedArguments:
      fail_unclosed_arguments(failure.at);
      return {};
    case ScanFailure::Kind::UnclosedParameters:
      fail("expected `|` to close the parameters of the closure", failure.at, failure.at);
      return {};
    case ScanFailure::Kind::UnexpectedParameter: {
      const NamedTokens found = tokens_named_at(failure.at);
      const Text found_text = describe(arena_, input_, found.first);
      fail(build_message(arena_, {"unexpected ", found_text, " in the parameters of a closure"}), found.first,
           found.last);
      return {};
    }
    case ScanFailure::Kind::CommaInFragment:
      fail("expected one expression or type in the invisible group, found `,`", failure.at, failure.at);
      return {};
  }
  cursor.skip_to(end);
  return TokenRange{first, end};
}

// The name of a type, field or variant: any identifier but a reserved word.
std::uint32_t Parser::parse_name(Cursor& cursor, Text expected) {
  if ((kCodeTables.classes[cursor.peek()] & (kIdentifierClass | kReservedClass)) != kIdentifierClass) {
    fail_expected(expected, cursor);
    return 0;
  }
  return cursor.advance();
}

void Parser::fail_unclosed_arguments(std::uint32_t open) {
  fail("expected `>` to close the generic arguments", open, open);
}

void Parser::fail_expected(Text expected, const Cursor& cursor) {
  if (cursor.at_end() && cursor.end() == input_.size()) {
    return fail_at_end_of_input(build_message(arena_, {"expected ", expected, ", found the end of the input"}));
  }
  const NamedTokens found = found_tokens(cursor);
  fail(build_message(arena_, {"expected ", expected, ", found ", describe(arena_, input_, found.first)}), found.first,
       found.last);
}

// The tokens that `describe` names for what comes next: a whole group, a
// whole lifetime or `::`, the closing delimiter at the end of a group.
NamedTokens Parser::found_tokens(const Cursor& cursor) const {
  const std::uint32_t index = cursor.next_index();
  if (cursor.at_end()) return {index, index};
  return tokens_named_at(index);
}

NamedTokens Parser::tokens_named_at(std::uint32_t index) const {
  const Token& token = tokens_[index];
  if (token.kind == TokenKind::Open) return {index, token.partner};
  if (is_lifetime_at(input_, index) || is_path_separator_at(input_, index)) return {index, index + 1};
  return {index, index};
}

// Records the parse's first error; a later one, which only an error already
// recorded can cause, is not kept.
void Parser::fail(Text message, std::uint32_t first, std::uint32_t last) {
  if (stopped_) return;
  stopped_ = true;
  context_.reject(Diagnostic{message, input_[first].span, input_[last].span});
}

// Points at the last token of the input, or at the call site when there is
// nothing to point at.
void Parser::fail_at_end_of_input(Text message) {
  if (stopped_) return;
  stopped_ = true;
  Span last = Span::call_site();
  for (std::size_t i = input_.size(); i > 0; --i) {
    if (!input_[i - 1].is_invisible()) {
      last = input_[i - 1].span;
      break;
    }
  }
  context_.reject(Diagnostic{message, last, last});
}

}  // namespace

TypeDefinition parse_type_definition(Context& context, TokenSlice input) {
  Arena& arena = context.arena();
  TypeDefinition parsed(arena);
  if (input.size() >= UINT32_MAX) {
    context.reject(Diagnostic{"the input has too many tokens", Span::call_site(), Span::call_site()});
    return parsed;
  }
  Code* const codes = arena.allocate_array<Code>(input.size() + 1);
  if (codes == nullptr) return parsed;
  const std::uint32_t unbalanced = find_unbalanced_delimiter(arena, input, write_codes(input, codes));
  if (arena.out_of_memory()) return parsed;
  if (unbalanced < input.size()) {
    const Span span = input[unbalanced].span;
    context.reject(Diagnostic{
        build_message(arena, {"unbalanced ", describe(arena, input, unbalanced), " in the input"}), span, span});
    return parsed;
  }
  Parser(context, input, parsed).parse_type_definition(codes);
  return parsed;
}

}  // namespace zorv
