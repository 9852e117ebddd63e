#include "viewer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "derived_types.h"
#include "expand.h"
#include "printer.h"
#include "source_position.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"

namespace zorv::viewer {
namespace {

// The lines of the help hold at most this many characters.
constexpr std::size_t kHelpWidth = 78;

constexpr std::string_view kUsageLine = "usage: zorv-expand [OPTIONS] [FILE]\n";

constexpr std::string_view kOptionsHelp = R"(
Options:
  --derive NAME   show only the expansions of the derive NAME
  --tokens        print the tokens of each expansion instead of Rust code
  --no-rustfmt    lay the code out without rustfmt, even when it is installed
  -h, --help      print this help

Exit status: 0 when every expansion succeeded, 1 when a derive refused a type
or a type did not parse, 2 for a usage error or input that cannot be read.
)";

// The names of the derives in the order of the core's table, `, ` between
// two but `last_separator` before the last.
std::string derive_names(std::string_view last_separator) {
  std::string names;
  const std::uint32_t count = derive_count();
  for (std::uint32_t number = 0; number < count; ++number) {
    if (number > 0) names += number + 1 == count ? last_separator : ", ";
    names += derive_name(static_cast<Derive>(number));
  }
  return names;
}

// `paragraph`, its words separated by single spaces, broken into lines of at
// most `kHelpWidth` characters.
std::string wrapped(std::string_view paragraph) {
  std::string out;
  std::size_t line_start = 0;
  while (!paragraph.empty()) {
    const std::string_view word = paragraph.substr(0, paragraph.find(' '));
    paragraph.remove_prefix(word.size() < paragraph.size() ? word.size() + 1 : word.size());
    if (out.size() > line_start) {
      if (out.size() - line_start + 1 + word.size() > kHelpWidth) {
        out += '\n';
        line_start = out.size();
      } else {
        out += ' ';
      }
    }
    out += word;
  }
  return out + '\n';
}

// The help, which names the derives of the core's table.
std::string usage() {
  const std::string description =
      "Shows the code that zorv-derive's derives generate for the types of a Rust source file: every struct, enum "
      "and union whose #[derive(...)] names one of " +
      derive_names(" and ") + ". FILE is read from standard input when it is `-` or left out.";
  return std::string(kUsageLine) + "\n" + wrapped(description) + std::string(kOptionsHelp);
}

struct Options {
  std::string_view path = "-";
  std::optional<Derive> derive;
  bool tokens = false;
  bool rustfmt = true;
  bool help = false;
};

struct UsageError {
  std::string message;
};

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

std::variant<Options, UsageError> parse_command_line(const std::vector<std::string_view>& arguments) {
  Options options;
  bool have_path = false;
  bool only_paths = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool is_option = !only_paths && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      if (have_path) {
        return UsageError{"more than one input file: " + quoted(options.path) + " and " + quoted(argument)};
      }
      options.path = argument;
      have_path = true;
    } else if (argument == "--") {
      only_paths = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--tokens") {
      options.tokens = true;
    } else if (argument == "--no-rustfmt") {
      options.rustfmt = false;
    } else if (argument == "--derive" || argument.substr(0, 9) == "--derive=") {
      std::string_view name;
      if (argument.size() > 8) {
        name = argument.substr(9);
      } else if (i + 1 < arguments.size()) {
        name = arguments[++i];
      } else {
        return UsageError{"--derive needs the name of a derive"};
      }
      if (options.derive) return UsageError{"--derive given twice"};
      options.derive = derive_named(name);
      if (!options.derive) {
        return UsageError{quoted(name) + " is not one of the derives: " + derive_names(", ")};
      }
    } else {
      return UsageError{"unknown option " + quoted(argument)};
    }
  }
  return options;
}

std::string_view read_failure(const ReadResult& read) {
  switch (read.status) {
    case ReadStatus::NotFound: return "no such file";
    case ReadStatus::IsDirectory: return "it is a directory";
    case ReadStatus::PermissionDenied: return "permission denied";
    case ReadStatus::Read:
    case ReadStatus::Failed: break;
  }
  return read.text;
}

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[at + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
    }
    at += length;
  }
  return true;
}

// What is wrong with the input as Rust source text, if anything.
std::optional<std::string_view> content_problem(std::string_view text) {
  if (text.empty()) return "is empty";
  if (text.find('\0') != std::string_view::npos) return "is not a text file: it holds a NUL byte";
  if (!is_utf8(text)) return "is not a text file: it is not UTF-8";
  return std::nullopt;
}

// One file being viewed: its name as messages give it, its tokens and the
// positions they came from.
class File {
 public:
  File(std::string_view name, std::string_view source, LexedSource lexed)
      : name_(name), source_(source), lines_(source), lexed_(std::move(lexed)) {}

  const TokenStream& tokens() const { return lexed_.tokens; }

  std::string position_of(std::size_t token) const { return to_string(lines_.position(lexed_.offsets[token])); }

  std::string error(std::string_view position, std::string_view message) const {
    return message_line("error", position, message);
  }

  std::string message_line(std::string_view level, std::string_view position, std::string_view message) const {
    return std::string(level) + ": " + name_ + ":" + std::string(position) + ": " + std::string(message) + "\n";
  }

  /// The source text of the tokens `first` to `last` on one line: each run
  /// of white space in it one space, or none after `(` and before `)`.
  std::string text_of(std::size_t first, std::size_t last) const {
    const Token& end = lexed_.tokens[last];
    const std::size_t end_offset = lexed_.offsets[last] + (end.kind == TokenKind::Close ? 1 : end.text.size());
    std::string text;
    bool after_space = false;
    for (const char c : source_.substr(lexed_.offsets[first], end_offset - lexed_.offsets[first])) {
      const bool is_space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (is_space) {
        after_space = true;
        continue;
      }
      if (after_space && text.back() != '(' && c != ')') text += ' ';
      text += c;
      after_space = false;
    }
    return text;
  }

 private:
  std::string name_;
  std::string_view source_;
  LineIndex lines_;
  LexedSource lexed_;
};

// The `cfg` that guards a derive inside `cfg_attr`s: ` when cfg(test)`, or
// ` when cfg(all(outer, inner))` for nested ones; nothing for a plain one.
std::string guard_of(const File& file, const DerivedType& type, const DeriveRequest& request) {
  std::vector<std::string> conditions;
  for (std::optional<std::size_t> at = request.condition; at; at = type.conditions[*at].outer) {
    conditions.push_back(file.text_of(type.conditions[*at].first, type.conditions[*at].last));
  }
  if (conditions.empty()) return "";
  if (conditions.size() == 1) return " when cfg(" + conditions[0] + ")";
  std::string all;
  for (auto condition = conditions.rbegin(); condition != conditions.rend(); ++condition) {
    all += (all.empty() ? "" : ", ") + *condition;
  }
  return " when cfg(all(" + all + "))";
}

// One derived type: its tokens as a derive receives them, and what the
// derives make of them.
class TypeView {
 public:
  TypeView(const File& file, const DerivedType& type) : file_(file), type_(type) {
    for (std::size_t at = type.first; at <= type.last; ++at) input_.push(file.tokens()[at]);
    mark_as_input(input_);
  }

  /// The position in the file of an input span, or of the type's name for
  /// the call site.
  std::string position_of(Span span) const {
    return file_.position_of(span.is_call_site() ? type_.name : type_.first + span.input_index());
  }

  /// Reports the parser's messages, when the type does not parse. A type
  /// that parses but has generic parameters gets a warning: the impls name
  /// it without them, and the compiler's errors about that never mention
  /// the derives.
  bool parses(std::string& err) const {
    const Parsed parsed = parse_type_definition(input_);
    if (parsed.failed()) {
      err += file_.error(position_of(parsed.error.start), parsed.error.message);
      return false;
    }
    // More than the `<>` of no parameters.
    const TokenRange generics = parsed.definition.generics;
    if (generics.end - generics.begin > 2) {
      const std::string type(name());
      err += file_.message_line("warning", file_.position_of(type_.name),
                                type + " has generic parameters; the derives write `impl ... for " + type +
                                    "` without them, which does not compile");
    }
    return true;
  }

  /// A note when the type is written with a macro's `$` fragments: it is
  /// then part of a macro's body, and only the macro's uses make types.
  std::optional<std::string> macro_note() const {
    for (std::size_t at = 0; at < input_.size(); ++at) {
      if (!input_[at].is_punct('$')) continue;
      const bool named = at + 1 < input_.size() && input_[at + 1].kind == TokenKind::Ident;
      const std::string fragment = named ? "$" + std::string(input_[at + 1].text) : "$";
      return file_.message_line("note", file_.position_of(type_.first + at),
                                "this type is part of a macro, whose uses fill in `" + fragment +
                                    "`; it is not expanded here");
    }
    return std::nullopt;
  }

  /// The tokens that `derive` generates, or nothing after reporting why the
  /// host would get none.
  std::optional<TokenStream> expansion(Derive derive, std::string& err) const {
    Expansion expansion = expand(derive, input_);
    if (expansion.refused()) {
      err += file_.error(file_.position_of(type_.name), expansion.refusal);
      return std::nullopt;
    }
    return std::move(expansion.tokens);
  }

  std::string dump(TokenSlice tokens) const {
    std::string out;
    for (const Token& token : tokens) {
      out += kind_name(token.kind);
      out += ' ';
      if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
        out += delimiter_name(token.delimiter);
      } else {
        out += token.text;
      }
      if (token.kind == TokenKind::Punct) out += token.spacing == Spacing::Joint ? " joint" : " alone";
      out += token.span.is_call_site() ? " @call" : " @" + position_of(token.span);
      out += '\n';
    }
    return out;
  }

  std::string_view name() const { return file_.tokens()[type_.name].text; }

 private:
  const File& file_;
  const DerivedType& type_;
  TokenStream input_;
};

}  // namespace

Outcome run(const std::vector<std::string_view>& arguments, Host& host) {
  Outcome outcome;
  auto parsed = parse_command_line(arguments);
  if (const auto* usage_error = std::get_if<UsageError>(&parsed)) {
    outcome.status = kUnusable;
    outcome.err = "error: " + usage_error->message + " (see zorv-expand --help)\n";
    return outcome;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    outcome.out = usage();
    return outcome;
  }

  const std::string name = options.path == "-" ? "<stdin>" : std::string(options.path);
  const ReadResult read = host.read(options.path);
  if (read.status != ReadStatus::Read) {
    outcome.status = kUnusable;
    outcome.err = "error: cannot read " + name + ": " + std::string(read_failure(read)) + "\n";
    return outcome;
  }
  if (const auto problem = content_problem(read.text)) {
    outcome.status = kUnusable;
    outcome.err = "error: " + name + " " + std::string(*problem) + "\n";
    return outcome;
  }
  LexedSource lexed = lex(read.text);
  if (lexed.failed()) {
    const LexError& error = lexed.error;
    outcome.status = kUnusable;
    outcome.err =
        "error: " + name + ":" + to_string(LineIndex(read.text).position(error.offset)) + ": " + error.message + "\n";
    return outcome;
  }
  const File file(name, read.text, std::move(lexed));

  const auto is_shown = [&](const DeriveRequest& request) {
    return !options.derive || request.derive == *options.derive;
  };
  bool any = false;
  for (const DerivedType& type : find_derived_types(file.tokens())) {
    if (std::none_of(type.derives.begin(), type.derives.end(), is_shown)) continue;
    any = true;
    const TypeView view(file, type);
    if (const std::optional<std::string> note = view.macro_note()) {
      outcome.err += *note;
      continue;
    }
    if (!view.parses(outcome.err)) {
      outcome.status = kRefused;
      continue;
    }
    for (const DeriveRequest& request : type.derives) {
      if (!is_shown(request)) continue;
      const std::optional<TokenStream> tokens = view.expansion(request.derive, outcome.err);
      if (!tokens) {
        outcome.status = kRefused;
        continue;
      }
      if (!outcome.out.empty()) outcome.out += '\n';
      outcome.out += "// " + std::string(view.name()) + ": derive(" + std::string(derive_name(request.derive)) + ")" +
                     guard_of(file, type, request) + "\n";
      outcome.out += options.tokens ? view.dump(*tokens) : print_rust(*tokens);
    }
  }
  if (!any) {
    const std::string derives = options.derive ? quoted(derive_name(*options.derive)) : "one of zorv-derive's derives";
    outcome.err += "note: " + name + ": no struct, enum or union derives " + derives + "\n";
  }

  if (options.rustfmt && !options.tokens && !outcome.out.empty()) {
    RustfmtResult formatted = host.rustfmt(outcome.out);
    if (formatted.status == RustfmtStatus::Formatted) {
      outcome.out = std::move(formatted.text);
    } else if (formatted.status == RustfmtStatus::Failed) {
      const std::string_view message = formatted.text;
      outcome.err += "note: rustfmt failed, so the code is laid out without it: " +
                     std::string(message.substr(0, message.find('\n'))) + "\n";
    }
  }
  return outcome;
}

}  // namespace zorv::viewer
