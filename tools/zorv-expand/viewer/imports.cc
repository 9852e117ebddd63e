#include "imports.h"

#include <algorithm>

#include "attributes.h"
#include "core_types.h"
#include "file_scan.h"

namespace zorv::viewer {
namespace {

// An import can lead to another: `use zorv_derive as zd; use zd::Zero as Z;`,
// and glob imports to more. A cycle of imports is an error of the
// compiler's, or globs that find nothing; this many steps end it.
constexpr int kMostImportSteps = 32;

bool is_path_separator(const TokenStream& tokens, std::size_t at, std::size_t end) {
  return at + 1 < end && tokens[at].is_punct(':') && tokens[at].spacing == Spacing::Joint &&
         tokens[at + 1].is_punct(':');
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string path_text(const std::vector<std::string>& path, bool absolute) {
  std::string text = absolute ? "::" : "";
  for (std::size_t k = 0; k < path.size(); ++k) {
    if (k > 0) text += "::";
    text += path[k];
  }
  return text;
}

bool is_path_keyword(const std::string& segment) {
  return segment == "crate" || segment == "self" || segment == "super";
}

// A `use` tree, or the group of trees in braces, still to read.
struct UseGroup {
  std::vector<std::string> prefix;
  bool absolute = false;
  std::size_t next = 0;
  std::size_t end = 0;
};

using Path = std::vector<std::string>;

Path joined(const Path& front, Path::const_iterator back, Path::const_iterator back_end) {
  Path path = front;
  path.insert(path.end(), back, back_end);
  return path;
}

}  // namespace

std::string_view unraw(std::string_view identifier) {
  return identifier.substr(0, 2) == "r#" ? identifier.substr(2) : identifier;
}

void Imports::add_use(std::size_t first, std::size_t end, std::size_t scope) {
  std::vector<UseGroup> groups{UseGroup{{}, false, first, end}};
  while (!groups.empty()) {
    UseGroup& group = groups.back();
    if (group.next >= group.end) {
      groups.pop_back();
      continue;
    }
    const std::size_t tree_end = list_element_end(tokens_, group.next, group.end);
    std::size_t at = group.next;
    group.next = tree_end + 1;
    std::vector<std::string> path = group.prefix;
    bool absolute = group.absolute;
    if (path.empty() && is_path_separator(tokens_, at, tree_end)) {
      absolute = true;
      at += 2;
    }
    while (at < tree_end) {
      const Token& token = tokens_[at];
      if (token.is_open(Delimiter::Brace)) {
        groups.push_back(UseGroup{std::move(path), absolute, at + 1, token.partner});
        break;
      }
      if (token.is_punct('*')) {
        if (!path.empty()) globs_.emplace(scope, Binding{std::move(path), absolute, scope});
        break;
      }
      if (token.kind != TokenKind::Ident) break;  // a tree the compiler rejects
      ++at;
      if (is_path_separator(tokens_, at, tree_end)) {
        path.emplace_back(unraw(as_view(token.text)));
        at += 2;
        continue;
      }
      std::string name(unraw(as_view(token.text)));
      if (name != "self") path.push_back(name);
      if (path.empty()) break;
      if (at + 1 < tree_end && tokens_[at].is_ident("as") && tokens_[at + 1].kind == TokenKind::Ident) {
        name = std::string(unraw(as_view(tokens_[at + 1].text)));
      } else if (name == "self") {
        name = path.back();
      }
      if (name != "_") bindings_.emplace(std::make_pair(scope, name), Binding{std::move(path), absolute, scope});
      break;
    }
  }
}

void Imports::add_extern_crate(std::string name, std::string alias, std::size_t scope, bool macro_use) {
  extern_crates_.emplace(scope, ExternCrate{name, alias, macro_use});
  if (alias == "_") return;
  bindings_.emplace(std::make_pair(scope, std::move(alias)), Binding{{std::move(name)}, true, scope});
}

void Imports::add_module(std::string name, std::size_t scope, std::optional<std::size_t> body) {
  modules_.emplace(std::make_pair(scope, std::move(name)), body);
}

std::size_t CrateResolver::add_file(const Imports& imports, const std::vector<Scope>& scopes,
                                    std::optional<std::pair<std::size_t, std::size_t>> declared_at,
                                    const std::string& name) {
  const std::size_t index = files_.size();
  files_.push_back(File{&imports, &scopes, declared_at});
  if (declared_at) module_files_[std::make_pair(*declared_at, name)] = index;
  if (index == 0) {
    // The crate root's `extern crate`s join the extern prelude, which every
    // module sees.
    for (auto crate = imports.extern_crates_.find(0); crate != imports.extern_crates_.end() && crate->first == 0;
         ++crate) {
      const Imports::ExternCrate& item = crate->second;
      if (item.alias == "_" || item.alias == item.name) continue;
      if (contains(crates_.derives, item.name)) crates_.derives.push_back(item.alias);
      if (contains(crates_.without_derives, item.name)) crates_.without_derives.push_back(item.alias);
    }
  }
  return index;
}

// One resolution's walk through the crate's modules and imports.
class CrateResolver::Lookup {
 public:
  explicit Lookup(const CrateResolver& crate) : crate_(crate) {}

  // What `path` names from `place`.
  Resolution path(Place place, const Path& path, bool absolute) {
    const Depth depth(depth_);
    if (depth_ > kMostImportSteps) return unresolved("its imports lead in a circle");
    if (absolute) return crate_path(path, true);
    if (path.empty()) return Resolution{};
    const std::string& first = path[0];
    if (is_path_keyword(first)) {
      std::optional<Place> module = first == "crate" ? std::optional<Place>(Place{0, 0}) : module_of(place);
      std::size_t at = 1;
      if (first == "super") module = parent(*module);
      for (; at < path.size() && path[at] == "super" && module; ++at) module = parent(*module);
      if (!module) {
        if (!crate_.whole_crate_) return guess(path);
        return unresolved("there is no module above the crate's root");
      }
      return walk(*module, Path(path.begin() + static_cast<std::ptrdiff_t>(at), path.end()));
    }
    const bool last = path.size() == 1;
    // The scopes around the place, up to its module's.
    for (std::optional<std::size_t> at = place.scope; at; at = scopes(place.file)[*at].parent) {
      const Place here{place.file, *at};
      if (const Imports::Binding* binding = binding_in(here, first, last)) {
        // `use zorv_derive;` binds the crate's name to the crate itself.
        if (binding->path.size() == 1 && binding->path[0] == first && !binding->absolute) {
          return crate_path(path, false);
        }
        Resolution resolution = this->path(Place{place.file, binding->scope},
                                           joined(binding->path, path.begin() + 1, path.end()), binding->absolute);
        // An import of an item that a module of this crate defines, a trait
        // or a type, is none of the macros': a derive of that name is found
        // elsewhere (`use crate::ops::Ord;` leaves `derive(Ord)` the
        // prelude's).
        if (!last || resolution.kind != Resolution::Kind::Unresolved) return resolution;
        break;
      }
      if (const std::optional<Place> module = child(here, first)) {
        return walk(*module, Path(path.begin() + 1, path.end()));
      }
      if (scopes(place.file)[*at].module) break;
    }
    for (std::optional<std::size_t> at = place.scope; at; at = scopes(place.file)[*at].parent) {
      if (std::optional<Resolution> found = through_globs(Place{place.file, *at}, path)) return *found;
      if (scopes(place.file)[*at].module) break;
    }
    if (contains(crate_.crates_.derives, first) || contains(crate_.crates_.without_derives, first)) {
      return crate_path(path, false);
    }
    if (!last) return crate_path(path, false);
    // A bare name that nothing binds.
    const std::optional<Derive> derive = derive_named(first);
    if (!derive) return Resolution{};
    if (imports_ours_by_name_only(place)) return Resolution{Resolution::Kind::NotImported, *derive, {}};
    return Resolution{Resolution::Kind::Ours, *derive, {}};
  }

 private:
  const std::vector<Scope>& scopes(std::size_t file) const { return *crate_.files_[file].scopes; }
  const Imports& imports(std::size_t file) const { return *crate_.files_[file].imports; }

  Resolution unresolved(std::string why) const { return Resolution{Resolution::Kind::Unresolved, {}, std::move(why)}; }

  // What the viewer takes a path it cannot follow for: ours when its last
  // segment spells one of the derives.
  static Resolution guess(const Path& path) {
    if (path.empty()) return Resolution{};
    const std::optional<Derive> derive = derive_named(path.back());
    return derive ? Resolution{Resolution::Kind::Ours, *derive, {}} : Resolution{};
  }

  // A path that starts with a crate's name.
  Resolution crate_path(const Path& path, bool absolute) const {
    if (path.size() < 2) return Resolution{};
    if (path[0] == crate_.crates_.library) {
      const CrateResolver* library = crate_.library_;
      if (library == nullptr || library->files_.empty()) {
        return unresolved("it goes through the package's library, whose files the viewer has not read");
      }
      return Lookup(*library).walk(Place{0, 0}, Path(path.begin() + 1, path.end()));
    }
    if (contains(crate_.crates_.derives, path[0])) {
      const std::optional<Derive> derive = path.size() == 2 ? derive_named(path[1]) : std::nullopt;
      if (derive) return Resolution{Resolution::Kind::Ours, *derive, {}};
      return Resolution{Resolution::Kind::NoSuchDerive, {}, path_text(Path(path.begin() + 1, path.end()), false)};
    }
    if (!derive_named(path.back())) return Resolution{};
    return Resolution{Resolution::Kind::LooksLikeOurs, {}, path_text(path, absolute)};
  }

  // The module whose scope `place` is in.
  Place module_of(Place place) const {
    std::size_t at = place.scope;
    while (!scopes(place.file)[at].module && scopes(place.file)[at].parent) at = *scopes(place.file)[at].parent;
    return Place{place.file, at};
  }

  // The module around a module, none for the crate's root or a file
  // declared where the viewer has not read.
  std::optional<Place> parent(Place module) const {
    if (module.scope != 0) {
      const std::optional<std::size_t> above = scopes(module.file)[module.scope].parent;
      return module_of(Place{module.file, above.value_or(0)});
    }
    const auto& declared_at = crate_.files_[module.file].declared_at;
    if (!declared_at) return std::nullopt;
    return module_of(Place{declared_at->first, declared_at->second});
  }

  // The module `name` that the scope declares: its place, or none when it
  // declares none; in `kUnread` when its file is not among the crate's.
  std::optional<Place> child(Place scope, const std::string& name) {
    const auto& modules = imports(scope.file).modules_;
    const auto module = modules.find(std::make_pair(scope.scope, name));
    if (module == modules.end()) return std::nullopt;
    if (module->second) return Place{scope.file, *module->second};
    const auto file = crate_.module_files_.find(std::make_pair(std::make_pair(scope.file, scope.scope), name));
    if (file != crate_.module_files_.end()) return Place{file->second, 0};
    return Place{kUnread, 0};
  }

  // The binding of `name` in that scope alone; `last` when the name is a
  // derive's own rather than the start of a path.
  const Imports::Binding* binding_in(Place scope, const std::string& name, bool last) const {
    const auto [begin, end] = imports(scope.file).bindings_.equal_range(std::make_pair(scope.scope, name));
    const Imports::Binding* found = nullptr;
    for (auto binding = begin; binding != end; ++binding) {
      const Imports::Binding& candidate = binding->second;
      // A derive's own name from a crate without derives names a trait,
      // and only that crate's modules lead on.
      if (last && !candidate.path.empty() && contains(crate_.crates_.without_derives, candidate.path[0])) continue;
      // Of two imports of one name, one of zorv-derive's is the derive.
      if (found == nullptr || contains(crate_.crates_.derives, candidate.path[0])) found = &candidate;
    }
    return found;
  }

  // What `rest` names in a module; a name it lacks leaves the path
  // unresolved, unless the module may have more than the viewer reads.
  Resolution walk(Place module, const Path& rest) {
    std::optional<Resolution> found = in_module(module, rest);
    if (found) return *found;
    if (module.file == kUnread) {
      // A name that could be a re-export of ours under another name.
      if (rest.size() == 1 && !derive_named(rest[0])) {
        return unresolved("it goes through a module whose file is not read here (--crate reads a crate's files)");
      }
      return guess(rest);
    }
    if (!crate_.whole_crate_ && module.file == 0 && module.scope == 0) return guess(rest);
    return unresolved("its module holds no `" + rest[0] + "` that the viewer finds");
  }

  // What `rest` names in a module, or none when the module has no such
  // name.
  std::optional<Resolution> in_module(Place module, const Path& rest) {
    if (rest.empty() || module.file == kUnread) return std::nullopt;
    const Depth depth(depth_);
    if (depth_ > kMostImportSteps) return std::nullopt;
    const std::string& name = rest[0];
    if (const Imports::Binding* binding = binding_in(module, name, rest.size() == 1)) {
      return path(Place{module.file, binding->scope}, joined(binding->path, rest.begin() + 1, rest.end()),
                  binding->absolute);
    }
    if (const std::optional<Place> inner = child(module, name)) {
      if (rest.size() == 1) return Resolution{};  // a module is no derive
      return walk(*inner, Path(rest.begin() + 1, rest.end()));
    }
    return through_globs(module, rest);
  }

  // What `rest` names through the glob imports of a scope, if any of them
  // brings its first segment in.
  std::optional<Resolution> through_globs(Place scope, const Path& rest) {
    // Glob imports may import each other (`use super::*;` in a module whose
    // parent imports it with `pub use child::*;`): each scope's are
    // searched once for a name.
    if (rest.empty() || !searched_.emplace(scope.file, scope.scope, rest[0]).second) return std::nullopt;
    const auto [begin, end] = imports(scope.file).globs_.equal_range(scope.scope);
    for (auto glob = begin; glob != end; ++glob) {
      const Imports::Binding& binding = glob->second;
      const Place from{scope.file, binding.scope};
      if (contains(crate_.crates_.derives, binding.path[0]) && (binding.absolute || binding.path.size() == 1)) {
        // `use zorv_derive::*;` brings every derive in.
        if (binding.path.size() == 1 && rest.size() == 1 && derive_named(rest[0])) {
          return Resolution{Resolution::Kind::Ours, *derive_named(rest[0]), {}};
        }
        continue;
      }
      const std::optional<Place> module = module_at(from, binding.path, binding.absolute);
      if (!module) continue;
      if (std::optional<Resolution> found = in_module(*module, rest)) return found;
    }
    return std::nullopt;
  }

  // The module of this crate that a glob's path names, if the viewer
  // finds one.
  std::optional<Place> module_at(Place from, const Path& path, bool absolute) {
    if (absolute || path.empty()) return std::nullopt;
    std::optional<Place> module;
    std::size_t at = 1;
    if (path[0] == "crate") {
      module = Place{0, 0};
    } else if (path[0] == "self") {
      module = module_of(from);
    } else if (path[0] == "super") {
      module = parent(module_of(from));
    } else {
      for (std::optional<std::size_t> scope = from.scope; scope && !module; scope = scopes(from.file)[*scope].parent) {
        module = child(Place{from.file, *scope}, path[0]);
        if (scopes(from.file)[*scope].module) break;
      }
    }
    for (; module && at < path.size(); ++at) {
      if (module->file == kUnread) return std::nullopt;
      module = path[at] == "super" ? parent(*module) : child(*module, path[at]);
    }
    if (module && module->file == kUnread) return std::nullopt;
    return module;
  }

  // Whether the scopes around the place import derives of zorv-derive by
  // name, and nothing there could bring in others: no glob import from
  // another crate or a module of this one, and no `#[macro_use]` on the
  // crate at the root.
  bool imports_ours_by_name_only(Place place) const {
    bool by_name = false;
    for (std::optional<std::size_t> at = place.scope; at; at = scopes(place.file)[*at].parent) {
      const Imports& file = imports(place.file);
      for (auto binding = file.bindings_.lower_bound(std::make_pair(*at, std::string()));
           binding != file.bindings_.end() && binding->first.first == *at; ++binding) {
        const Path& path = binding->second.path;
        if (path.size() == 2 && contains(crate_.crates_.derives, path[0]) && derive_named(path[1])) by_name = true;
      }
      const auto [begin, end] = file.globs_.equal_range(*at);
      for (auto glob = begin; glob != end; ++glob) {
        if (!contains(crate_.crates_.without_derives, glob->second.path[0])) return false;
      }
      if (scopes(place.file)[*at].module) break;
    }
    if (!by_name) return false;
    const Imports& root = imports(0);
    for (const auto& [scope, crate] : root.extern_crates_) {
      if (scope == 0 && crate.macro_use) return false;
    }
    return true;
  }

  static constexpr std::size_t kUnread = static_cast<std::size_t>(-1);

  // How deep the walk is, while a step of it runs.
  class Depth {
   public:
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    int& depth_;
  };

  const CrateResolver& crate_;
  int depth_ = 0;
  std::set<std::tuple<std::size_t, std::size_t, std::string>> searched_;
};

std::optional<Resolution> CrateResolver::resolve(std::size_t file, std::size_t first, std::size_t end,
                                                 std::size_t scope) const {
  const TokenStream& tokens = files_[file].imports->tokens();
  Path path;
  bool absolute = false;
  std::size_t at = first;
  if (is_path_separator(tokens, at, end)) {
    absolute = true;
    at += 2;
  }
  std::string key = absolute ? "::" : "";
  while (true) {
    if (at >= end || tokens[at].kind != TokenKind::Ident) return std::nullopt;
    path.emplace_back(unraw(as_view(tokens[at].text)));
    key += path.back() + "::";
    ++at;
    if (at == end) break;
    if (!is_path_separator(tokens, at, end)) return std::nullopt;
    at += 2;
  }
  // A file names the same derives over and over, and a lookup may walk
  // every glob import of its module.
  const auto known = resolved_.find(std::make_tuple(file, scope, key));
  if (known != resolved_.end()) return known->second;
  Resolution resolution = Lookup(*this).path(Place{file, scope}, path, absolute);
  resolved_.emplace(std::make_tuple(file, scope, std::move(key)), resolution);
  return resolution;
}

}  // namespace zorv::viewer
