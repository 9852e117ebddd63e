/*
 * Decides whether a `cfg` predicate holds, and reads the options it is judged against. Options
 * come from text, one a line, through `set_printed` and `parse_cfg_option`; predicates come from
 * tokens through `Configuration::evaluate`. Both decode their values with `string_literal_value`,
 * so `"a"` and `r"a"` compare equal wherever they were written. `evaluate` looks names up through
 * `holds`, which loads the options on first use and keeps them for later predicates.
 */
#include "cfg.h"

#include <cstdint>

#include "core_types.h"
#include "names.h"

namespace zorv::viewer {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that passed `is_hex_digit`. Setting bit 0x20 turns an upper-case letter into
// lower case: `F` becomes `f`, which gives 5 + 10 = 15.
std::uint32_t hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  return static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
}

// The value of the body of a `"..."` literal, between its quotes.
std::optional<std::string> unescaped(std::string_view body) {
  std::string value;
  for (std::size_t at = 0; at < body.size();) {
    const char c = body[at];
    if (c != '\\') {
      value += c;
      ++at;
      continue;
    }
    // A backslash with nothing after it is no escape; the check also keeps the next read inside
    // the body.
    if (at + 1 >= body.size()) return std::nullopt;
    const char escape = body[at + 1];
    at += 2;
    switch (escape) {
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case '\\': value += '\\'; break;
      case '0': value += '\0'; break;
      case '\'': value += '\''; break;
      case '"': value += '"'; break;
      case 'x': {
        // Exactly two digits, the first at most 7, so the value stays within ASCII: `\x61` is 6 *
        // 16 + 1 = 97, the letter `a`, and `\x80` is refused.
        if (at + 2 > body.size() || body[at] < '0' || body[at] > '7' || !is_hex_digit(body[at + 1])) {
          return std::nullopt;
        }
        value += static_cast<char>(hex_value(body[at]) * 16 + hex_value(body[at + 1]));
        at += 2;
        break;
      }
      case 'u': {
        if (at >= body.size() || body[at] != '{') return std::nullopt;
        std::uint32_t code = 0;
        std::size_t digits = 0;
        for (++at; at < body.size() && body[at] != '}'; ++at) {
          if (body[at] == '_') continue;
          // Underscores are skipped before this count, so `00_e9` has four digits. The limit of
          // six keeps `code` at or below 0xFFFFFF, so it cannot overflow before the range check
          // below.
          if (!is_hex_digit(body[at]) || ++digits > 6) return std::nullopt;
          code = code * 16 + hex_value(body[at]);
        }
        // Refuses a missing `}`, an escape without digits, and numbers that are no Unicode scalar
        // value: those past 0x10FFFF and the surrogates.
        if (at >= body.size() || digits == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return std::nullopt;
        }
        ++at;
        append_utf8(value, code);
        break;
      }
      case '\n':
        // A line continuation: the line break and the white space after it
        // are no part of the value.
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\n' || body[at] == '\r')) ++at;
        break;
      default: return std::nullopt;
    }
  }
  return value;
}

// Bytes from 0x80 up count as letters, which lets names in UTF-8 through without decoding them.
// The cast is needed because plain `char` may be signed, and such bytes would then be negative.
bool is_name_character(char c, bool first) {
  const bool letter =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  return letter || (!first && c >= '0' && c <= '9');
}

// Also drops a `\r` at the end, so that lines ending in `\r\n` read like those ending in `\n`.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// `Whole` is the outermost list, which has no operator of its own; `evaluate` also uses it for a
// name that is no known operator.
enum class Operator { Whole, All, Any, Not };

// A predicate list being read: the whole predicate of an attribute, or the
// arguments of `all(...)`, `any(...)` or `not(...)`.
struct Frame {
  Operator op = Operator::Whole;
  std::size_t name = 0;  // the operator's token
  std::size_t end = 0;   // the token after the list
  // How many predicates of the list are complete; `Whole` and `Not` need exactly one.
  std::size_t count = 0;
  // The result so far, before `Not` is applied. It starts as true for `All` and false for the
  // others, which is what makes `all()` true and `any()` false.
  bool value = false;
};

// Only for frames other than `Whole`, whose `name` is just the first token of the predicate.
std::string_view operator_name(const TokenStream& tokens, const Frame& frame) {
  return as_view(tokens[frame.name].text);
}

}  // namespace

std::optional<std::string> string_literal_value(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"') {
    // A suffixed literal such as `"x"suffix` starts with a quote but does not end with one.
    if (text.back() != '"') return std::nullopt;
    return unescaped(text.substr(1, text.size() - 2));
  }
  if (text.empty() || text.front() != 'r') return std::nullopt;
  std::size_t hashes = 0;
  while (1 + hashes < text.size() && text[1 + hashes] == '#') ++hashes;
  const std::size_t open = 1 + hashes;
  // The length has to cover both quotes and the closing hashes; otherwise the single quote of `r"`
  // would pass as the opening and the closing one.
  if (open >= text.size() || text[open] != '"' || text.size() < open + 2 + hashes) return std::nullopt;
  // Counted back from the end by as many hashes as were opened. In `r#"a"#`, of six bytes, `open`
  // is 2 and `close` is 6 - 1 - 1 = 4, which leaves the one byte `a` between them.
  const std::size_t close = text.size() - 1 - hashes;
  if (text[close] != '"' || text.find_first_not_of('#', close + 1) != std::string_view::npos) return std::nullopt;
  return std::string(text.substr(open + 1, close - open - 1));
}

std::optional<CfgOption> parse_cfg_option(std::string_view text) {
  text = trimmed(text);
  std::size_t name_end = 0;
  while (name_end < text.size() && is_name_character(text[name_end], name_end == 0)) ++name_end;
  if (name_end == 0) return std::nullopt;
  CfgOption option{std::string(text.substr(0, name_end)), std::nullopt};
  const std::string_view rest = trimmed(text.substr(name_end));
  if (rest.empty()) return option;
  // Anything but `=` after the name is refused, so `a b` is no option.
  if (rest.front() != '=') return std::nullopt;
  option.value = string_literal_value(trimmed(rest.substr(1)));
  if (!option.value) return std::nullopt;
  return option;
}

bool CfgOptions::set_printed(std::string_view printed) {
  while (!printed.empty()) {
    const std::size_t line_end = printed.find('\n');
    const std::string_view line = trimmed(printed.substr(0, line_end));
    // The last line may lack its line break. Only the view moves, so `line` still points at valid
    // text.
    printed.remove_prefix(line_end == std::string_view::npos ? printed.size() : line_end + 1);
    if (line.empty()) continue;
    std::optional<CfgOption> option = parse_cfg_option(line);
    if (!option) return false;
    set(std::move(*option));
  }
  return true;
}

// `at` has to be the index of a real token. `evaluate` also passes the index just past a list,
// where the closing delimiter or the comma stands.
std::string found_token(const TokenStream& tokens, std::size_t at) {
  const Token& token = tokens[at];
  switch (token.kind) {
    case TokenKind::Open:
    case TokenKind::Close: {
      const std::string_view text = as_view(delimiter_text(token));
      return text.empty() ? "an invisible group" : "`" + std::string(text) + "`";
    }
    default: return "`" + std::string(as_view(token.text)) + "`";
  }
}

bool Configuration::holds(const CfgOption& option) {
  // Loads at most once per successful load; later predicates of this `Configuration` reuse the
  // stored options.
  if (!options_) options_ = load_();
  return options_->holds(option);
}

// Goes through the tokens once with an explicit stack of open lists. Each pass either closes the
// innermost list, steps over a comma, or reads the start of a predicate. For `all(unix,
// not(windows))` where only `unix` is set, `all` starts as true and stays so after `unix`; `not`
// collects false and closes as true; `all` closes as true and passes that to the outermost frame.
// Nothing is cut short, so an error after a deciding argument is still reported.
CfgVerdict Configuration::evaluate(const TokenStream& tokens, std::size_t first, std::size_t end,
                                   std::string_view attribute) {
  const auto failure = [](std::size_t token, std::string message) {
    return CfgVerdict{false, CfgError{token, std::move(message)}};
  };
  std::vector<Frame> frames{Frame{Operator::Whole, first, end, 0, false}};
  std::size_t at = first;
  bool after_predicate = false;
  while (true) {
    // Taken anew on each pass, because pushing or popping a frame invalidates the reference; the
    // branches that do so end in `continue`.
    Frame& frame = frames.back();
    if (at == frame.end) {
      if (frame.count == 0 && (frame.op == Operator::Whole || frame.op == Operator::Not)) {
        return failure(at, "expected a cfg predicate, found " + found_token(tokens, at));
      }
      const bool value = frame.op == Operator::Not ? !frame.value : frame.value;
      // The assumption is applied again to the final result. Names alone being true would make
      // `not(unix)` false.
      if (frame.op == Operator::Whole) return CfgVerdict{assume_all_ || value, std::nullopt};
      // `frame.end` has to be read before the pop destroys the frame.
      at = frame.end + 1;
      frames.pop_back();
      Frame& outer = frames.back();
      outer.value = outer.op == Operator::All   ? outer.value && value
                    : outer.op == Operator::Any ? outer.value || value
                                                : value;
      ++outer.count;
      after_predicate = true;
      continue;
    }
    if (after_predicate) {
      // A comma may also be the last token of a list: the next pass then finds the end with
      // `count` already at 1 or more.
      if (tokens[at].is_punct(',') && (frame.op != Operator::Whole || attribute == "cfg")) {
        ++at;
        after_predicate = false;
        continue;
      }
      const std::string expected =
          frame.op != Operator::Whole
              ? "`,` or `)` after an argument of `" + std::string(operator_name(tokens, frame)) + "`"
          : attribute == "cfg_attr" ? "`,` after the predicate of `cfg_attr`"
                                    : "`)` after the predicate of `" + std::string(attribute) + "`";
      return failure(at, "expected " + expected + ", found " + found_token(tokens, at));
    }
    // Reached only when another predicate follows a comma, so `unix,` passes and `unix, windows`
    // fails at `windows`.
    if ((frame.op == Operator::Whole || frame.op == Operator::Not) && frame.count == 1) {
      const std::string_view name = frame.op == Operator::Not ? std::string_view("not") : attribute;
      return failure(at,
                     "`" + std::string(name) + "` takes one predicate; combine several with `all(...)` or `any(...)`");
    }
    const Token& token = tokens[at];
    if (token.kind != TokenKind::Ident) {
      return failure(at, "expected a cfg predicate, found " + found_token(tokens, at));
    }
    // A raw identifier is compared without its prefix, so `r#unix` matches `unix`, but it is not
    // taken as an operator or a boolean.
    const bool raw = token.text.starts_with("r#");
    const std::string_view name = as_view(raw ? token.text.substr(2) : token.text);
    const std::size_t next = at + 1;
    if (next < frame.end && tokens[next].is_open(Delimiter::Parenthesis)) {
      Operator op = Operator::Whole;
      if (!raw && name == "all") op = Operator::All;
      if (!raw && name == "any") op = Operator::Any;
      if (!raw && name == "not") op = Operator::Not;
      if (op == Operator::Whole) {
        return failure(at, "unknown cfg operator `" + std::string(name) + "`; expected `all`, `any` or `not`");
      }
      frames.push_back(Frame{op, at, tokens[next].partner, 0, op == Operator::All});
      at = next + 1;
      continue;
    }
    bool value = false;
    if (next < frame.end && tokens[next].is_punct('=')) {
      // For `a =` this is the end of the list, so the bound keeps the closing token from being
      // taken as a value, and the message points at it.
      const std::size_t literal = next + 1;
      const std::optional<std::string> text = literal < frame.end && tokens[literal].kind == TokenKind::Literal
                                                  ? string_literal_value(as_view(tokens[literal].text))
                                                  : std::nullopt;
      if (!text) {
        return failure(literal, "expected a string literal after `" + std::string(name) + " =`, found " +
                                    found_token(tokens, literal));
      }
      // The order matters: when all is assumed, `holds` is not called and the options are not
      // loaded.
      value = assume_all_ || holds(CfgOption{std::string(name), *text});
      at = literal + 1;
    } else if (!raw && (name == "true" || name == "false")) {
      value = name == "true";
      at = next;
    } else {
      value = assume_all_ || holds(CfgOption{std::string(name), std::nullopt});
      at = next;
    }
    frame.value = frame.op == Operator::All   ? frame.value && value
                  : frame.op == Operator::Any ? frame.value || value
                                              : value;
    ++frame.count;
    after_predicate = true;
  }
}

}  // namespace zorv::viewer
