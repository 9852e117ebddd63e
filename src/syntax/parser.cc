#include "syntax/parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/message.h"

namespace zorv {
namespace {

// Words that can never be the name of a type, a field or a variant. The
// words reserved only by later editions (`async`, `dyn`, `gen`, ...) are not
// here: an older crate may use them as names.
bool is_reserved_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "_",     "as",     "break",    "const",   "continue", "crate", "else",   "enum",
      "extern", "false", "fn",       "for",     "if",       "impl",  "in",     "let",
      "loop",  "match",  "mod",      "move",    "mut",      "pub",   "ref",    "return",
      "self",  "Self",   "static",   "struct",  "super",    "trait", "true",   "type",
      "unsafe", "use",   "where",    "while",   "abstract", "become", "box",   "do",
      "final", "macro",  "override", "priv",    "typeof",   "unsized", "virtual", "yield",
  };
  for (std::string_view reserved : kWords) {
    if (reserved == word) return true;
  }
  return false;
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
std::string describe(TokenSlice input, std::size_t index) {
  const Token& token = input[index];
  std::string_view prefix;
  std::string_view text = token.text;
  switch (token.kind) {
    case TokenKind::Ident:
      if (!is_reserved_word(token.text)) prefix = "identifier ";
      break;
    case TokenKind::Literal:
      prefix = "the literal ";
      break;
    case TokenKind::Punct:
      if (is_lifetime_at(input, index)) return build_message({"lifetime `'", input[index + 1].text, "`"});
      if (is_path_separator_at(input, index)) text = "::";
      break;
    case TokenKind::Open:
    case TokenKind::Close:
      if (token.delimiter == Delimiter::None) return "an invisible delimiter";
      text = delimiter_text(token);
      break;
  }
  return build_message({prefix, "`", text, "`"});
}

// The index of the first delimiter whose partner index does not describe a
// properly nested group, or the size of the input when there is none. The
// parser skips groups through their partners, so it only runs on streams
// where this finds nothing.
std::uint32_t find_unbalanced_delimiter(TokenSlice input) {
  std::vector<std::uint32_t> open_groups;
  for (std::uint32_t i = 0; i < input.size(); ++i) {
    const Token& token = input[i];
    if (token.kind == TokenKind::Open) {
      open_groups.push_back(i);
    } else if (token.kind == TokenKind::Close) {
      if (open_groups.empty()) return i;
      const std::uint32_t opener = open_groups.back();
      if (token.partner != opener || input[opener].partner != i ||
          input[opener].delimiter != token.delimiter) {
        return i;
      }
      open_groups.pop_back();
    }
  }
  if (!open_groups.empty()) return open_groups.back();
  return static_cast<std::uint32_t>(input.size());
}

// Walks the tokens of one group level, looking through the markers of
// invisible groups: they are stepped over wherever they are, so the parser
// sees the tokens of a macro fragment as if they had been written in place.
// Consuming a visible group consumes it whole.
class Cursor {
 public:
  Cursor(TokenSlice input, std::uint32_t begin, std::uint32_t end)
      : input_(input), position_(begin), next_(begin), end_(end) {
    skip_invisible_markers();
  }

  bool at_end() const { return next_ == end_; }
  /// The next token that is not an invisible marker, or null at the end.
  const Token* peek() const { return at_end() ? nullptr : &input_[next_]; }
  bool peek_punct(char c) const { return !at_end() && input_[next_].is_punct(c); }
  bool peek_ident(std::string_view word) const { return !at_end() && input_[next_].is_ident(word); }
  bool peek_open(Delimiter delimiter) const { return !at_end() && input_[next_].is_open(delimiter); }
  /// The index of `peek()`, or `end()` at the end.
  std::uint32_t next_index() const { return next_; }
  /// The index just after the last consumed token. Invisible markers between
  /// it and `next_index()` belong to whatever is parsed next.
  std::uint32_t position() const { return position_; }
  /// The index that ends this level: the group's closing delimiter, or the
  /// size of the input at the top level.
  std::uint32_t end() const { return end_; }

  /// Consumes the next token, or the whole group it opens; returns its index.
  /// Defined after the class, so that its many callers call it rather than
  /// each hold a copy.
  std::uint32_t advance();

  /// Consumes every token before `index`, which lies at this level, and the
  /// invisible markers from it on.
  void skip_to(std::uint32_t index) {
    position_ = index;
    next_ = index;
    skip_invisible_markers();
  }

  /// A cursor over the contents of the group that `peek()` opens.
  Cursor contents() const { return Cursor(input_, next_ + 1, input_[next_].partner); }

  /// Consumes the group that `peek()` opens and returns a cursor over its contents.
  Cursor enter_group() {
    Cursor inside = contents();
    advance();
    return inside;
  }

 private:
  void skip_invisible_markers() {
    while (next_ < end_ && input_[next_].is_invisible()) ++next_;
  }

  TokenSlice input_;
  std::uint32_t position_;
  std::uint32_t next_;
  std::uint32_t end_;
};

std::uint32_t Cursor::advance() {
  const std::uint32_t consumed = next_;
  const Token& token = input_[consumed];
  position_ = (token.kind == TokenKind::Open ? token.partner : consumed) + 1;
  next_ = position_;
  skip_invisible_markers();
  return consumed;
}

// Tracks the `<` ... `>` nesting of types, bounds and generic parameter
// lists, where every `<` opens and every `>` closes, except the `>` of `->`.
class AngleNesting {
 public:
  /// Takes in the next token; false for a `>` that closes nothing.
  bool step(const Token& token, std::uint32_t index);

  std::uint32_t depth() const { return depth_; }
  /// The `<` that opened the outermost level still open.
  std::uint32_t outermost_open() const { return outermost_open_; }

 private:
  std::uint32_t depth_ = 0;
  std::uint32_t outermost_open_ = 0;
  bool after_joint_minus_ = false;
};

bool AngleNesting::step(const Token& token, std::uint32_t index) {
  if (token.is_punct('<')) {
    if (depth_ == 0) outermost_open_ = index;
    ++depth_;
  } else if (token.is_punct('>') && !after_joint_minus_) {
    if (depth_ == 0) return false;
    --depth_;
  }
  after_joint_minus_ = token.is_punct('-') && token.spacing == Spacing::Joint;
  return true;
}

// Whether the token at `index` is the punct `c` joint with the next token,
// as the first characters of an operator are: `<<`, `||`, `::`, `->`.
bool is_joint_punct_at(TokenSlice input, std::uint32_t index, char c) {
  return index < input.size() && input[index].is_punct(c) && input[index].spacing == Spacing::Joint;
}

// Whether the tokens at `index` begin an operator of the characters `first`
// and `second`.
bool begins_operator(TokenSlice input, std::uint32_t index, char first, char second) {
  return is_joint_punct_at(input, index, first) && index + 1 < input.size() && input[index + 1].is_punct(second);
}

// Whether the punct at `index` follows a joint `c`, as the `>` of `->` and
// the `=` of `..=` do.
bool follows_joint_punct(TokenSlice input, std::uint32_t index, char c) {
  return index > 0 && is_joint_punct_at(input, index - 1, c);
}

// Whether the `<` at `index` begins `<=` or `<<=`, which the compiler reads
// as one operator wherever it stands, so that it never opens generic
// arguments.
bool begins_less_equal_operator(TokenSlice input, std::uint32_t index) {
  return begins_operator(input, index, '<', '=') ||
         (begins_operator(input, index, '<', '<') && begins_operator(input, index + 1, '<', '='));
}

// Words after which an operand begins, so that a `<` there opens a
// qualified path and a `|` a closure: keywords of every edition that an
// expression, a pattern or a block follows. Words that only later editions
// reserve (`async`, `await`, `dyn`, `try`) are names in older crates, where
// `<` after them compares; `async` begins an operand only before the `|` or
// `move` of an async closure.
bool is_operand_keyword(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "box", "break", "become", "const", "continue", "do",     "else",   "if",    "in",
      "loop", "match", "move",  "mut",    "ref",   "return",   "static", "unsafe", "while", "yield",
  };
  for (std::string_view keyword : kWords) {
    if (keyword == word) return true;
  }
  return false;
}

// Words that a type may begin with and that leave a type to follow:
// `*const T`, `&mut T`, `dyn Tr`, `impl Tr`, `unsafe extern "C" fn()`.
bool is_type_prefix_keyword(std::string_view word) {
  return word == "const" || word == "mut" || word == "dyn" || word == "impl" || word == "unsafe" || word == "extern";
}

// Finds where an expression ends: at the first `,` outside its groups, its
// generic arguments and the parameters of its closures. The hard part is
// telling which `<` opens generic arguments, and the scanner tells it as the
// compiler's parser does, by where the `<` stands:
// - where an operand begins, it opens a qualified path (`<T as Tr>::K`,
//   `&mut <T>::K`, `&raw const <T>::K`);
// - after `::`, generic arguments (`f::<A, B>()`);
// - in a type, after a segment of a path written out in tokens: in the type
//   after `as` (`x as Foo<A, B>`, `x as *const Foo<A, B>`), and in the types
//   of a closure's parameters and its return type;
// - inside generic arguments, which hold types, every `<` opens;
// - anywhere else it is an operator: after an operand, and after a cast type
//   that no path ends (`x as [u8; 2] < y`, `1 as _ < 2`, `x as fn() -> _ << 2`)
//   or whose path is complete (`x as Foo<u8> < y`).
// `<=` and `<<=` written joint are operators wherever they stand
// (`x as isize <= 4`).
//
// An invisible group, which a macro fragment leaves, is one whole operand or
// type: what follows never continues what is inside it, so `$t < 2` compares
// and `$e << 2` shifts, and the scanner takes the group whole, as any other.
// Only the groups of `macro_rules!` fragments reach a derive: the compiler
// reads the invisible groups in a proc macro's output as if they were not
// there, and hands their tokens to a derive without them.
//
// The scanner takes in one item of a group level at a time: a token, or a
// whole group. It follows the places of an expression and of a type only as
// far as finding the end needs. A closure's parameters hold patterns and
// types, never an operator: a token there that no parameter holds (an `=`,
// a `<` that opens nothing) tells that the `|` before them was no closure's,
// and the scanner reports it rather than guess where the expression ends.
class ExpressionScanner {
 public:
  explicit ExpressionScanner(TokenSlice input) : input_(input) {}

  /// Whether a `,` here ends the expression: it stands outside every generic
  /// argument list and closure parameter list.
  bool comma_ends_expression() const { return depth_ == 0 && !in_parameters_; }
  /// Takes in the item at `index`; false for a token that no closure
  /// parameter holds, in a closure's parameters.
  bool step(std::uint32_t index);

  std::uint32_t depth() const { return depth_; }
  /// The `<` that opened the outermost level still open.
  std::uint32_t outermost_open() const { return outermost_open_; }
  bool in_closure_parameters() const { return in_parameters_; }
  /// The `|` that opened the closure parameters still open.
  std::uint32_t parameters_open() const { return parameters_open_; }

 private:
  // Where the next item stands, outside generic arguments. The places of a
  // closure's parameters and then those of a type come last, for
  // `in_parameters` and `in_type`.
  enum class Place : std::uint8_t {
    // In an expression.
    Operand,         // where an operand begins: `<` opens a qualified path, `|` a closure
    Pattern,         // after `let` or `for`: as `Operand`, but `|` leads the pattern
    AfterOperand,    // where an operator comes: `<` compares or shifts, `|` is an operator
    PathSegment,     // after `::`: `<` opens generic arguments
    Label,           // after the `'` of a label
    ClosureBody,     // after a closure's parameters: `->` and a return type may come
    AfterReturnType, // after a closure's return type: `+` and a bound may come
    // In a closure's parameters.
    ParameterStart,        // where a pattern begins: `<` opens a qualified path
    ParameterPattern,      // in a pattern
    ParameterPathSegment,  // after `::` in a pattern: `<` opens generic arguments
    ParameterAttribute,    // after the `#` of an attribute
    ParameterEnd,          // after a parameter's type: `+`, `,` or `|` comes
    // In a type: after `as`, after the `:` of a closure parameter, after `->`.
    TypeStart,        // where a type begins: after `as`, `&`, `*const`, `dyn`, ...
    TypeLifetime,     // after the `'` of a lifetime
    TypePath,         // after a segment of a path: `<`, `::` and `(` continue it
    TypePathSegment,  // after `::`
    TypePathEnd,      // after generic arguments or a fragment: only `::` continues the path
    TypeFor,          // after `for`, before its `<`
    TypeFunction,     // after `fn`, before its parameters
    TypeParameters,   // after the parameters of `fn(...)` or `Fn(...)`: `->` may come
    TypeMacro,        // after the `!` of a type macro, before its group
  };

  static bool in_type(Place place) { return place >= Place::TypeStart; }
  static bool in_parameters(Place place) { return place >= Place::ParameterStart && place < Place::TypeStart; }

  void step_in_arguments(const Token& token, std::uint32_t index);
  void open_arguments(std::uint32_t index, Place resume);
  bool continues_type(const Token& token, std::uint32_t index);
  void begin_type(Place after);
  bool step_in_parameters(const Token& token, std::uint32_t index);
  void step_in_expression(const Token& token, std::uint32_t index);

  TokenSlice input_;
  Place place_ = Place::Operand;
  Place after_type_ = Place::AfterOperand;  // where the current type ends
  Place resume_ = Place::AfterOperand;      // where the outermost level ends
  std::uint32_t depth_ = 0;
  std::uint32_t outermost_open_ = 0;
  std::uint32_t pending_ = 0;  // tokens of an operator taken in with its first
  bool in_parameters_ = false;
  std::uint32_t parameters_open_ = 0;
};

bool ExpressionScanner::step(std::uint32_t index) {
  if (pending_ > 0) {
    --pending_;
    return true;
  }
  const Token& token = input_[index];
  if (depth_ > 0) {
    step_in_arguments(token, index);
    return true;
  }
  // A type ends before the first item that does not continue it, which then
  // stands where the type ends.
  if (in_type(place_)) {
    if (continues_type(token, index)) return true;
    place_ = after_type_;
  }
  if (in_parameters(place_)) return step_in_parameters(token, index);
  step_in_expression(token, index);
  return true;
}

// Inside generic arguments every `<` opens and every `>` closes, but the
// `>` of `->`.
void ExpressionScanner::step_in_arguments(const Token& token, std::uint32_t index) {
  if (token.is_punct('<') && !begins_less_equal_operator(input_, index)) {
    ++depth_;
  } else if (token.is_punct('>') && !follows_joint_punct(input_, index, '-')) {
    --depth_;
    if (depth_ == 0) place_ = resume_;
  }
}

void ExpressionScanner::open_arguments(std::uint32_t index, Place resume) {
  outermost_open_ = index;
  resume_ = resume;
  depth_ = 1;
}

void ExpressionScanner::begin_type(Place after) {
  place_ = Place::TypeStart;
  after_type_ = after;
}

// Whether the item continues the type, of which it takes the next place.
bool ExpressionScanner::continues_type(const Token& token, std::uint32_t index) {
  const bool opens_arguments = token.is_punct('<') && !begins_less_equal_operator(input_, index);
  const bool separates_path = begins_operator(input_, index, ':', ':');
  if (separates_path && (place_ == Place::TypeStart || place_ == Place::TypePath || place_ == Place::TypePathEnd)) {
    place_ = Place::TypePathSegment;
    pending_ = 1;
    return true;
  }
  switch (place_) {
    case Place::TypeStart:
      if (token.is_invisible()) {
        place_ = Place::TypePathEnd;
      } else if (token.is_open(Delimiter::Parenthesis) || token.is_open(Delimiter::Bracket) || token.is_punct('!') ||
                 token.is_ident("_")) {
        place_ = after_type_;  // a tuple, array, slice, never or inferred type is whole
      } else if (opens_arguments) {
        open_arguments(index, Place::TypePathEnd);  // a qualified path
      } else if (token.is_punct('\'')) {
        place_ = Place::TypeLifetime;
      } else if (token.is_ident("fn")) {
        place_ = Place::TypeFunction;
      } else if (token.is_ident("for")) {
        place_ = Place::TypeFor;
      } else if (token.kind == TokenKind::Ident && !is_type_prefix_keyword(token.text)) {
        place_ = Place::TypePath;
      } else if (token.kind != TokenKind::Ident && !token.is_punct('&') && !token.is_punct('*') &&
                 !token.is_punct('?') && token.kind != TokenKind::Literal) {
        // A type begins after `&`, `*`, the prefixes, the `?` of `?Sized`
        // and the ABI string of `extern "C" fn`; nothing else continues it.
        return false;
      }
      return true;
    case Place::TypeLifetime:
      if (token.kind != TokenKind::Ident) return false;
      place_ = Place::TypeStart;
      return true;
    case Place::TypePath:
      if (opens_arguments) {
        open_arguments(index, Place::TypePathEnd);
      } else if (token.is_open(Delimiter::Parenthesis)) {
        place_ = Place::TypeParameters;  // `Fn(A) -> B`
      } else if (token.is_punct('!') && !begins_operator(input_, index, '!', '=')) {
        place_ = Place::TypeMacro;
      } else {
        return false;
      }
      return true;
    case Place::TypePathSegment:
      if (opens_arguments) {
        open_arguments(index, Place::TypePathEnd);
      } else if (token.kind == TokenKind::Ident) {
        place_ = Place::TypePath;
      } else if (token.is_invisible()) {
        place_ = Place::TypePathEnd;
      } else {
        return false;
      }
      return true;
    case Place::TypeFor:
      if (!opens_arguments) return false;
      open_arguments(index, Place::TypeStart);
      return true;
    case Place::TypeFunction:
      if (!token.is_open(Delimiter::Parenthesis)) return false;
      place_ = Place::TypeParameters;
      return true;
    case Place::TypeParameters:
      if (!begins_operator(input_, index, '-', '>')) return false;
      place_ = Place::TypeStart;
      pending_ = 1;
      return true;
    case Place::TypeMacro:
      if (token.kind != TokenKind::Open) return false;
      place_ = after_type_;
      return true;
    default:
      return false;  // `TypePathEnd`: only `::` continues it
  }
}

bool ExpressionScanner::step_in_parameters(const Token& token, std::uint32_t index) {
  const bool opens_arguments = token.is_punct('<') && !begins_less_equal_operator(input_, index);
  switch (place_) {
    case Place::ParameterEnd:
      if (token.is_punct('+')) {
        begin_type(Place::ParameterEnd);  // the next bound of `impl A + B`
        return true;
      }
      if (!token.is_punct(',') && !token.is_punct('|')) return false;
      break;
    case Place::ParameterAttribute:
      if (!token.is_open(Delimiter::Bracket)) return false;
      place_ = Place::ParameterStart;
      return true;
    case Place::ParameterStart:
    case Place::ParameterPathSegment:
      if (opens_arguments) {
        open_arguments(index, Place::ParameterPattern);
        return true;
      }
      break;
    default:
      break;
  }
  if (token.is_punct('|')) {
    in_parameters_ = false;
    place_ = Place::ClosureBody;
  } else if (token.is_punct(',')) {
    place_ = Place::ParameterStart;
  } else if (token.is_punct(':')) {
    if (begins_operator(input_, index, ':', ':')) {
      place_ = Place::ParameterPathSegment;
      pending_ = 1;
    } else {
      begin_type(Place::ParameterEnd);
    }
  } else if (token.is_punct('#')) {
    place_ = Place::ParameterAttribute;
  } else if (token.is_punct('=')) {
    // Only in `..=`.
    if (!follows_joint_punct(input_, index, '.')) return false;
    place_ = Place::ParameterStart;
  } else if (token.is_punct('<')) {
    return false;
  } else if (token.is_punct('&') || token.is_punct('@') || token.is_punct('-') || token.is_punct('.') ||
             token.is_ident("mut") || token.is_ident("ref") || token.is_ident("box")) {
    place_ = Place::ParameterStart;
  } else {
    place_ = Place::ParameterPattern;
  }
  return true;
}

void ExpressionScanner::step_in_expression(const Token& token, std::uint32_t index) {
  if (place_ == Place::Label) {
    place_ = Place::Operand;  // the label's name; a loop or a `break`'s value may follow
    return;
  }
  if (token.kind == TokenKind::Open || token.kind == TokenKind::Literal) {
    place_ = Place::AfterOperand;
    return;
  }
  if (token.kind == TokenKind::Ident) {
    if (token.text == "as") {
      begin_type(Place::AfterOperand);
    } else if (token.text == "let" || token.text == "for") {
      place_ = Place::Pattern;
    } else if (is_operand_keyword(token.text)) {
      place_ = Place::Operand;
    } else if (token.text == "async" && index + 1 < input_.size() &&
               (input_[index + 1].is_punct('|') || input_[index + 1].is_ident("move"))) {
      place_ = Place::Operand;  // an async closure
    } else {
      place_ = Place::AfterOperand;
    }
    return;
  }
  const bool opens_arguments = token.is_punct('<') && !begins_less_equal_operator(input_, index);
  if (begins_operator(input_, index, ':', ':')) {
    place_ = Place::PathSegment;
    pending_ = 1;
    return;
  }
  if (token.is_punct('\'')) {
    place_ = Place::Label;
    return;
  }
  switch (place_) {
    case Place::PathSegment:
      if (opens_arguments) {
        open_arguments(index, Place::AfterOperand);
        return;
      }
      break;
    case Place::AfterOperand:
      // The second `<` of `<<` and the second `|` of `||` belong to the
      // operator, and an operand comes after it.
      if (begins_operator(input_, index, '<', '<') || begins_operator(input_, index, '|', '|')) {
        pending_ = 1;
      }
      place_ = token.is_punct('?') ? Place::AfterOperand : Place::Operand;
      return;
    case Place::ClosureBody:
      if (begins_operator(input_, index, '-', '>')) {
        begin_type(Place::AfterReturnType);
        pending_ = 1;
        return;
      }
      break;
    case Place::AfterReturnType:
      if (token.is_punct('+')) {
        begin_type(Place::AfterReturnType);
        return;
      }
      break;
    case Place::Pattern:
      if (token.is_punct('|')) return;  // a pattern's leading `|`
      break;
    default:
      break;
  }
  // Where an operand begins.
  if (opens_arguments) {
    open_arguments(index, Place::AfterOperand);
  } else if (token.is_punct('|')) {
    in_parameters_ = true;
    parameters_open_ = index;
    place_ = Place::ParameterStart;
  } else {
    place_ = token.is_punct('?') ? Place::AfterOperand : Place::Operand;
  }
}

// Thrown by the productions and caught at the top, where it becomes the
// result's error.
struct Failure {
  Diagnostic diagnostic;
};

class Parser {
 public:
  explicit Parser(TokenSlice input) : input_(input) {}

  TypeDefinition parse_type_definition() const;

 private:
  // Members longer than a line are defined after the class: defined in it
  // they would be implicitly inline, and at -O1 GCC would copy them into
  // their callers, which costs compile time and gains nothing on inputs this
  // small.
  void parse_item(Cursor& cursor, TypeDefinition& definition) const;
  Cursor parse_body(Cursor& cursor, const TypeDefinition& definition, std::string_view keyword) const;
  void parse_struct_rest(Cursor& cursor, TypeDefinition& definition) const;
  std::vector<Attribute> eat_outer_attributes(Cursor& cursor) const;
  TokenRange skip_outer_attributes(Cursor& cursor) const;
  Attribute parse_outer_attribute(Cursor& cursor) const;
  void parse_path(Cursor& cursor, std::string_view expected) const;
  bool eat_path_separator(Cursor& cursor) const;
  TokenRange eat_visibility(Cursor& cursor) const;
  bool is_visibility_restriction(Cursor inside) const;
  TokenRange eat_generics(Cursor& cursor) const;
  std::uint32_t skip_angle_list(Cursor& cursor, std::string_view unclosed_message) const;
  TokenRange eat_where_clause(Cursor& cursor) const;
  Fields parse_named_fields(Cursor cursor, TypeDefinition& definition) const;
  Field parse_named_field(Cursor& cursor) const;
  Fields parse_tuple_fields(Cursor cursor, TypeDefinition& definition) const;
  Field parse_tuple_field(Cursor& cursor) const;
  void parse_variants(Cursor cursor, TypeDefinition& definition) const;
  Variant parse_variant(Cursor& cursor, TypeDefinition& definition) const;
  TokenRange parse_type(Cursor& cursor) const;
  TokenRange parse_expression(Cursor& cursor) const;
  std::uint32_t find_comma_in_fragment(std::uint32_t open) const;
  std::uint32_t parse_name(Cursor& cursor, std::string_view expected) const;
  [[noreturn]] void fail_unclosed_arguments(std::uint32_t open) const;
  [[noreturn]] void fail_expected(std::string_view expected, const Cursor& cursor) const;
  std::pair<std::uint32_t, std::uint32_t> found_range(const Cursor& cursor) const;
  [[noreturn]] void fail(std::string message, std::uint32_t first, std::uint32_t last) const;
  [[noreturn]] void fail_at_end_of_input(std::string message) const;

  TokenSlice input_;
};

TypeDefinition Parser::parse_type_definition() const {
  const auto size = static_cast<std::uint32_t>(input_.size());
  Cursor cursor(input_, 0, size);
  if (cursor.at_end()) fail_at_end_of_input("expected a type definition, found the end of the input");
  TypeDefinition definition;
  definition.input = input_;
  parse_item(cursor, definition);
  if (!cursor.at_end()) {
    const auto [first, last] = found_range(cursor);
    fail(build_message({"unexpected ", describe(input_, first), " after the end of the item"}), first, last);
  }
  return definition;
}

void Parser::parse_item(Cursor& cursor, TypeDefinition& definition) const {
  definition.attributes = eat_outer_attributes(cursor);
  definition.visibility = eat_visibility(cursor);
  if (cursor.peek_ident("struct")) {
    cursor.advance();
    definition.kind = BodyKind::Struct;
    definition.name = parse_name(cursor, "an identifier after `struct`");
    definition.generics = eat_generics(cursor);
    parse_struct_rest(cursor, definition);
  } else if (cursor.peek_ident("enum")) {
    cursor.advance();
    definition.kind = BodyKind::Enum;
    definition.name = parse_name(cursor, "an identifier after `enum`");
    definition.generics = eat_generics(cursor);
    definition.where_clause = eat_where_clause(cursor);
    parse_variants(parse_body(cursor, definition, "enum"), definition);
  } else if (cursor.peek_ident("union")) {
    cursor.advance();
    definition.kind = BodyKind::Union;
    definition.name = parse_name(cursor, "an identifier after `union`");
    definition.generics = eat_generics(cursor);
    definition.where_clause = eat_where_clause(cursor);
    definition.fields = parse_named_fields(parse_body(cursor, definition, "union"), definition);
  } else {
    fail_expected("`struct`, `enum` or `union`", cursor);
  }
}

// The `{` body of an enum or a union.
Cursor Parser::parse_body(Cursor& cursor, const TypeDefinition& definition, std::string_view keyword) const {
  if (!cursor.peek_open(Delimiter::Brace)) {
    if (!definition.where_clause.empty()) fail_expected("`{` after the where-clause", cursor);
    fail_expected(build_message({"`where` or `{` after the ", keyword, " name"}), cursor);
  }
  return cursor.enter_group();
}

void Parser::parse_struct_rest(Cursor& cursor, TypeDefinition& definition) const {
  definition.where_clause = eat_where_clause(cursor);
  if (cursor.peek_open(Delimiter::Brace)) {
    definition.fields = parse_named_fields(cursor.enter_group(), definition);
  } else if (cursor.peek_open(Delimiter::Parenthesis)) {
    // Never after a where-clause, which runs up to a `{` or `;`.
    definition.fields = parse_tuple_fields(cursor.enter_group(), definition);
    definition.where_clause = eat_where_clause(cursor);
    if (!cursor.peek_punct(';')) {
      fail_expected(definition.where_clause.empty() ? "`where` or `;` after the tuple fields"
                                                    : "`;` after the where-clause",
                    cursor);
    }
    cursor.advance();
  } else if (cursor.peek_punct(';')) {
    cursor.advance();
  } else if (!definition.where_clause.empty()) {
    fail_expected("`{` or `;` after the where-clause", cursor);
  } else {
    fail_expected("`where`, `{`, `(` or `;` after the struct name", cursor);
  }
}

std::vector<Attribute> Parser::eat_outer_attributes(Cursor& cursor) const {
  std::vector<Attribute> attributes;
  while (cursor.peek_punct('#')) attributes.push_back(parse_outer_attribute(cursor));
  return attributes;
}

// Outer attributes as `eat_outer_attributes` checks them, kept as their range.
TokenRange Parser::skip_outer_attributes(Cursor& cursor) const {
  TokenRange range{cursor.next_index(), cursor.next_index()};
  while (cursor.peek_punct('#')) range.end = parse_outer_attribute(cursor).range.end;
  return range;
}

Attribute Parser::parse_outer_attribute(Cursor& cursor) const {
  const std::uint32_t hash = cursor.advance();
  if (cursor.peek_punct('!')) {
    fail("inner attributes `#![...]` are not allowed on a type definition", hash, cursor.next_index());
  }
  if (!cursor.peek_open(Delimiter::Bracket)) fail_expected("`[` after `#`", cursor);
  Attribute attribute;
  attribute.range = {hash, input_[cursor.next_index()].partner + 1};
  Cursor body = cursor.enter_group();
  attribute.path.begin = body.next_index();
  parse_path(body, "a path in the attribute");
  attribute.path.end = body.position();
  if (body.at_end()) {
    attribute.form = AttributeForm::Path;
  } else if (body.peek()->kind == TokenKind::Open) {
    attribute.form = AttributeForm::List;
    body.advance();
    if (!body.at_end()) fail_expected("`]` after the attribute's arguments", body);
  } else if (body.peek_punct('=')) {
    attribute.form = AttributeForm::NameValue;
    body.advance();
    if (body.at_end()) fail_expected("an expression after `=`", body);
    attribute.value = {body.position(), body.end()};
  } else {
    fail_expected("`(`, `[`, `{`, `=` or `]` after the attribute path", body);
  }
  return attribute;
}

// `::`? segment (`::` segment | `::` `<`...`>`)*, where a segment is any
// identifier, keywords included (`unsafe(no_mangle)`).
void Parser::parse_path(Cursor& cursor, std::string_view expected) const {
  std::string_view expected_segment = eat_path_separator(cursor) ? "an identifier after `::`" : expected;
  while (true) {
    const Token* segment = cursor.peek();
    if (segment == nullptr || segment->kind != TokenKind::Ident) fail_expected(expected_segment, cursor);
    cursor.advance();
    if (!eat_path_separator(cursor)) return;
    if (cursor.peek_punct('<')) {
      skip_angle_list(cursor, "expected `>` to close the generic arguments");
      if (!eat_path_separator(cursor)) return;
    }
    expected_segment = "an identifier after `::`";
  }
}

bool Parser::eat_path_separator(Cursor& cursor) const {
  if (!cursor.peek_punct(':') || cursor.peek()->spacing != Spacing::Joint) return false;
  Cursor ahead = cursor;
  ahead.advance();
  if (!ahead.peek_punct(':')) return false;
  ahead.advance();
  cursor = ahead;
  return true;
}

TokenRange Parser::eat_visibility(Cursor& cursor) const {
  if (!cursor.peek_ident("pub")) return {};
  const std::uint32_t pub = cursor.advance();
  if (!cursor.peek_open(Delimiter::Parenthesis) || !is_visibility_restriction(cursor.contents())) {
    return TokenRange{pub, pub + 1};
  }
  return TokenRange{pub, input_[cursor.advance()].partner + 1};
}

// Whether the parenthesis group after `pub` restricts it: `(crate)`,
// `(self)`, `(super)` or `(in path)`. Any other group is not part of the
// visibility, like the tuple type of the field `pub (u8, u8)`.
bool Parser::is_visibility_restriction(Cursor inside) const {
  if (inside.peek_ident("in")) {
    inside.advance();
    parse_path(inside, "a path after `in`");
    if (!inside.at_end()) fail_expected("`)` after the visibility path", inside);
    return true;
  }
  if (!inside.peek_ident("crate") && !inside.peek_ident("self") && !inside.peek_ident("super")) return false;
  inside.advance();
  return inside.at_end();
}

TokenRange Parser::eat_generics(Cursor& cursor) const {
  if (!cursor.peek_punct('<')) return {};
  const std::uint32_t open = cursor.next_index();
  const std::uint32_t close = skip_angle_list(cursor, "expected `>` to close the generic parameters");
  return TokenRange{open, close + 1};
}

// Consumes `<` up to its matching `>`, whose index it returns. The contents
// are not looked at beyond their nesting.
std::uint32_t Parser::skip_angle_list(Cursor& cursor, std::string_view unclosed_message) const {
  AngleNesting nesting;
  while (!cursor.at_end()) {
    const std::uint32_t index = cursor.advance();
    nesting.step(input_[index], index);
    if (nesting.depth() == 0) return index;
  }
  fail(std::string(unclosed_message), nesting.outermost_open(), nesting.outermost_open());
}

// `where` and its bounds, up to the body's `{` or the `;`.
TokenRange Parser::eat_where_clause(Cursor& cursor) const {
  if (!cursor.peek_ident("where")) return {};
  const std::uint32_t where = cursor.advance();
  AngleNesting nesting;
  while (!cursor.at_end()) {
    if (nesting.depth() == 0 && (cursor.peek_open(Delimiter::Brace) || cursor.peek_punct(';'))) break;
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(input_[index], index)) fail("unmatched `>` in the where-clause", index, index);
    cursor.advance();
  }
  if (nesting.depth() > 0) fail_unclosed_arguments(nesting.outermost_open());
  return TokenRange{where, cursor.position()};
}

Fields Parser::parse_named_fields(Cursor cursor, TypeDefinition& definition) const {
  Fields fields;
  fields.kind = FieldsKind::Named;
  fields.first = static_cast<std::uint32_t>(definition.field_list.size());
  while (!cursor.at_end()) {
    definition.field_list.push_back(parse_named_field(cursor));
    ++fields.count;
    if (cursor.at_end()) break;
    if (!cursor.peek_punct(',')) fail_expected("`,` or `}` after a field type", cursor);
    cursor.advance();
  }
  return fields;
}

Field Parser::parse_named_field(Cursor& cursor) const {
  Field field;
  field.attributes = skip_outer_attributes(cursor);
  field.visibility = eat_visibility(cursor);
  field.name = parse_name(cursor, "a field name");
  if (!cursor.peek_punct(':') || is_path_separator_at(input_, cursor.next_index())) {
    fail_expected("`:` after the field name", cursor);
  }
  cursor.advance();
  field.type = parse_type(cursor);
  return field;
}

Fields Parser::parse_tuple_fields(Cursor cursor, TypeDefinition& definition) const {
  Fields fields;
  fields.kind = FieldsKind::Unnamed;
  fields.first = static_cast<std::uint32_t>(definition.field_list.size());
  while (!cursor.at_end()) {
    definition.field_list.push_back(parse_tuple_field(cursor));
    ++fields.count;
    if (cursor.at_end()) break;
    if (!cursor.peek_punct(',')) fail_expected("`,` or `)` after a field type", cursor);
    cursor.advance();
  }
  return fields;
}

Field Parser::parse_tuple_field(Cursor& cursor) const {
  Field field;
  field.attributes = skip_outer_attributes(cursor);
  field.visibility = eat_visibility(cursor);
  field.type = parse_type(cursor);
  return field;
}

void Parser::parse_variants(Cursor cursor, TypeDefinition& definition) const {
  while (!cursor.at_end()) {
    definition.variants.push_back(parse_variant(cursor, definition));
    if (cursor.at_end()) break;
    if (!cursor.peek_punct(',')) fail_expected("`,` or `}` after a variant", cursor);
    cursor.advance();
  }
}

Variant Parser::parse_variant(Cursor& cursor, TypeDefinition& definition) const {
  Variant variant;
  variant.attributes = skip_outer_attributes(cursor);
  // The host rejects a visibility on a variant later on, so it is only
  // stepped over here.
  eat_visibility(cursor);
  variant.ident = parse_name(cursor, "a variant name");
  if (cursor.peek_open(Delimiter::Parenthesis)) {
    variant.fields = parse_tuple_fields(cursor.enter_group(), definition);
  } else if (cursor.peek_open(Delimiter::Brace)) {
    variant.fields = parse_named_fields(cursor.enter_group(), definition);
  }
  if (cursor.peek_punct('=')) {
    cursor.advance();
    variant.discriminant = parse_expression(cursor);
  }
  return variant;
}

// The tokens of one type, up to a `,`, `=` or `;` outside its generic
// arguments, or the end of the group. The range runs from just after what
// came before to just before what follows, so it takes in the markers of
// an invisible group around the type.
TokenRange Parser::parse_type(Cursor& cursor) const {
  const std::uint32_t first = cursor.position();
  AngleNesting nesting;
  bool empty = true;
  while (!cursor.at_end()) {
    if (nesting.depth() == 0 && (cursor.peek_punct(',') || cursor.peek_punct('=') || cursor.peek_punct(';'))) {
      break;
    }
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(input_[index], index)) fail("unmatched `>` in a type", index, index);
    cursor.advance();
    empty = false;
  }
  if (empty) fail_expected("a type", cursor);
  if (nesting.depth() > 0) fail_unclosed_arguments(nesting.outermost_open());
  return TokenRange{first, cursor.next_index()};
}

// The tokens of one expression, up to a `,` outside its generic arguments
// and closure parameters, or the end of the group, taking in surrounding
// invisible markers as `parse_type` does. It walks the level's tokens
// itself, for the scanner takes an invisible group that opens in the
// expression whole; the markers that close a group opened before the
// expression it steps over, as the cursor does.
TokenRange Parser::parse_expression(Cursor& cursor) const {
  const std::uint32_t first = cursor.position();
  if (cursor.at_end() || cursor.peek_punct(',')) fail_expected("an expression after `=`", cursor);
  ExpressionScanner scanner(input_);
  std::uint32_t index = first;
  while (index < cursor.end()) {
    const Token& token = input_[index];
    if (token.kind == TokenKind::Close) {
      ++index;
      continue;
    }
    if (token.is_punct(',') && scanner.comma_ends_expression()) break;
    if (token.is_invisible()) {
      const std::uint32_t comma = find_comma_in_fragment(index);
      if (comma != 0) fail("expected one expression or type in the invisible group, found `,`", comma, comma);
    }
    if (!scanner.step(index)) {
      fail(build_message({"unexpected ", describe(input_, index), " in the parameters of a closure"}), index, index);
    }
    index = (token.kind == TokenKind::Open ? token.partner : index) + 1;
  }
  if (scanner.depth() > 0) fail_unclosed_arguments(scanner.outermost_open());
  if (scanner.in_closure_parameters()) {
    fail("expected `|` to close the parameters of the closure", scanner.parameters_open(), scanner.parameters_open());
  }
  cursor.skip_to(index);
  return TokenRange{first, cursor.next_index()};
}

// The first `,` in the invisible group that opens at `open` that stands
// outside the `<...>` of generic arguments, at the group's level or in the
// invisible groups inside it; 0 when there is none. No macro fragment holds
// one, for its commas stand in groups, generic arguments or a closure's
// parameters: a group that does is no fragment, and the scanner cannot take
// it whole without losing what follows the comma.
std::uint32_t Parser::find_comma_in_fragment(std::uint32_t open) const {
  AngleNesting nesting;
  for (std::uint32_t index = open + 1; index < input_[open].partner; ++index) {
    const Token& token = input_[index];
    if (token.kind == TokenKind::Open && token.delimiter != Delimiter::None) {
      index = token.partner;
    } else if (token.is_punct(',') && nesting.depth() == 0) {
      return index;
    } else {
      nesting.step(token, index);
    }
  }
  return 0;
}

// The name of a type, field or variant: any identifier but a reserved word.
std::uint32_t Parser::parse_name(Cursor& cursor, std::string_view expected) const {
  const Token* name = cursor.peek();
  if (name == nullptr || name->kind != TokenKind::Ident || is_reserved_word(name->text)) {
    fail_expected(expected, cursor);
  }
  return cursor.advance();
}

[[noreturn]] void Parser::fail_unclosed_arguments(std::uint32_t open) const {
  fail("expected `>` to close the generic arguments", open, open);
}

[[noreturn]] void Parser::fail_expected(std::string_view expected, const Cursor& cursor) const {
  if (cursor.at_end() && cursor.end() == input_.size()) {
    fail_at_end_of_input(build_message({"expected ", expected, ", found the end of the input"}));
  }
  const auto [first, last] = found_range(cursor);
  fail(build_message({"expected ", expected, ", found ", describe(input_, first)}), first, last);
}

// The tokens that `describe` names for what comes next: a whole group, a
// whole lifetime or `::`, the closing delimiter at the end of a group.
std::pair<std::uint32_t, std::uint32_t> Parser::found_range(const Cursor& cursor) const {
  const std::uint32_t index = cursor.next_index();
  if (cursor.at_end()) return {index, index};
  const Token& token = input_[index];
  if (token.kind == TokenKind::Open) return {index, token.partner};
  if (is_lifetime_at(input_, index) || is_path_separator_at(input_, index)) return {index, index + 1};
  return {index, index};
}

[[noreturn]] void Parser::fail(std::string message, std::uint32_t first, std::uint32_t last) const {
  throw Failure{Diagnostic{std::move(message), input_[first].span, input_[last].span}};
}

// Points at the last token of the input, or at the call site when there is
// nothing to point at.
[[noreturn]] void Parser::fail_at_end_of_input(std::string message) const {
  for (std::size_t i = input_.size(); i > 0; --i) {
    if (!input_[i - 1].is_invisible()) {
      const Span last = input_[i - 1].span;
      throw Failure{Diagnostic{std::move(message), last, last}};
    }
  }
  throw Failure{Diagnostic{std::move(message), Span::call_site(), Span::call_site()}};
}

}  // namespace

Parsed parse_type_definition(const TokenStream& input) {
  Parsed parsed;
  if (input.size() >= UINT32_MAX) {
    parsed.error = Diagnostic{"the input has too many tokens", Span::call_site(), Span::call_site()};
    return parsed;
  }
  if (const std::uint32_t unbalanced = find_unbalanced_delimiter(input); unbalanced < input.size()) {
    const Span span = input[unbalanced].span;
    parsed.error = Diagnostic{build_message({"unbalanced ", describe(input, unbalanced), " in the input"}), span, span};
    return parsed;
  }
  try {
    parsed.definition = Parser(input).parse_type_definition();
  } catch (Failure& failure) {
    parsed.error = std::move(failure.diagnostic);
  }
  return parsed;
}

TokenStream copy_balanced(TokenSlice input, TokenRange range) {
  TokenStream copy;
  if (range.empty() || range.end > input.size()) return copy;
  const std::uint32_t count = range.end - range.begin;
  // Pair the delimiters of the range with a stack of its own rather than
  // through `partner`, so that only groups opened and closed inside the range
  // are kept. A group holds a kept token when one was kept after it opened:
  // every token kept since then lies inside it.
  std::vector<std::uint32_t> kept(count, 0);  // 1 for each token kept, by its offset in the range
  std::vector<std::uint32_t> open_groups;    // the offsets of the groups opened and not yet closed
  std::uint32_t kept_end = 0;                 // one past the offset of the last token kept
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    const Token& token = input[range.begin + offset];
    if (token.kind == TokenKind::Open) {
      open_groups.push_back(offset);
      continue;
    }
    if (token.kind == TokenKind::Close) {
      if (open_groups.empty() || input[range.begin + open_groups.back()].delimiter != token.delimiter) continue;
      const std::uint32_t opener = open_groups.back();
      open_groups.pop_back();
      const bool holds_tokens = kept_end > opener;
      if (token.delimiter == Delimiter::None && !holds_tokens) continue;
      kept[opener] = 1;
    }
    kept[offset] = 1;
    kept_end = offset + 1;
  }
  copy.reserve(count);
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    if (kept[offset] != 0) copy.push(input[range.begin + offset]);
  }
  return copy;
}

}  // namespace zorv
