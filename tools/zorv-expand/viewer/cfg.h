// Conditional compilation as the compiler applies it: the options that a
// configuration sets, and what a `cfg` predicate written in a file comes to
// under them.
//
// A predicate is read from the file's tokens with a stack of its own, so no
// depth of `not(not(...))` can exhaust the call stack, and in time linear in
// its tokens.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "syntax/token.h"

namespace zorv::viewer {

/// A cfg option: a name such as `unix`, or a key and a value such as
/// `feature = "std"`.
struct CfgOption {
  std::string name;
  std::optional<std::string> value;

  bool operator<(const CfgOption& other) const { return std::tie(name, value) < std::tie(other.name, other.value); }
};

/// Reads an option as the compiler's `--cfg` takes it and `rustc --print
/// cfg` prints it: `name` or `key="value"`, the value a string literal.
std::optional<CfgOption> parse_cfg_option(std::string_view text);

/// The value of a string literal token's text, `"..."` with its escapes or
/// a raw `r#"..."#`; nothing for any other literal, a suffixed one included.
std::optional<std::string> string_literal_value(std::string_view text);

/// The options that hold in one configuration.
class CfgOptions {
 public:
  void set(CfgOption option) { options_.insert(std::move(option)); }
  bool holds(const CfgOption& option) const { return options_.count(option) > 0; }
  /// Sets every option of `rustc --print cfg`'s output, one a line; false,
  /// having set the lines before, at the first line that is no option.
  bool set_printed(std::string_view printed);

 private:
  std::set<CfgOption> options_;
};

/// A predicate the compiler would reject, at the token that shows why.
struct CfgError {
  std::size_t token = 0;
  std::string message;
};

struct CfgVerdict {
  bool holds = false;
  /// Set when the predicate is malformed; `holds` is then false.
  std::optional<CfgError> error;
};

/// What the predicates of a run come to.
class Configuration {
 public:
  /// `load` gives the options once the first predicate needs them, so that
  /// a file without `cfg` never has them looked up. With `assume_all`, every
  /// well-formed predicate holds: the view of every configuration at once.
  Configuration(std::function<CfgOptions()> load, bool assume_all) : load_(std::move(load)), assume_all_(assume_all) {}

  bool assumes_all() const { return assume_all_; }

  /// The predicate of `tokens[first, end)`, where `end` is the index of the
  /// token after it: the `)` of `cfg(...)`, or the `,` after the predicate
  /// of a `cfg_attr`. `attribute` names the attribute for messages.
  CfgVerdict evaluate(const TokenStream& tokens, std::size_t first, std::size_t end, std::string_view attribute);

 private:
  bool holds(const CfgOption& option);

  std::function<CfgOptions()> load_;
  std::optional<CfgOptions> options_;
  bool assume_all_;
};

/// How a message names the token at `at` that it found: "`x`", or "the end
/// of the attribute" for a closing delimiter.
std::string found_token(const TokenStream& tokens, std::size_t at);

}  // namespace zorv::viewer
