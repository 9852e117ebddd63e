#include "viewer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "cargo_metadata.h"
#include "cfg.h"
#include "core_types.h"
#include "derive_input.h"
#include "expand.h"
#include "file_scan.h"
#include "modules.h"
#include "names.h"
#include "printer.h"
#include "source_position.h"
#include "syntax/context.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/small_types.h"

namespace zorv::viewer {
namespace {

// The lines of the help hold at most this many characters.
constexpr std::size_t kHelpWidth = 78;

// A crate of this many files is large enough for a count of them on a
// terminal while they are read.
constexpr std::size_t kProgressFrom = 100;

constexpr std::string_view kOptionsHelp = R"(
Options:
  --cfg OPTION    take the cfg OPTION to hold: `name` or `key="value"`
  --features F    take the features F to hold, separated by commas or spaces
  --all-cfgs      show every configuration at once: every item, variant and
                  field whatever its cfg, with every cfg_attr applied
  --derive NAME   show only the expansions of the derive NAME
  --tokens        print the tokens of each expansion instead of Rust code
  --no-rustfmt    lay the code out without rustfmt, even when it is installed
  -h, --help      print this help
)";

constexpr std::string_view kCrateOptionLine =
    "  --crate         view the crate at PATH rather than one file (see below)\n";

constexpr std::string_view kCrateHelp = R"(
A crate is viewed from its roots, the library's and the programs' that cargo
metadata lists, through the files of its modules in module order, each under
a line with its path. PATH is the crate's directory or its Cargo.toml (by
default the package cargo finds from here), or a root file.
  --manifest-path PATH    the crate's Cargo.toml
  -p, --package NAME      the package to view, in a workspace
  --all-features          take every feature of the package to hold
  --no-default-features   leave out the package's default features
  --all-targets           view the examples, tests and benchmarks too
)";

constexpr std::string_view kStatusHelp = R"(
Exit status: 0 when every expansion succeeded, 1 when a derive refused a type
or a type did not parse, a cfg predicate is malformed, a module file is
missing or a zorv_traits attribute comes before the derive that introduces
it (or no derive does), 2 for a usage error or input that cannot be read. In
a macro's definition or invocation, whose expansion decides what the
compiler sees, none of these is more than a note.
)";

constexpr std::string_view kCfgHelp =
    "A cfg holds as for `cargo build` on this machine: the options that `rustc --print cfg` prints, "
    "debug_assertions, and those of --cfg and --features, with a crate's default features. Each expansion's "
    "header names the predicates that decided it: the type's, its derive's cfg_attr's, and those of the "
    "variants, fields and zorv_traits attributes that cfg keeps or leaves out.";

// The names of the derives in the order of the core's table, `, ` between
// two but `last_separator` before the last.
std::string derive_names(std::string_view last_separator) {
  std::string names;
  const std::uint32_t count = derive_count();
  for (std::uint32_t number = 0; number < count; ++number) {
    if (number > 0) names += number + 1 == count ? last_separator : ", ";
    names += as_view(derive_name(static_cast<Derive>(number)));
  }
  return names;
}

// `paragraph`, its words separated by single spaces, broken into lines of at
// most `kHelpWidth` characters.
std::string wrapped(std::string_view paragraph) {
  std::string out;
  std::size_t line_start = 0;
  while (!paragraph.empty()) {
    // Code in backquotes stays on one line.
    std::size_t end = 0;
    for (bool quoted = false; end < paragraph.size() && (quoted || paragraph[end] != ' '); ++end) {
      if (paragraph[end] == '`') quoted = !quoted;
    }
    const std::string_view word = paragraph.substr(0, end);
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
std::string usage(Program program) {
  if (program == Program::CargoSubcommand) {
    const std::string description =
        "Shows the code that zorv-derive's derives generate for the types of a crate: every struct, enum and "
        "union whose #[derive(...)] names one of " +
        derive_names(" and ") + ".";
    return "usage: cargo zorv-expand [OPTIONS] [PATH]\n\n" + wrapped(description) + std::string(kOptionsHelp) +
           std::string(kCrateHelp) + "\n" + wrapped(kCfgHelp) + std::string(kStatusHelp);
  }
  const std::string description =
      "Shows the code that zorv-derive's derives generate for the types of a Rust source file: every struct, enum "
      "and union whose #[derive(...)] names one of " +
      derive_names(" and ") + ". FILE is read from standard input when it is `-` or left out.";
  std::string options(kOptionsHelp);
  options.insert(options.find("  --derive"), kCrateOptionLine);
  return "usage: zorv-expand [OPTIONS] [FILE]\n       zorv-expand --crate [OPTIONS] [PATH]\n\n" + wrapped(description) +
         options + std::string(kCrateHelp) + "\n" + wrapped(kCfgHelp) + std::string(kStatusHelp);
}

struct Options {
  /// FILE, or the crate's PATH.
  std::optional<std::string_view> path;
  std::optional<Derive> derive;
  bool tokens = false;
  bool rustfmt = true;
  bool help = false;
  bool crate = false;
  bool all_cfgs = false;
  bool all_targets = false;
  std::vector<CfgOption> cfgs;
  FeatureSelection features;
  std::optional<std::string_view> package;
  std::optional<std::string_view> manifest_path;
};

struct UsageError {
  std::string message;
};

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// Reads the command line's options one at a time.
class CommandLine {
 public:
  explicit CommandLine(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  bool done() const { return next_ >= arguments_.size(); }
  std::string_view take() { return arguments_[next_++]; }

  // Whether `argument` is the option `name` (or `short_name`) that takes a
  // value, as `name VALUE` or `name=VALUE`; sets `value`, or `missing` when
  // no value follows.
  bool value_of(std::string_view argument, std::string_view name, std::string_view short_name, std::string_view& value,
                bool& missing) {
    missing = false;
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=') {
      value = argument.substr(name.size() + 1);
      return true;
    }
    if (argument != name && (short_name.empty() || argument != short_name)) return false;
    if (done()) {
      missing = true;
    } else {
      value = take();
    }
    return true;
  }

 private:
  const std::vector<std::string_view>& arguments_;
  std::size_t next_ = 0;
};

void add_features(std::string_view list, FeatureSelection& features) {
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(", ");
    const std::string_view name = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (!name.empty()) features.requested.emplace_back(name);
  }
}

std::variant<Options, UsageError> parse_command_line(const std::vector<std::string_view>& arguments, Program program) {
  Options options;
  options.crate = program == Program::CargoSubcommand;
  bool only_paths = false;
  CommandLine line(arguments);
  while (!line.done()) {
    const std::string_view argument = line.take();
    const bool is_option = !only_paths && argument.size() > 1 && argument[0] == '-';
    std::string_view value;
    bool missing = false;
    if (!is_option) {
      if (options.path) {
        return UsageError{"more than one input " + std::string(options.crate ? "crate: " : "file: ") +
                          quoted(*options.path) + " and " + quoted(argument)};
      }
      options.path = argument;
    } else if (argument == "--") {
      only_paths = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--tokens") {
      options.tokens = true;
    } else if (argument == "--no-rustfmt") {
      options.rustfmt = false;
    } else if (argument == "--all-cfgs") {
      options.all_cfgs = true;
    } else if (argument == "--crate" && program == Program::Viewer) {
      options.crate = true;
    } else if (argument == "--all-features") {
      options.features.all = true;
    } else if (argument == "--no-default-features") {
      options.features.no_default = true;
    } else if (argument == "--all-targets") {
      options.all_targets = true;
    } else if (line.value_of(argument, "--derive", "", value, missing)) {
      if (missing) return UsageError{"--derive needs the name of a derive"};
      if (options.derive) return UsageError{"--derive given twice"};
      options.derive = derive_named(value);
      if (!options.derive) {
        return UsageError{quoted(value) + " is not one of the derives: " + derive_names(", ")};
      }
    } else if (line.value_of(argument, "--cfg", "", value, missing)) {
      if (missing) return UsageError{"--cfg needs an option: `name` or `key=\"value\"`"};
      std::optional<CfgOption> option = parse_cfg_option(value);
      if (!option) return UsageError{"--cfg takes `name` or `key=\"value\"`, not " + quoted(value)};
      options.cfgs.push_back(std::move(*option));
    } else if (line.value_of(argument, "--features", "-F", value, missing)) {
      if (missing) return UsageError{"--features needs the names of features"};
      add_features(value, options.features);
    } else if (line.value_of(argument, "--package", "-p", value, missing)) {
      if (missing) return UsageError{"--package needs the name of a package"};
      options.package = value;
    } else if (line.value_of(argument, "--manifest-path", "", value, missing)) {
      if (missing) return UsageError{"--manifest-path needs the path of a Cargo.toml"};
      options.manifest_path = value;
    } else {
      return UsageError{"unknown option " + quoted(argument)};
    }
  }
  if (!options.crate) {
    const std::pair<bool, std::string_view> crate_only[] = {
        {options.features.all, "--all-features"},
        {options.features.no_default, "--no-default-features"},
        {options.all_targets, "--all-targets"},
        {options.package.has_value(), "--package"},
        {options.manifest_path.has_value(), "--manifest-path"},
    };
    for (const auto& [given, name] : crate_only) {
      if (given) return UsageError{std::string(name) + " views a crate, so it needs --crate"};
    }
  }
  if (options.all_cfgs && (!options.cfgs.empty() || !options.features.requested.empty() || options.features.all)) {
    return UsageError{"--all-cfgs shows every configuration, so it takes no --cfg or --features"};
  }
  if (options.manifest_path && options.path) {
    return UsageError{"the crate is named twice: " + quoted(*options.path) + " and --manifest-path " +
                      quoted(*options.manifest_path)};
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

// What keeps a file from being Rust source text, if anything.
std::optional<std::string_view> text_problem(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "is not a text file: it holds a NUL byte";
  if (!is_utf8(text)) return "is not a text file: it is not UTF-8";
  return std::nullopt;
}

// What is wrong with the input as Rust source text, if anything: the file
// the user names must hold some, where a module's file may be empty.
std::optional<std::string_view> content_problem(std::string_view text) {
  if (text.empty()) return "is empty";
  return text_problem(text);
}

// One file being viewed: its name as messages give it, its tokens and the
// positions they came from.
class File {
 public:
  File(std::string_view name, std::string_view source, LexedSource lexed)
      : name_(name), source_(source), lines_(source), lexed_(std::move(lexed)) {}

  const std::string& name() const { return name_; }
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

// `cfg(p)` for one predicate, `cfg(all(p, q))` for several.
std::string cfg_text(const File& file, const std::vector<PredicateTokens>& predicates) {
  if (predicates.size() == 1) return "cfg(" + file.text_of(predicates[0].first, predicates[0].second) + ")";
  std::string all;
  for (const PredicateTokens& predicate : predicates) {
    all += (all.empty() ? "" : ", ") + file.text_of(predicate.first, predicate.second);
  }
  return "cfg(all(" + all + "))";
}

// A derive's refusal, named by the derive unless its message starts with
// the name: several derives may refuse one type, each in its own words.
std::string refusal(Derive derive, std::string_view message) {
  const std::string name(as_view(derive_name(derive)));
  if (message.substr(0, name.size() + 2) == "`" + name + "`") return std::string(message);
  return "derive(" + name + "): " + std::string(message);
}

// One derived type: its tokens as the compiler hands them to a derive, and
// what the derives make of them.
class TypeView {
 public:
  TypeView(const File& file, const DerivedType& type, DeriveInput input)
      : file_(file), type_(type), input_(std::move(input)) {}

  /// The position in the file of an input span, or of the type's name for
  /// the call site.
  std::string position_of(Span span) const {
    return file_.position_of(span.is_call_site() ? type_.name : input_.origin[span.input_index()]);
  }

  /// Reports the parser's messages, when the type does not parse. A type
  /// that parses but has generic parameters gets a warning: the impls name
  /// it without them, and the compiler's errors about that never mention
  /// the derives.
  bool parses(std::string& err) const {
    Arena arena;
    Context context(arena);
    const TypeDefinition definition = parse_type_definition(context, input_.tokens);
    check_memory(arena);
    if (context.failed()) {
      err += failure(position_of(context.diagnostic().start), as_view(context.message()));
      return false;
    }
    // More than the `<>` of no parameters.
    const TokenRange generics = definition.generics;
    if (generics.end - generics.begin > 2) {
      const std::string type(name());
      err += file_.message_line("warning", file_.position_of(type_.name),
                                type + " has generic parameters; the derives write `impl ... for " + type +
                                    "` without them, which does not compile");
    }
    return true;
  }

  /// A warning for each name that the compiler may spell otherwise, as it
  /// normalises names to NFC and the viewer shows them as written.
  void warn_of_names(std::string& err) const {
    std::set<std::string_view> warned;
    for (std::size_t at = 0; at < input_.tokens.size(); ++at) {
      const Token& token = input_.tokens[at];
      if (token.kind != TokenKind::Ident || !warned.insert(as_view(token.text)).second) continue;
      const std::optional<char32_t> code = code_point_nfc_may_change(as_view(token.text));
      if (!code) continue;
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*code));
      err += file_.message_line("warning", file_.position_of(input_.origin[at]),
                                "`" + std::string(as_view(token.text)) + "` holds " + hex +
                                    ", which the compiler's NFC normalisation of names may compose or replace, "
                                    "so that its code and messages spell the name otherwise");
    }
  }

  /// A note when the type is written with a macro's `$` fragments: it is
  /// then part of a macro's body, and only the macro's uses make types.
  std::optional<std::string> macro_note() const {
    for (std::size_t at = 0; at < input_.tokens.size(); ++at) {
      if (!input_.tokens[at].is_punct('$')) continue;
      const bool named = at + 1 < input_.tokens.size() && input_.tokens[at + 1].kind == TokenKind::Ident;
      const std::string fragment = named ? "$" + std::string(as_view(input_.tokens[at + 1].text)) : "$";
      return file_.message_line(
          "note", file_.position_of(input_.origin[at]),
          "this type is part of a macro, whose uses fill in `" + fragment + "`; it is not expanded here");
    }
    // Even written out whole, it is the macro's uses that make it, once
    // each, or never.
    if (type_.macro == MacroPlace::Definition) {
      return file_.message_line("note", file_.position_of(type_.name),
                                "this type is part of a macro's definition, and only the macro's uses make it; it is "
                                "not expanded here");
    }
    return std::nullopt;
  }

  /// The tokens that `derive` generates, in `arena`, or nothing after
  /// reporting why the host would get none. A fault of the core, such as a
  /// template that does not instantiate, is thrown as `std::logic_error`,
  /// and its running out of memory as `std::bad_alloc`.
  std::optional<TokenStream> expansion(Arena& arena, Derive derive, std::string& err) const {
    Context context(arena);
    TokenStream tokens = expand(context, derive, input_.tokens);
    switch (context.failure()) {
      case FailureKind::None: break;
      case FailureKind::Refusal:
        err += failure(file_.position_of(type_.name), refusal(derive, as_view(context.message())));
        return std::nullopt;
      case FailureKind::ParseError:
      case FailureKind::Fault: throw std::logic_error(std::string(as_view(context.message())));
      case FailureKind::OutOfMemory: throw std::bad_alloc();
    }
    return tokens;
  }

  /// The line over an expansion: the type, the derive, and the predicates
  /// that decided what it shows.
  std::string header(const DeriveRequest& request) const {
    std::string line =
        "// " + std::string(name()) + ": derive(" + std::string(as_view(derive_name(request.derive))) + ")";
    std::vector<PredicateTokens> conditions = input_.conditions;
    std::vector<PredicateTokens> chain;
    const OuterAttributes& attributes = type_.attributes;
    for (std::optional<std::size_t> at = request.condition; at; at = attributes.conditions[*at].outer) {
      chain.emplace_back(attributes.conditions[*at].first, attributes.conditions[*at].last);
    }
    conditions.insert(conditions.end(), chain.rbegin(), chain.rend());
    if (!conditions.empty()) line += " when " + cfg_text(file_, conditions);
    for (const CfgDecision& decision : input_.decisions) {
      line += "; " + decision.subject + (decision.holds ? " when " : " left out by ") +
              cfg_text(file_, decision.predicates);
    }
    return line + "\n";
  }

  std::string dump(TokenSlice tokens) const {
    std::string out;
    for (const Token& token : tokens) {
      out += as_view(kind_name(token.kind));
      out += ' ';
      if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
        out += as_view(delimiter_name(token.delimiter));
      } else {
        out += as_view(token.text);
      }
      if (token.kind == TokenKind::Punct) out += token.spacing == Spacing::Joint ? " joint" : " alone";
      out += token.span.is_call_site() ? " @call" : " @" + position_of(token.span);
      out += '\n';
    }
    return out;
  }

  std::string_view name() const { return as_view(file_.tokens()[type_.name].text); }

  /// Whether the type's failures fail the run: not in a macro, whose
  /// expansion decides whether the compiler sees the type at all.
  bool fails_run() const { return type_.macro == MacroPlace::None; }

  /// The line of a failure of the type's, an error unless it stands in a macro.
  std::string failure(std::string_view position, std::string_view message) const {
    if (fails_run()) return file_.error(position, message);
    return file_.message_line("note", position,
                              std::string(message) + " (in a macro's " +
                                  (type_.macro == MacroPlace::Definition ? "definition" : "invocation") +
                                  ", so the compiler meets it only if the macro's expansion holds it)");
  }

 private:
  const File& file_;
  const DerivedType& type_;
  DeriveInput input_;
};

// A crate root to view from: a target's root file.
struct CrateRoot {
  FilePath file;
  /// What its file's heading names it by: `lib demo`, `bin demo`.
  std::string label;
  /// The name its module paths start with.
  std::string crate_name;
  std::vector<std::string> features;
  CrateNames crates;
  /// The index of its package among those viewed.
  std::size_t package = 0;
};

// A module file still to view.
struct PendingModule {
  FilePath file;
  std::string text;
  ModuleDirectory directory;
  std::string module_path;
  /// The files of the modules around it, the root's first, so that a module
  /// that declares itself is caught.
  std::vector<std::string> ancestors;
  /// The file, by its index among the crate's, and the scope of its `mod`
  /// declaration, and the module's name; none for the root.
  std::optional<std::pair<std::size_t, std::size_t>> declared_at;
  std::string name;
};

// A file of a crate, read and scanned, waiting for the crate's imports; or
// only a message, about a file that could not be.
struct CrateFile {
  std::string text;
  Arena arena;  // the file's tokens
  std::optional<File> file;
  FileScan scan;
  std::string heading;
  /// The messages about it, or about the modules it declares, to come
  /// after its expansions.
  std::string messages;
};

// A crate root's files, read and scanned, and what resolves their paths.
struct CrateView {
  CrateView(const CrateNames& crates, Configuration configuration)
      : resolver(crates, true), configuration(std::move(configuration)) {}

  CrateResolver resolver;
  Configuration configuration;
  std::vector<std::unique_ptr<CrateFile>> files;
  /// Each file's index among the resolver's.
  std::vector<std::size_t> indices;
  /// Why its root could not be read, if it could not.
  std::string messages;
};

// What `cargo metadata` and `rustc --print cfg` need: their first line of
// complaint.
std::string first_line(std::string_view text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  return line.empty() ? "it failed without a word" : std::string(line);
}

std::string trimmed_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

class Session {
 public:
  Session(const Options& options, Host& host) : options_(options), host_(host) {}

  void view_source_file() {
    const std::string_view path = options_.path.value_or("-");
    const std::string name = path == "-" ? "<stdin>" : std::string(path);
    if (path == "-" && host_.is_terminal(Stream::Input)) {
      host_.tell(
          "zorv-expand: reading Rust source from standard input until Ctrl-D; "
          "to view a file, pass its path: zorv-expand FILE\n");
    }
    const ReadResult read = host_.read(path);
    if (read.status != ReadStatus::Read) {
      fail(kUnusable, "error: cannot read " + name + ": " + std::string(read_failure(read)) + "\n");
      return;
    }
    if (const auto problem = content_problem(read.text)) {
      fail(kUnusable, "error: " + name + " " + std::string(*problem) + "\n");
      return;
    }
    Arena arena;  // the file's tokens
    Context lexing(arena);
    LexedSource lexed = lex(lexing, as_text(read.text));
    check_memory(arena);
    if (lexing.failed()) {
      fail(kUnusable, "error: " + name + ":" + to_string(LineIndex(read.text).position(lexed.error_offset)) + ": " +
                          std::string(as_view(lexing.message())) + "\n");
      return;
    }
    const File file(name, read.text, std::move(lexed));
    Configuration configuration = configuration_for(options_.features.requested);
    FileScan scan = scan_file(file.tokens(), configuration, CrateNames{});
    view_file(file, scan, configuration, "");
    note_if_nothing_shown(name);
  }

  void view_crate() {
    std::vector<CrateRoot> roots;
    if (!crate_roots(roots)) return;
    // A program, an example or a test may reach derives through its
    // package's library: every root is read before any is shown.
    std::vector<std::unique_ptr<CrateView>> views;
    for (const CrateRoot& root : roots) views.push_back(read_crate_root(root));
    for (std::size_t k = 0; k < roots.size(); ++k) {
      if (!roots[k].crates.library) continue;
      for (std::size_t other = 0; other < roots.size(); ++other) {
        if (roots[other].package == roots[k].package && roots[other].crate_name == *roots[k].crates.library) {
          views[k]->resolver.add_library(views[other]->resolver);
        }
      }
    }
    for (const std::unique_ptr<CrateView>& view : views) show_crate_root(*view);
    if (progress_shown_) host_.tell("\r" + std::string(40, ' ') + "\r");
    note_if_nothing_shown(roots.empty() ? std::string("the crate") : "the crate of " + roots[0].file.shown);
  }

  Outcome finish() {
    if (options_.rustfmt && !options_.tokens && !outcome_.out.empty()) {
      RustfmtResult formatted = host_.rustfmt(outcome_.out);
      if (formatted.status == RustfmtStatus::Formatted) {
        outcome_.out = std::move(formatted.text);
      } else if (formatted.status == RustfmtStatus::Failed) {
        const std::string_view message = formatted.text;
        outcome_.err += "note: rustfmt failed, so the code is laid out without it: " +
                        std::string(message.substr(0, message.find('\n'))) + "\n";
      }
    }
    return std::move(outcome_);
  }

 private:
  void fail(int status, std::string message) {
    outcome_.status = std::max(outcome_.status, status);
    outcome_.err += message;
  }

  // The options of `rustc --print cfg`, looked up once for the whole run.
  const CfgOptions& host_options() {
    if (host_options_) return *host_options_;
    host_options_.emplace();
    const ProgramResult printed = host_.run_program({"rustc", "--print", "cfg"});
    std::string problem;
    if (printed.status == ProgramStatus::Missing) {
      problem = "rustc is not installed";
    } else if (printed.status == ProgramStatus::Failed) {
      problem = first_line(printed.text);
    } else if (!host_options_->set_printed(printed.text)) {
      problem = "it printed what is no cfg option";
    }
    if (!problem.empty()) {
      outcome_.err += "warning: `rustc --print cfg` failed (" + problem +
                      "), so no option of this machine's holds, only debug_assertions and those given\n";
    }
    return *host_options_;
  }

  Configuration configuration_for(std::vector<std::string> features) {
    return Configuration(
        [this, features = std::move(features)] {
          CfgOptions options = host_options();
          options.set(CfgOption{"debug_assertions", std::nullopt});
          for (const std::string& feature : features) options.set(CfgOption{"feature", feature});
          for (const CfgOption& option : options_.cfgs) options.set(option);
          return options;
        },
        options_.all_cfgs);
  }

  // A note when no type is shown, unless an error already says why.
  void note_if_nothing_shown(const std::string& name) {
    if (shown_any_ || outcome_.status != kSucceeded) return;
    const std::string derives =
        options_.derive ? quoted(as_view(derive_name(*options_.derive))) : "one of zorv-derive's derives";
    outcome_.err += "note: " + name + ": no struct, enum or union derives " + derives;
    if (left_out_ > 0) {
      outcome_.err += "; cfg leaves out " + std::to_string(left_out_) + (left_out_ == 1 ? " derive" : " derives") +
                      " of ours (--all-cfgs shows them)";
    }
    outcome_.err += "\n";
  }

  bool is_shown(const DeriveRequest& request) const { return !options_.derive || request.derive == *options_.derive; }

  // Prints the expansions of a lexed and scanned file, with `heading` over
  // the first of them, and its messages in source order.
  void view_file(const File& file, const FileScan& scan, Configuration& configuration, const std::string& heading) {
    left_out_ += scan.left_out;
    std::set<std::pair<std::size_t, std::string>> reported;
    std::size_t next_finding = 0;
    const auto report_findings_before = [&](std::size_t token) {
      for (; next_finding < scan.findings.size() && scan.findings[next_finding].token < token; ++next_finding) {
        const Finding& finding = scan.findings[next_finding];
        if (!reported.emplace(finding.token, finding.message).second) continue;
        if (finding.level == "error") outcome_.status = std::max(outcome_.status, kRefused);
        outcome_.err += file.message_line(finding.level, file.position_of(finding.token), finding.message);
      }
    };
    bool headed = heading.empty();
    for (const DerivedType& type : scan.types) {
      report_findings_before(type.first);
      if (std::none_of(type.derives.begin(), type.derives.end(),
                       [&](const DeriveRequest& request) { return is_shown(request); })) {
        continue;
      }
      shown_any_ = true;
      Arena input_arena;  // the type's tokens as the derives see them
      DeriveInput input = derive_input(input_arena, file.tokens(), type, configuration);
      if (!input.errors.empty()) {
        const TypeView view(file, type, DeriveInput(input_arena));
        for (const CfgError& error : input.errors) {
          if (reported.emplace(error.token, error.message).second) {
            outcome_.err += view.failure(file.position_of(error.token), error.message);
          }
        }
        if (view.fails_run()) outcome_.status = std::max(outcome_.status, kRefused);
        continue;
      }
      const TypeView view(file, type, std::move(input));
      if (const std::optional<std::string> note = view.macro_note()) {
        outcome_.err += *note;
        continue;
      }
      if (!view.parses(outcome_.err)) {
        if (view.fails_run()) outcome_.status = std::max(outcome_.status, kRefused);
        continue;
      }
      view.warn_of_names(outcome_.err);
      bool shown = false;
      for (const DeriveRequest& request : type.derives) {
        if (!is_shown(request)) continue;
        Arena arena;  // what the expansion makes
        const std::optional<TokenStream> tokens = view.expansion(arena, request.derive, outcome_.err);
        if (!tokens) {
          if (view.fails_run()) outcome_.status = std::max(outcome_.status, kRefused);
          continue;
        }
        if (!outcome_.out.empty()) outcome_.out += '\n';
        if (!headed) {
          outcome_.out += heading;
          headed = true;
        }
        outcome_.out += view.header(request);
        outcome_.out += options_.tokens ? view.dump(*tokens) : print_rust(*tokens);
        shown = true;
      }
      // `cfg_if!` makes what it is given, its branches' `cfg`s applied.
      if (shown && !type.invoked.empty() && type.invoked != "cfg_if") {
        outcome_.err += file.message_line("note", file.position_of(type.name),
                                          quoted(view.name()) + " stands in an invocation of `" + type.invoked +
                                              "!`, and is shown as written: the compiler expands what the macro "
                                              "makes of it");
      }
    }
    report_findings_before(file.tokens().size() + 1);
  }

  // The crate's roots, from its manifest through cargo, or the root file
  // that PATH names; false after reporting why there are none.
  bool crate_roots(std::vector<CrateRoot>& roots) {
    if (options_.path && ends_with(*options_.path, ".rs")) {
      if (options_.features.all || options_.features.no_default || options_.package) {
        fail(kUnusable, "error: " + quoted(*options_.path) +
                            " is a root file, whose features and packages only a Cargo.toml names\n");
        return false;
      }
      const std::string path(*options_.path);
      std::string name = path.substr(path.rfind('/') + 1);
      name.resize(name.size() - 3);
      roots.push_back(CrateRoot{FilePath{path, path}, "crate " + name, name, options_.features.requested, {}});
      return true;
    }
    // The directory that shown paths start with, as the user named it.
    std::string shown_base;
    std::vector<std::string> locate{"cargo", "locate-project", "--message-format", "plain"};
    std::optional<std::string> manifest;
    if (options_.manifest_path) {
      manifest = std::string(*options_.manifest_path);
    } else if (options_.path) {
      manifest = ends_with(*options_.path, "Cargo.toml") ? std::string(*options_.path)
                                                         : join_path(*options_.path, "Cargo.toml");
    }
    if (manifest) {
      shown_base = parent_path(*manifest);
      locate.insert(locate.end(), {"--manifest-path", *manifest});
    }
    const ProgramResult located = host_.run_program(locate);
    if (located.status == ProgramStatus::Missing) return roots_without_cargo(shown_base, roots);
    if (located.status == ProgramStatus::Failed) {
      fail(kUnusable, "error: cargo finds no crate: " + first_line(located.text) + "\n");
      return false;
    }
    const std::string absolute_manifest = trimmed_line(located.text);
    const ProgramResult described = host_.run_program(
        {"cargo", "metadata", "--no-deps", "--format-version", "1", "--manifest-path", absolute_manifest});
    if (described.status != ProgramStatus::Succeeded) {
      fail(kUnusable, "error: `cargo metadata` failed: " + first_line(described.text) + "\n");
      return false;
    }
    const CargoMetadata metadata = read_cargo_metadata(described.text);
    if (!metadata.error.empty()) {
      fail(kUnusable, "error: cannot read what `cargo metadata` printed: " + metadata.error + "\n");
      return false;
    }
    std::vector<const CargoPackage*> packages;
    for (const CargoPackage& package : metadata.packages) {
      if (options_.package ? package.name == *options_.package : package.manifest == absolute_manifest) {
        packages.push_back(&package);
      }
    }
    if (packages.empty() && options_.package) {
      fail(kUnusable, "error: the workspace has no package " + quoted(*options_.package) + "\n");
      return false;
    }
    // A manifest of a workspace alone: its members.
    if (packages.empty()) {
      for (const CargoPackage& package : metadata.packages) packages.push_back(&package);
    }
    const std::string base = parent_path(absolute_manifest) + "/";
    for (std::size_t index = 0; index < packages.size(); ++index) {
      const CargoPackage* package = packages[index];
      const EnabledFeatures features = enabled_features(*package, options_.features);
      if (!features.error.empty()) {
        fail(kUnusable, "error: " + features.error + "\n");
        return false;
      }
      const auto crate_name_of = [](const CargoTarget& target) {
        std::string name = target.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
      };
      std::optional<std::string> library;
      for (const CargoTarget& target : package->targets) {
        for (const std::string_view kind : {"lib", "rlib", "dylib", "proc-macro"}) {
          if (target.kind == kind) library = crate_name_of(target);
        }
      }
      for (const CargoTarget& target : package->targets) {
        if (target.kind == "custom-build" || !(options_.all_targets || is_built_by_default(target))) continue;
        const std::string shown = target.root.substr(0, base.size()) == base
                                      ? join_path(shown_base, target.root.substr(base.size()))
                                      : target.root;
        const std::string crate_name = crate_name_of(target);
        CrateNames crates = package->crates;
        if (package->depends_on_derives && library != crate_name) crates.library = library;
        roots.push_back(CrateRoot{FilePath{target.root, shown}, target.kind + " " + target.name, crate_name,
                                  features.features, std::move(crates), index});
      }
    }
    return true;
  }

  // Without cargo, the roots that the layout of a package has.
  bool roots_without_cargo(const std::string& directory, std::vector<CrateRoot>& roots) {
    outcome_.err +=
        "note: cargo is not installed, so the crate's roots are src/lib.rs and src/main.rs and no default "
        "feature holds\n";
    for (const std::string_view root : {"src/lib.rs", "src/main.rs"}) {
      const FilePath file = join_path(FilePath{directory, directory}, root);
      if (host_.read(file.read).status != ReadStatus::Read) continue;
      roots.push_back(CrateRoot{file, "crate", "crate", options_.features.requested, {}});
    }
    if (roots.empty()) {
      fail(kUnusable, "error: " + join_path(directory, "src") + " holds neither lib.rs nor main.rs\n");
      return false;
    }
    return true;
  }

  void count_file() {
    ++files_read_;
    if (files_read_ < kProgressFrom) return;
    if (!stderr_is_terminal_) stderr_is_terminal_ = host_.is_terminal(Stream::Error);
    if (!*stderr_is_terminal_) return;
    host_.tell("\rzorv-expand: " + std::to_string(files_read_) + " files read");
    progress_shown_ = true;
  }

  // Reads and scans the files of one crate root in module order: each file,
  // then the files of the modules it declares, depth first. Every file is
  // read and scanned before any is shown, since a derive path may go
  // through the imports of any module.
  std::unique_ptr<CrateView> read_crate_root(const CrateRoot& root) {
    auto view = std::make_unique<CrateView>(root.crates, configuration_for(root.features));
    const ReadResult read = host_.read(root.file.read);
    if (read.status != ReadStatus::Read) {
      std::string before = std::move(outcome_.err);
      outcome_.err.clear();
      fail(kUnusable, "error: cannot read " + root.file.shown + ": " + std::string(read_failure(read)) + "\n");
      view->messages = std::move(outcome_.err);
      outcome_.err = std::move(before);
      return view;
    }
    Configuration& configuration = view->configuration;
    CrateResolver& crate = view->resolver;
    std::vector<std::unique_ptr<CrateFile>>& files = view->files;
    std::vector<std::size_t>& indices = view->indices;
    std::vector<PendingModule> pending;
    pending.push_back(
        PendingModule{root.file, read.text, ModuleDirectory::of_file(root.file), root.crate_name, {}, {}, {}});
    while (!pending.empty()) {
      PendingModule module = std::move(pending.back());
      pending.pop_back();
      count_file();
      files.push_back(std::make_unique<CrateFile>());
      CrateFile& viewed = *files.back();
      indices.push_back(0);
      // Messages wait for their place among the files' expansions.
      std::string before = std::move(outcome_.err);
      outcome_.err.clear();
      if (const std::optional<std::string_view> problem = text_problem(module.text)) {
        fail(kRefused, "error: " + module.file.shown + " " + std::string(*problem) + "\n");
      } else {
        viewed.text = std::move(module.text);
        Context lexing(viewed.arena);
        LexedSource lexed = lex(lexing, as_text(viewed.text));
        check_memory(viewed.arena);
        if (lexing.failed()) {
          fail(kRefused, "error: " + module.file.shown + ":" +
                             to_string(LineIndex(viewed.text).position(lexed.error_offset)) + ": " +
                             std::string(as_view(lexing.message())) + "\n");
        } else {
          viewed.file.emplace(module.file.shown, viewed.text, std::move(lexed));
          viewed.heading = "// === " + module.file.shown + " (" +
                           (module.ancestors.empty() ? root.label : module.module_path) + ")\n";
          viewed.scan = scan_file_unresolved(viewed.file->tokens(), configuration);
          indices.back() = crate.add_file(*viewed.scan.imports, viewed.scan.scopes, module.declared_at, module.name);
          std::vector<PendingModule> children;
          for (const ModuleDeclaration& declaration : viewed.scan.modules) {
            std::optional<PendingModule> child = module_file(*viewed.file, module, declaration);
            if (!child) continue;
            child->declared_at = std::make_pair(indices.back(), declaration.scope);
            child->name = declaration.name;
            children.push_back(std::move(*child));
          }
          pending.insert(pending.end(), std::make_move_iterator(children.rbegin()),
                         std::make_move_iterator(children.rend()));
        }
      }
      viewed.messages = std::move(outcome_.err);
      outcome_.err = std::move(before);
    }
    return view;
  }

  // Shows the expansions of a crate root's files, and their messages.
  void show_crate_root(CrateView& view) {
    outcome_.err += view.messages;
    for (std::size_t k = 0; k < view.files.size(); ++k) {
      CrateFile& viewed = *view.files[k];
      if (viewed.file) {
        resolve_derives(viewed.scan, view.resolver, view.indices[k]);
        view_file(*viewed.file, viewed.scan, view.configuration, viewed.heading);
      }
      outcome_.err += viewed.messages;
    }
  }

  // Where a missing module file may be once the `cfg_attr`s that would
  // give it another path hold: a build script's options, say.
  static std::string unmet_paths_hint(const File& file, const ModuleDeclaration& declaration) {
    if (declaration.unmet_paths.empty()) return "";
    const TokenStream& tokens = file.tokens();
    std::vector<std::string> predicates;
    std::vector<std::string> options;
    for (const auto& [first, last] : declaration.unmet_paths) {
      predicates.push_back(quoted(file.text_of(first, last)));
      if (first == last && tokens[first].kind == TokenKind::Ident) {
        options.push_back("--cfg " + std::string(as_view(tokens[first].text)));
      } else if (last == first + 2 && tokens[first].kind == TokenKind::Ident && tokens[first + 1].is_punct('=') &&
                 tokens[last].kind == TokenKind::Literal) {
        options.push_back(tokens[first].is_ident("feature")
                              ? "--features " + string_literal_value(as_view(tokens[last].text)).value_or("")
                              : "--cfg '" + std::string(as_view(tokens[first].text)) + "=" +
                                    std::string(as_view(tokens[last].text)) + "'");
      }
    }
    const auto listed = [](const std::vector<std::string>& items) {
      std::string text;
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += k + 1 == items.size() ? " or " : ", ";
        text += items[k];
      }
      return text;
    };
    std::string hint = predicates.size() == 1
                           ? "; `cfg_attr(" + file.text_of(declaration.unmet_paths[0].first,
                                                           declaration.unmet_paths[0].second) +
                                 ", path = ...)` gives it another path when " + predicates[0] + " holds"
                           : "; `cfg_attr`s give it other paths when " + listed(predicates) + " holds";
    if (!options.empty()) hint += ", as a build script or a feature may make it: try " + listed(options);
    return hint;
  }

  // The file of a module that `module` declares, read; nothing after
  // reporting at the declaration why there is none.
  std::optional<PendingModule> module_file(const File& file, const PendingModule& module,
                                           const ModuleDeclaration& declaration) {
    const auto refuse = [&](const std::string& message) {
      if (declaration.in_invocation) {
        outcome_.err += file.message_line(
            "note", file.position_of(declaration.item),
            message + " (declared in a macro's invocation, whose expansion may not declare it)");
      } else {
        fail(kRefused, file.error(file.position_of(declaration.item), message));
      }
      return std::nullopt;
    };
    const std::vector<FilePath> candidates = module_files(module.directory, declaration);
    if (candidates.empty()) {
      return refuse("module `" + declaration.name +
                    "` is declared in a function's body, where its file needs a #[path = \"...\"]");
    }
    std::optional<std::size_t> found;
    std::string text;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
      ReadResult read = host_.read(candidates[index].read);
      if (read.status == ReadStatus::NotFound || read.status == ReadStatus::IsDirectory) continue;
      if (read.status != ReadStatus::Read) {
        return refuse("cannot read " + candidates[index].shown + " for module `" + declaration.name +
                      "`: " + std::string(read_failure(read)));
      }
      if (found) {
        return refuse("the file of module `" + declaration.name + "` is both " + candidates[*found].shown + " and " +
                      candidates[index].shown + "; remove one of them");
      }
      found = index;
      text = std::move(read.text);
    }
    if (!found) {
      return refuse((candidates.size() == 1
                         ? "file not found for module `" + declaration.name + "`: " + candidates[0].shown
                         : "file not found for module `" + declaration.name + "`: create " + candidates[0].shown +
                               " or " + candidates[1].shown) +
                    unmet_paths_hint(file, declaration));
    }
    const FilePath& path = candidates[*found];
    std::vector<std::string> ancestors = module.ancestors;
    ancestors.push_back(module.file.read);
    if (std::find(ancestors.begin(), ancestors.end(), path.read) != ancestors.end()) {
      return refuse("module `" + declaration.name + "` is " + path.shown +
                    ", a file around it: modules cannot contain themselves");
    }
    std::string module_path = module.module_path;
    for (const InlineModule& inline_module : declaration.enclosing) module_path += "::" + inline_module.name;
    module_path += "::" + declaration.name;
    return PendingModule{path,           std::move(text), module_directory(declaration, path, *found),
                         std::move(module_path), std::move(ancestors), {}, {}};
  }

  const Options& options_;
  Host& host_;
  Outcome outcome_;
  std::optional<CfgOptions> host_options_;
  bool shown_any_ = false;
  std::size_t left_out_ = 0;
  std::size_t files_read_ = 0;
  std::optional<bool> stderr_is_terminal_;
  bool progress_shown_ = false;
};

}  // namespace

Outcome run(const std::vector<std::string_view>& arguments, Host& host, Program program) {
  auto parsed = parse_command_line(arguments, program);
  if (const auto* usage_error = std::get_if<UsageError>(&parsed)) {
    Outcome outcome;
    outcome.status = kUnusable;
    outcome.err = "error: " + usage_error->message + " (see " +
                  (program == Program::CargoSubcommand ? "cargo zorv-expand" : "zorv-expand") + " --help)\n";
    return outcome;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    Outcome outcome;
    outcome.out = usage(program);
    return outcome;
  }
  Session session(options, host);
  if (options.crate) {
    session.view_crate();
  } else {
    session.view_source_file();
  }
  return session.finish();
}

}  // namespace zorv::viewer
