// What the derive paths of a crate name: `use` declarations, glob imports
// and `extern crate` items followed through the crate's modules, as the
// compiler resolves them, to tell zorv-derive's derives under any name
// (`use zorv_derive::Zero as Z;`, `zd::Zero` after `use zorv_derive as zd;`,
// `crate::re::Z` through a module's `pub use`) from other derives that look
// like them.
//
// A scope is a brace group or a file; a module is a file or an inline
// module's body, and the scopes inside it up to the next module are its. A
// name is looked up in the scopes around the place that uses it, from the
// innermost, up to and including its module's, then in the glob imports
// of those scopes, then among the crates: those that cargo names and those
// that `extern crate` at the crate's root adds, which every module sees.
// A bare name that nothing binds is taken for ours when it spells one of
// the derives, as `#[macro_use]` or a glob import from another crate may
// bring them in, unless its scope imports derives of zorv-derive by name
// and none of those globs or `#[macro_use]` is there: then nothing brings
// it in. A path into a module whose file the viewer has not read (a file
// viewed alone) is taken for ours when its last segment spells one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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
  /// For a program, an example or a test: the name of its package's
  /// library, whose modules it may reach derives through.
  std::optional<std::string> library = std::nullopt;
};

struct Scope {
  std::optional<std::size_t> parent;
  /// A module's body, or the file: names outside it are not in scope.
  bool module = false;
};

/// What a derive path names.
struct Resolution {
  enum class Kind { Ours, NotOurs, LooksLikeOurs, NoSuchDerive, Unresolved, NotImported };
  Kind kind = Kind::NotOurs;
  /// For `Ours`.
  Derive derive = Derive::FromPrimitive;
  /// For `LooksLikeOurs` and `NoSuchDerive`: the path it names, as written
  /// in Rust (`other::Zero`), or the name that zorv-derive lacks
  /// (`Nothing`). For `Unresolved`, why the path leads nowhere.
  std::string path;
};

/// The imports and modules of one file, by scope.
class Imports {
 public:
  explicit Imports(const TokenStream& tokens) : tokens_(tokens) {}

  /// Adds the bindings and globs of a `use` tree, the tokens from after
  /// `use` up to `end`, its `;`.
  void add_use(std::size_t first, std::size_t end, std::size_t scope);
  /// Adds `extern crate name as alias;`, with `#[macro_use]` or not.
  void add_extern_crate(std::string name, std::string alias, std::size_t scope, bool macro_use);
  /// Adds a module that `scope` declares: inline, with its body's scope,
  /// or in a file of its own.
  void add_module(std::string name, std::size_t scope, std::optional<std::size_t> body = std::nullopt);

  const TokenStream& tokens() const { return tokens_; }

 private:
  friend class CrateResolver;

  struct Binding {
    std::vector<std::string> path;
    bool absolute = false;
    std::size_t scope = 0;
  };

  struct ExternCrate {
    std::string name;
    std::string alias;
    bool macro_use = false;
  };

  const TokenStream& tokens_;
  /// By scope and name; the body's scope for an inline module.
  std::map<std::pair<std::size_t, std::string>, std::optional<std::size_t>> modules_;
  /// By scope and name.
  std::multimap<std::pair<std::size_t, std::string>, Binding> bindings_;
  /// By scope: the paths of `use path::*;`.
  std::multimap<std::size_t, Binding> globs_;
  /// By scope.
  std::multimap<std::size_t, ExternCrate> extern_crates_;
};

/// The files of a crate, or one file viewed alone, and what their derive
/// paths name.
class CrateResolver {
 public:
  /// `whole_crate` when every module's file is added: a name that a module
  /// lacks is then missing, where in a file viewed alone the module's other
  /// files may hold it.
  CrateResolver(CrateNames crates, bool whole_crate) : crates_(std::move(crates)), whole_crate_(whole_crate) {}

  /// Adds a file, the crate's root first; `declared_at` is the file and the
  /// scope of its module's `mod name;`. Gives back the file's index. The
  /// imports must outlive the resolver.
  std::size_t add_file(const Imports& imports, const std::vector<Scope>& scopes,
                       std::optional<std::pair<std::size_t, std::size_t>> declared_at, const std::string& name);

  /// Makes the crate's paths that start with `CrateNames::library` go
  /// through that library's modules, which `library` resolves; it must
  /// outlive this one.
  void add_library(const CrateResolver& library) { library_ = &library; }

  /// What the path of tokens `first` up to `end` of the file `file` names at
  /// a place in `scope`: identifiers and `::`, or nothing when it is no path.
  std::optional<Resolution> resolve(std::size_t file, std::size_t first, std::size_t end, std::size_t scope) const;

 private:
  struct File {
    const Imports* imports = nullptr;
    const std::vector<Scope>* scopes = nullptr;
    std::optional<std::pair<std::size_t, std::size_t>> declared_at;
  };
  /// A scope of a file.
  struct Place {
    std::size_t file = 0;
    std::size_t scope = 0;
  };
  class Lookup;
  friend class Lookup;

  CrateNames crates_;
  bool whole_crate_;
  const CrateResolver* library_ = nullptr;
  std::vector<File> files_;
  /// The file of each `mod name;` by its file, scope and name.
  std::map<std::pair<std::pair<std::size_t, std::size_t>, std::string>, std::size_t> module_files_;
  /// What each path resolved to, by its file, scope and text.
  mutable std::map<std::tuple<std::size_t, std::size_t, std::string>, Resolution> resolved_;
};

/// An identifier's text without its `r#`.
std::string_view unraw(std::string_view identifier);

}  // namespace zorv::viewer
