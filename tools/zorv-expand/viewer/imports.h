// What the derive paths of a file name: `use` declarations and `extern
// crate` items followed, as the compiler resolves them, to tell zorv-derive's
// derives under any name (`use zorv_derive::Zero as Z;`, `zd::Zero` after
// `use zorv_derive as zd;`) from other derives that look like them.
//
// A scope is a brace group or the file. A name is looked up in the scopes
// around the place that uses it, from the innermost, up to and including
// the first module's; a bare name that no import binds is taken for ours
// when it spells one of the derives, as a glob import or `#[macro_use]`
// brings them in, and so is a path through the crate's own modules
// (`units::Zero`, `crate::derives::Zero`), which may re-export one. The
// rest of `crate::`, `self::` and `super::` paths is looked up from the
// place itself, which is right for a file whose imports are at its top.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// The names under which a crate's code reaches the crates that matter.
struct CrateNames {
  /// zorv-derive, renamed or not.
  std::vector<std::string> derives{"zorv_derive"};
  /// Crates whose names a derive path cannot mean, since they hold no
  /// derives of these names: an import from them binds a trait. The trait
  /// crate under every name, and the standard library's.
  std::vector<std::string> without_derives{"zorv_traits", "std", "core", "alloc"};
};

struct Scope {
  std::optional<std::size_t> parent;
  /// A module's body, or the file: names outside it are not in scope.
  bool module = false;
};

/// What a derive path names.
struct Resolution {
  enum class Kind { Ours, NotOurs, LooksLikeOurs, NoSuchDerive };
  Kind kind = Kind::NotOurs;
  /// For `Ours`.
  Derive derive = Derive::FromPrimitive;
  /// For the others but `NotOurs`: the path it names, as written in Rust
  /// (`other::Zero`), or the name that zorv-derive lacks (`Nothing`).
  std::string path;
  /// The first token of the import that the path went through last, if any.
  std::optional<std::size_t> import;
};

class Imports {
 public:
  Imports(const TokenStream& tokens, CrateNames crates) : tokens_(tokens), crates_(std::move(crates)) {}

  /// Adds the bindings of a `use` tree, the tokens from after `use` up to
  /// `end`, its `;`.
  void add_use(std::size_t first, std::size_t end, std::size_t scope);
  /// Adds `extern crate name as alias;`, whose `crate` is at `token`.
  void add_extern_crate(std::size_t token, std::string name, std::string alias, std::size_t scope);
  /// Adds a module that `scope` declares, inline or in a file of its own.
  void add_module(std::string name, std::size_t scope);

  /// What the path of tokens `first` up to `end` names at a place in
  /// `scope`: identifiers and `::`, or nothing when it is no path.
  std::optional<Resolution> resolve(std::size_t first, std::size_t end, std::size_t scope,
                                    const std::vector<Scope>& scopes) const;

 private:
  struct Binding {
    std::vector<std::string> path;
    bool absolute = false;
    std::size_t scope = 0;
    std::size_t token = 0;
  };

  bool has_no_derives(const Binding& binding) const;
  /// The binding of `name` in scope at `scope`; `last` when the name is a
  /// derive's own rather than the start of a path.
  const Binding* lookup(std::string_view name, bool last, std::size_t scope, const std::vector<Scope>& scopes) const;

  /// Whether a module of that name is declared in the scopes around `scope`.
  bool declares_module(const std::string& name, std::size_t scope, const std::vector<Scope>& scopes) const;

  const TokenStream& tokens_;
  CrateNames crates_;
  std::set<std::pair<std::size_t, std::string>> modules_;
  /// By scope and name.
  std::multimap<std::pair<std::size_t, std::string>, Binding> bindings_;
};

/// An identifier's text without its `r#`.
std::string_view unraw(std::string_view identifier);

}  // namespace zorv::viewer
