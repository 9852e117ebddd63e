#include "syntax/parser.h"

#include <cstddef>
#include <cstdint>

#include "syntax/message.h"

namespace zorv {
namespace {

// Words that can never be the name of a type, a field or a variant. The
// words reserved only by later editions (`async`, `dyn`, `gen`, ...) are not
// here: an older crate may use them as names.
constexpr Text kReservedWords[] = {
    "_",     "as",     "break",    "const",   "continue", "crate", "else",   "enum",
    "extern", "false", "fn",       "for",     "if",       "impl",  "in",     "let",
    "loop",  "match",  "mod",      "move",    "mut",      "pub",   "ref",    "return",
    "self",  "Self",   "static",   "struct",  "super",    "trait", "true",   "type",
    "unsafe", "use",   "where",    "while",   "abstract", "become", "box",   "do",
    "final", "macro",  "override", "priv",    "typeof",   "unsized", "virtual", "yield",
};

bool is_reserved_word(Text word) {
  for (Text reserved : kReservedWords) {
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
// properly nested group, or the size of the input when there is none. The
// parser skips groups through their partners, so it only runs on streams
// where this finds nothing. When the arena runs out of memory it finds
// nothing either, and the arena says so.
std::uint32_t find_unbalanced_delimiter(Arena& arena, TokenSlice input) {
  const auto size = static_cast<std::uint32_t>(input.size());
  Array<std::uint32_t> open_groups(arena);
  for (std::uint32_t i = 0; i < size; ++i) {
    const Token& token = input[i];
    if (token.kind == TokenKind::Open) {
      if (!open_groups.push_back(i)) return size;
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
  return size;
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
  bool peek_ident(Text word) const { return !at_end() && input_[next_].is_ident(word); }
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
  /// Only when not `at_end()`. Defined after the class, so that its many
  /// callers call it rather than each hold a copy.
  std::uint32_t advance();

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

// The keywords after which an expression's operand begins, so that a `<`
// after them opens a qualified path.
constexpr Text kOperatorKeywords[] = {"if", "match", "return", "while", "in", "else", "break", "as"};

// Tracks generic argument levels in an expression, where `<` and `>` are
// mostly comparison and shift operators. Only the commas outside every level
// end the expression, so a level opens only where a `<` cannot be an
// operator: inside another level, at the start of the expression or after
// punctuation and operator keywords (a qualified path `<T as Tr>::X`, a
// turbofish `f::<A, B>`), and after an identifier of the type that follows
// `as` (`x as Foo<A, B>`, `x as *const Foo<A, B>`). A `<` right after a level
// closes is a comparison: generic arguments never follow generic arguments.
class ExpressionNesting {
 public:
  void step(const Token& token, std::uint32_t index) {
    const bool was_depth_zero = depth_ == 0;
    bool half_shift = false;
    bool closes_level = false;
    if (token.is_punct('<')) {
      if (depth_ > 0 || opens_generic_arguments()) {
        if (depth_ == 0) outermost_open_ = index;
        ++depth_;
      } else {
        // A joint `<` operator and the `<` after it form `<<`.
        half_shift = !after_half_shift_ && token.spacing == Spacing::Joint;
      }
    } else if (token.is_punct('>') && depth_ > 0 && !after_joint_minus_) {
      --depth_;
      closes_level = depth_ == 0;
    }
    if (was_depth_zero && depth_ == 0) cast_type_ = next_cast_type_state(token);
    after_joint_minus_ = token.is_punct('-') && token.spacing == Spacing::Joint;
    after_half_shift_ = half_shift;
    after_closed_level_ = closes_level;
    previous_ = &token;
  }

  std::uint32_t depth() const { return depth_; }
  std::uint32_t outermost_open() const { return outermost_open_; }

 private:
  // Where the tokens outside every level stand in the type after `as`.
  enum class CastType {
    None,      // not in a cast type
    Start,     // where a type begins: after `as`, `&`, `*const`, `dyn`, `->`, ...
    Lifetime,  // after the `'` of a reference's lifetime
    Path,      // in a path: after one of its identifiers or `::`
    Function,  // after `fn`, before its parameters
    Params,    // after the parameters of `fn(...)` or `Fn(...)`, before `->`
    Arrow,     // after the `-` of `->`
  };

  // The state after `token`, which opens and closes no level. Only the
  // shapes a type can take are followed; any other token ends the type.
  CastType next_cast_type_state(const Token& token) const {
    if (token.is_ident("as")) return CastType::Start;
    switch (cast_type_) {
      case CastType::None: break;
      case CastType::Start:
        if (token.is_punct('&') || token.is_punct('*')) return CastType::Start;
        if (token.is_punct('\'')) return CastType::Lifetime;
        if (token.is_punct(':')) return CastType::Path;
        // The ABI string of `extern "C" fn`.
        if (token.kind == TokenKind::Literal) return CastType::Start;
        if (token.kind != TokenKind::Ident) break;
        if (token.text == "fn") return CastType::Function;
        if (token.text == "const" || token.text == "mut" || token.text == "dyn" || token.text == "impl" ||
            token.text == "unsafe" || token.text == "extern") {
          return CastType::Start;
        }
        return CastType::Path;
      case CastType::Lifetime:
        if (token.kind == TokenKind::Ident) return CastType::Start;
        break;
      case CastType::Path:
        // More of the path, or the parameters of `Fn(...)`, and of `fn(...)`
        // after `for<'a>`.
        if (token.kind == TokenKind::Ident || token.is_punct(':')) return CastType::Path;
        if (token.is_open(Delimiter::Parenthesis)) return CastType::Params;
        break;
      case CastType::Function:
        if (token.is_open(Delimiter::Parenthesis)) return CastType::Params;
        break;
      case CastType::Params:
        if (token.is_punct('-') && token.spacing == Spacing::Joint) return CastType::Arrow;
        break;
      case CastType::Arrow:
        if (token.is_punct('>')) return CastType::Start;
        break;
    }
    return CastType::None;
  }

  bool opens_generic_arguments() const {
    if (previous_ == nullptr) return true;
    switch (previous_->kind) {
      case TokenKind::Punct:
        // After the first half of `<<`, after the postfix `?`, and after a
        // level closes, an operator comes next.
        return !after_half_shift_ && !after_closed_level_ && !previous_->is_punct('?');
      case TokenKind::Ident:
        return cast_type_ == CastType::Path || cast_type_ == CastType::Start || follows_operator_keyword();
      case TokenKind::Literal:
      case TokenKind::Open:
      case TokenKind::Close:
        break;
    }
    return false;
  }

  bool follows_operator_keyword() const {
    for (Text keyword : kOperatorKeywords) {
      if (previous_->text == keyword) return true;
    }
    return false;
  }

  const Token* previous_ = nullptr;
  std::uint32_t depth_ = 0;
  std::uint32_t outermost_open_ = 0;
  bool after_joint_minus_ = false;
  bool after_half_shift_ = false;
  bool after_closed_level_ = false;
  CastType cast_type_ = CastType::None;
};

// The first and the last of the tokens that a message names.
struct NamedTokens {
  std::uint32_t first;
  std::uint32_t last;
};

// The productions fill in one definition. The first error stops the parse:
// it is recorded in the result, `stopped()` turns true, and every
// production returns at once, so each caller checks `stopped()` after a
// production that can fail before it reads on. Running out of memory stops
// it in the same way, with no error of its own.
class Parser {
 public:
  Parser(Arena& arena, TokenSlice input, Parsed& result)
      : arena_(arena), input_(input), definition_(result.definition), error_(result.error) {}

  void parse_type_definition();

 private:
  bool stopped() const { return stopped_ || arena_.out_of_memory(); }

  void parse_item(Cursor& cursor);
  Cursor parse_body(Cursor& cursor, Text keyword);
  void parse_struct_rest(Cursor& cursor);
  void eat_outer_attributes(Cursor& cursor);
  TokenRange skip_outer_attributes(Cursor& cursor);
  Attribute parse_outer_attribute(Cursor& cursor);
  void parse_path(Cursor& cursor, Text expected);
  bool eat_path_separator(Cursor& cursor) const;
  TokenRange eat_visibility(Cursor& cursor);
  bool is_visibility_restriction(Cursor inside);
  TokenRange eat_generics(Cursor& cursor);
  std::uint32_t skip_angle_list(Cursor& cursor, Text unclosed_message);
  TokenRange eat_where_clause(Cursor& cursor);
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
  void fail(Text message, std::uint32_t first, std::uint32_t last);
  void fail_at_end_of_input(Text message);

  Arena& arena_;
  TokenSlice input_;
  TypeDefinition& definition_;
  Diagnostic& error_;
  bool stopped_ = false;
};

void Parser::parse_type_definition() {
  definition_.input = input_;
  Cursor cursor(input_, 0, static_cast<std::uint32_t>(input_.size()));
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
  if (cursor.peek_ident("struct")) {
    cursor.advance();
    definition_.kind = BodyKind::Struct;
    definition_.name = parse_name(cursor, "an identifier after `struct`");
    if (stopped()) return;
    definition_.generics = eat_generics(cursor);
    if (stopped()) return;
    parse_struct_rest(cursor);
  } else if (cursor.peek_ident("enum")) {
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
  } else if (cursor.peek_ident("union")) {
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
  if (cursor.peek_open(Delimiter::Brace)) return cursor.enter_group();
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
  if (cursor.peek_open(Delimiter::Brace)) {
    definition_.fields = parse_fields(cursor.enter_group(), FieldsKind::Named);
  } else if (cursor.peek_open(Delimiter::Parenthesis)) {
    // Never after a where-clause, which runs up to a `{` or `;`.
    definition_.fields = parse_fields(cursor.enter_group(), FieldsKind::Unnamed);
    if (stopped()) return;
    definition_.where_clause = eat_where_clause(cursor);
    if (stopped()) return;
    if (!cursor.peek_punct(';')) {
      return fail_expected(definition_.where_clause.empty() ? Text("`where` or `;` after the tuple fields")
                                                            : Text("`;` after the where-clause"),
                           cursor);
    }
    cursor.advance();
  } else if (cursor.peek_punct(';')) {
    cursor.advance();
  } else if (!definition_.where_clause.empty()) {
    fail_expected("`{` or `;` after the where-clause", cursor);
  } else {
    fail_expected("`where`, `{`, `(` or `;` after the struct name", cursor);
  }
}

void Parser::eat_outer_attributes(Cursor& cursor) {
  while (cursor.peek_punct('#')) {
    const Attribute attribute = parse_outer_attribute(cursor);
    if (stopped() || !definition_.attributes.push_back(attribute)) return;
  }
}

// Outer attributes as `eat_outer_attributes` checks them, kept as their range.
TokenRange Parser::skip_outer_attributes(Cursor& cursor) {
  TokenRange range{cursor.next_index(), cursor.next_index()};
  while (cursor.peek_punct('#')) {
    const Attribute attribute = parse_outer_attribute(cursor);
    if (stopped()) break;
    range.end = attribute.range.end;
  }
  return range;
}

Attribute Parser::parse_outer_attribute(Cursor& cursor) {
  Attribute attribute;
  const std::uint32_t hash = cursor.advance();
  if (cursor.peek_punct('!')) {
    fail("inner attributes `#![...]` are not allowed on a type definition", hash, cursor.next_index());
    return attribute;
  }
  if (!cursor.peek_open(Delimiter::Bracket)) {
    fail_expected("`[` after `#`", cursor);
    return attribute;
  }
  attribute.range = {hash, input_[cursor.next_index()].partner + 1};
  Cursor body = cursor.enter_group();
  attribute.path.begin = body.next_index();
  parse_path(body, "a path in the attribute");
  if (stopped()) return attribute;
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
    const Token* segment = cursor.peek();
    if (segment == nullptr || segment->kind != TokenKind::Ident) return fail_expected(expected_segment, cursor);
    cursor.advance();
    if (!eat_path_separator(cursor)) return;
    if (cursor.peek_punct('<')) {
      skip_angle_list(cursor, "expected `>` to close the generic arguments");
      if (stopped() || !eat_path_separator(cursor)) return;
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

TokenRange Parser::eat_visibility(Cursor& cursor) {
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
bool Parser::is_visibility_restriction(Cursor inside) {
  if (inside.peek_ident("in")) {
    inside.advance();
    parse_path(inside, "a path after `in`");
    if (!stopped() && !inside.at_end()) fail_expected("`)` after the visibility path", inside);
    return true;
  }
  if (!inside.peek_ident("crate") && !inside.peek_ident("self") && !inside.peek_ident("super")) return false;
  inside.advance();
  return inside.at_end();
}

TokenRange Parser::eat_generics(Cursor& cursor) {
  if (!cursor.peek_punct('<')) return {};
  const std::uint32_t open = cursor.next_index();
  const std::uint32_t close = skip_angle_list(cursor, "expected `>` to close the generic parameters");
  return TokenRange{open, close + 1};
}

// Consumes `<` up to its matching `>`, whose index it returns. The contents
// are not looked at beyond their nesting.
std::uint32_t Parser::skip_angle_list(Cursor& cursor, Text unclosed_message) {
  AngleNesting nesting;
  while (!cursor.at_end()) {
    const std::uint32_t index = cursor.advance();
    nesting.step(input_[index], index);
    if (nesting.depth() == 0) return index;
  }
  fail(unclosed_message, nesting.outermost_open(), nesting.outermost_open());
  return nesting.outermost_open();
}

// `where` and its bounds, up to the body's `{` or the `;`.
TokenRange Parser::eat_where_clause(Cursor& cursor) {
  if (!cursor.peek_ident("where")) return {};
  const std::uint32_t where = cursor.advance();
  AngleNesting nesting;
  while (!cursor.at_end()) {
    if (nesting.depth() == 0 && (cursor.peek_open(Delimiter::Brace) || cursor.peek_punct(';'))) break;
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(input_[index], index)) {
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
    if (stopped() || !definition_.field_list.push_back(field)) break;
    ++fields.count;
    if (cursor.at_end()) break;
    if (!cursor.peek_punct(',')) {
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
  field.attributes = skip_outer_attributes(cursor);
  if (stopped()) return field;
  field.visibility = eat_visibility(cursor);
  if (stopped()) return field;
  if (kind == FieldsKind::Named) {
    field.name = parse_name(cursor, "a field name");
    if (stopped()) return field;
    if (!cursor.peek_punct(':') || is_path_separator_at(input_, cursor.next_index())) {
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
    if (stopped() || !definition_.variants.push_back(variant)) return;
    if (cursor.at_end()) return;
    if (!cursor.peek_punct(',')) return fail_expected("`,` or `}` after a variant", cursor);
    cursor.advance();
  }
}

Variant Parser::parse_variant(Cursor& cursor) {
  Variant variant;
  variant.attributes = skip_outer_attributes(cursor);
  if (stopped()) return variant;
  // The host rejects a visibility on a variant later on, so it is only
  // stepped over here.
  eat_visibility(cursor);
  if (stopped()) return variant;
  variant.ident = parse_name(cursor, "a variant name");
  if (stopped()) return variant;
  if (cursor.peek_open(Delimiter::Parenthesis)) {
    variant.fields = parse_fields(cursor.enter_group(), FieldsKind::Unnamed);
  } else if (cursor.peek_open(Delimiter::Brace)) {
    variant.fields = parse_fields(cursor.enter_group(), FieldsKind::Named);
  }
  if (stopped()) return variant;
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
TokenRange Parser::parse_type(Cursor& cursor) {
  const std::uint32_t first = cursor.position();
  AngleNesting nesting;
  bool empty = true;
  while (!cursor.at_end()) {
    if (nesting.depth() == 0 && (cursor.peek_punct(',') || cursor.peek_punct('=') || cursor.peek_punct(';'))) {
      break;
    }
    const std::uint32_t index = cursor.next_index();
    if (!nesting.step(input_[index], index)) {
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
// or the end of the group, taking in surrounding invisible markers as
// `parse_type` does.
TokenRange Parser::parse_expression(Cursor& cursor) {
  const std::uint32_t first = cursor.position();
  if (cursor.at_end() || cursor.peek_punct(',')) {
    fail_expected("an expression after `=`", cursor);
    return {};
  }
  ExpressionNesting nesting;
  while (!cursor.at_end()) {
    if (nesting.depth() == 0 && cursor.peek_punct(',')) break;
    const std::uint32_t index = cursor.advance();
    nesting.step(input_[index], index);
  }
  if (nesting.depth() > 0) fail_unclosed_arguments(nesting.outermost_open());
  return TokenRange{first, cursor.next_index()};
}

// The name of a type, field or variant: any identifier but a reserved word.
std::uint32_t Parser::parse_name(Cursor& cursor, Text expected) {
  const Token* name = cursor.peek();
  if (name == nullptr || name->kind != TokenKind::Ident || is_reserved_word(name->text)) {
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
  const Token& token = input_[index];
  if (token.kind == TokenKind::Open) return {index, token.partner};
  if (is_lifetime_at(input_, index) || is_path_separator_at(input_, index)) return {index, index + 1};
  return {index, index};
}

// Records the parse's first error; a later one, which only an error already
// recorded can cause, is not kept.
void Parser::fail(Text message, std::uint32_t first, std::uint32_t last) {
  if (stopped_) return;
  stopped_ = true;
  error_ = Diagnostic{message, input_[first].span, input_[last].span};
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
  error_ = Diagnostic{message, last, last};
}

}  // namespace

Parsed parse_type_definition(Arena& arena, TokenSlice input) {
  Parsed parsed(arena);
  if (input.size() >= UINT32_MAX) {
    parsed.error = Diagnostic{"the input has too many tokens", Span::call_site(), Span::call_site()};
    return parsed;
  }
  const std::uint32_t unbalanced = find_unbalanced_delimiter(arena, input);
  if (arena.out_of_memory()) return parsed;
  if (unbalanced < input.size()) {
    const Span span = input[unbalanced].span;
    parsed.error = Diagnostic{
        build_message(arena, {"unbalanced ", describe(arena, input, unbalanced), " in the input"}), span, span};
    return parsed;
  }
  Parser(arena, input, parsed).parse_type_definition();
  return parsed;
}

bool copy_balanced(TokenSlice input, TokenRange range, TokenStream& out) {
  if (range.empty() || range.end > input.size()) return true;
  const std::uint32_t count = range.end - range.begin;
  // Pair the delimiters of the range with a stack of its own rather than
  // through `partner`, so that only groups opened and closed inside the range
  // are kept. A group holds a kept token when one was kept after it opened:
  // every token kept since then lies inside it.
  Arena& arena = out.arena();
  Array<bool> kept(arena);                 // for each token, by its offset in the range
  Array<std::uint32_t> open_groups(arena);  // the offsets of the groups opened and not yet closed
  if (!kept.resize(count)) return false;
  std::uint32_t kept_end = 0;  // one past the offset of the last token kept
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    const Token& token = input[range.begin + offset];
    if (token.kind == TokenKind::Open) {
      if (!open_groups.push_back(offset)) return false;
      continue;
    }
    if (token.kind == TokenKind::Close) {
      if (open_groups.empty() || input[range.begin + open_groups.back()].delimiter != token.delimiter) continue;
      const std::uint32_t opener = open_groups.back();
      open_groups.pop_back();
      const bool holds_tokens = kept_end > opener;
      if (token.delimiter == Delimiter::None && !holds_tokens) continue;
      kept[opener] = true;
    }
    kept[offset] = true;
    kept_end = offset + 1;
  }
  if (!out.reserve(out.size() + count)) return false;
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    if (kept[offset] && !out.push(input[range.begin + offset])) return false;
  }
  return true;
}

}  // namespace zorv
