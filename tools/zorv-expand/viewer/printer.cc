#include "printer.h"

#include <cstddef>
#include <vector>

namespace zorv::viewer {
namespace {

// Words after which a `(`, `<` or `::` is not a call, generic arguments or
// a path continued, and so is spaced off.
bool is_keyword(const Token& token) {
  static constexpr Text kKeywords[] = {
      "as",     "const",  "dyn",   "else",  "enum",  "extern", "fn",  "for",   "if",    "impl",
      "in",     "let",    "loop",  "match", "mod",   "move",   "mut", "pub",   "ref",   "return",
      "static", "struct", "trait", "type",  "union", "unsafe", "use", "where", "while",
  };
  if (token.kind != TokenKind::Ident) return false;
  for (const Text keyword : kKeywords) {
    if (token.text == keyword) return true;
  }
  return false;
}

bool is_joint_punct(const Token& token) { return token.kind == TokenKind::Punct && token.spacing == Spacing::Joint; }

class Printer {
 public:
  explicit Printer(TokenSlice tokens) : tokens_(tokens) {}

  std::string run() {
    for (std::size_t at = 0; at < tokens_.size(); ++at) at = print(at);
    line_break();
    return std::move(out_);
  }

 private:
  // The roles a `<`, `>` or `|` plays, decided when it is printed.
  enum class Role { Other, GenericOpen, GenericClose, ClosureOpen, ClosureClose };

  struct Group {
    Delimiter delimiter;
    bool is_attribute;
    std::size_t angles;  // generic argument lists open inside the group
  };

  // Prints the token at `at` and returns the index of the last token it
  // took: an empty brace group prints as a whole.
  std::size_t print(std::size_t at) {
    const Token& token = tokens_[at];
    if (token.is_invisible()) return at;
    switch (token.kind) {
      case TokenKind::Open: return open(at);
      case TokenKind::Close: close(at); return at;
      default: break;
    }
    const Role role = role_of(at);
    write(at, role, token.text);
    if (token.is_punct(';') && breaks_lines()) line_break();
    // A `,` between braces ends a match arm or a field, unless it separates
    // generic arguments.
    if (token.is_punct(',') && !groups_.empty() && groups_.back().delimiter == Delimiter::Brace && angles() == 0) {
      line_break();
    }
    return at;
  }

  std::size_t open(std::size_t at) {
    const Token& token = tokens_[at];
    if (token.delimiter == Delimiter::Brace) {
      if (token.partner == at + 1) {
        write(at, Role::Other, pair_text(Delimiter::Brace));
        after_brace(at + 1);
        return at + 1;
      }
      write(at, Role::Other, delimiter_text(token));
      ++indent_;
      line_break();
    } else {
      write(at, Role::Other, delimiter_text(token));
    }
    const bool is_attribute =
        token.delimiter == Delimiter::Bracket && at > 0 && tokens_[at - 1].is_punct('#') && breaks_lines();
    groups_.push_back(Group{token.delimiter, is_attribute, 0});
    return at;
  }

  void close(std::size_t at) {
    const Token& token = tokens_[at];
    const Group group = groups_.empty() ? Group{token.delimiter, false, 0} : groups_.back();
    if (!groups_.empty()) groups_.pop_back();
    if (token.delimiter == Delimiter::Brace) {
      line_break();
      if (indent_ > 0) --indent_;
      write(at, Role::Other, delimiter_text(token));
      after_brace(at);
      return;
    }
    write(at, Role::Other, delimiter_text(token));
    if (group.is_attribute) line_break();
  }

  // A closing brace ends its line unless what follows belongs to it:
  // `};`, `},`, `})` and `} else`.
  void after_brace(std::size_t close) {
    const std::size_t next = close + 1;
    if (next < tokens_.size()) {
      const Token& token = tokens_[next];
      if (token.is_punct(';') || token.is_punct(',') || token.is_punct('.') || token.is_punct('?') ||
          token.is_ident("else") || (token.kind == TokenKind::Close && token.delimiter != Delimiter::Brace)) {
        return;
      }
    }
    line_break();
  }

  // Whether `;` and attributes end lines here: between braces and at the
  // top, not inside `[u8; 4]` or an argument list.
  bool breaks_lines() const { return groups_.empty() || groups_.back().delimiter == Delimiter::Brace; }

  std::size_t& angles() { return groups_.empty() ? top_angles_ : groups_.back().angles; }

  Role role_of(std::size_t at) {
    const Token& token = tokens_[at];
    const Token* previous = at > 0 ? &tokens_[at - 1] : nullptr;
    const bool after_joint = previous != nullptr && is_joint_punct(*previous);
    if (token.is_punct('<') && token.spacing == Spacing::Alone && !after_joint) {
      ++angles();
      return Role::GenericOpen;
    }
    // `->` and `=>` inside generic arguments close nothing.
    if (token.is_punct('>') && angles() > 0 && !(after_joint && (previous->is_punct('-') || previous->is_punct('=')))) {
      --angles();
      return Role::GenericClose;
    }
    if (token.is_punct('|') && !after_joint) {
      if (in_closure_parameters_) {
        in_closure_parameters_ = false;
        return Role::ClosureClose;
      }
      if (previous == nullptr || !ends_operand(at - 1)) {
        in_closure_parameters_ = true;
        return Role::ClosureOpen;
      }
    }
    return Role::Other;
  }

  // Whether the token at `at` ends an operand, so that a `*`, `&` or `|`
  // after it is a binary operator.
  bool ends_operand(std::size_t at) const {
    const Token& token = tokens_[at];
    if (token.kind == TokenKind::Ident) return !is_keyword(token);
    if (token.kind == TokenKind::Literal || token.kind == TokenKind::Close) return true;
    return roles_.size() > at && roles_[at] == Role::GenericClose;
  }

  bool is_path_separator_end(std::size_t at) const {
    return at > 0 && tokens_[at].is_punct(':') && tokens_[at].spacing == Spacing::Alone &&
           tokens_[at - 1].is_punct(':') && is_joint_punct(tokens_[at - 1]);
  }

  bool space_before(std::size_t at, Role role) const {
    if (at == 0) return false;
    const Token& token = tokens_[at];
    const std::size_t before = at - 1;
    const Token& previous = tokens_[before];
    const Role previous_role = roles_[before];
    if (previous.kind == TokenKind::Open || token.kind == TokenKind::Close) return false;
    if (is_joint_punct(previous) || is_path_separator_end(before)) return false;
    if (previous_role == Role::GenericOpen || previous_role == Role::ClosureOpen) return false;
    if (role == Role::GenericClose || role == Role::ClosureClose) return false;
    if (token.is_punct(',') || token.is_punct(';') || token.is_punct('?')) return false;
    if (token.is_punct('.')) return !ends_operand(before);
    if (previous.is_punct('.') || previous.is_punct('#') || previous.is_punct('&')) return false;
    if (previous.is_punct('*') && (before == 0 || !ends_operand(before - 1))) return false;
    const bool after_name = previous.kind == TokenKind::Ident && !is_keyword(previous);
    if (token.is_punct(':')) {
      // `::` continues a path after a name or generic arguments; a lone
      // `:` follows what it annotates directly.
      if (token.spacing == Spacing::Alone) return false;
      return !(after_name || previous_role == Role::GenericClose);
    }
    if (token.is_open(Delimiter::Parenthesis)) {
      return !(after_name || previous_role == Role::GenericClose || previous.is_close(Delimiter::Parenthesis) ||
               previous.is_close(Delimiter::Bracket));
    }
    if (token.is_open(Delimiter::Bracket)) return !ends_operand(before);
    if (role == Role::GenericOpen) return !after_name;
    if (token.is_punct('!')) return !after_name;
    return true;
  }

  void write(std::size_t at, Role role, Text text) {
    if (roles_.size() <= at) roles_.resize(at + 1, Role::Other);
    if (at_line_start_) {
      out_.append(4 * indent_, ' ');
    } else if (space_before(at, role)) {
      out_ += ' ';
    }
    roles_[at] = role;
    out_.append(text.data(), text.size());
    at_line_start_ = false;
  }

  void line_break() {
    if (at_line_start_) return;
    out_ += '\n';
    at_line_start_ = true;
  }

  TokenSlice tokens_;
  std::string out_;
  std::vector<Role> roles_;
  std::vector<Group> groups_;
  std::size_t top_angles_ = 0;
  std::size_t indent_ = 0;
  bool at_line_start_ = true;
  bool in_closure_parameters_ = false;
};

}  // namespace

std::string print_rust(TokenSlice tokens) { return Printer(tokens).run(); }

}  // namespace zorv::viewer
