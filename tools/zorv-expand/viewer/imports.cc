#include "imports.h"

#include <algorithm>

#include "attributes.h"
#include "core_types.h"
#include "file_scan.h"

namespace zorv::viewer {
namespace {

// An import can lead to another: `use zorv_derive as zd; use zd::Zero as Z;`.
// A cycle of imports is an error of the compiler's; this many steps end it.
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

// A `use` tree, or the group of trees in braces, still to read.
struct UseGroup {
  std::vector<std::string> prefix;
  bool absolute = false;
  std::size_t next = 0;
  std::size_t end = 0;
};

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
      if (token.kind != TokenKind::Ident) break;  // a glob, or a tree the compiler rejects
      const std::size_t segment = at++;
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
      if (name != "_") {
        bindings_.emplace(std::make_pair(scope, name), Binding{std::move(path), absolute, scope, segment});
      }
      break;
    }
  }
}

void Imports::add_extern_crate(std::size_t token, std::string name, std::string alias, std::size_t scope) {
  if (alias == "_") return;
  bindings_.emplace(std::make_pair(scope, std::move(alias)), Binding{{std::move(name)}, true, scope, token});
}

void Imports::add_module(std::string name, std::size_t scope) { modules_.emplace(scope, std::move(name)); }

bool Imports::declares_module(const std::string& name, std::size_t scope, const std::vector<Scope>& scopes) const {
  for (std::optional<std::size_t> at = scope; at; at = scopes[*at].parent) {
    if (modules_.count(std::make_pair(*at, name)) > 0) return true;
    if (scopes[*at].module) return false;
  }
  return false;
}

bool Imports::has_no_derives(const Binding& binding) const {
  return !binding.path.empty() && contains(crates_.without_derives, binding.path[0]);
}

const Imports::Binding* Imports::lookup(std::string_view name, bool last, std::size_t scope,
                                        const std::vector<Scope>& scopes) const {
  for (std::optional<std::size_t> at = scope; at; at = scopes[*at].parent) {
    const auto [begin, end] = bindings_.equal_range(std::make_pair(*at, std::string(name)));
    const Binding* found = nullptr;
    for (auto binding = begin; binding != end; ++binding) {
      // A derive's own name from a crate without derives names a trait,
      // and only that crate's modules lead on.
      if (last && has_no_derives(binding->second)) continue;
      // Of two imports of one name, one of zorv-derive's is the derive.
      if (found == nullptr || contains(crates_.derives, binding->second.path[0])) found = &binding->second;
    }
    if (found != nullptr || scopes[*at].module) return found;
  }
  return nullptr;
}

std::optional<Resolution> Imports::resolve(std::size_t first, std::size_t end, std::size_t scope,
                                           const std::vector<Scope>& scopes) const {
  std::vector<std::string> path;
  bool absolute = false;
  std::size_t at = first;
  if (is_path_separator(tokens_, at, end)) {
    absolute = true;
    at += 2;
  }
  while (true) {
    if (at >= end || tokens_[at].kind != TokenKind::Ident) return std::nullopt;
    path.emplace_back(unraw(as_view(tokens_[at].text)));
    ++at;
    if (at == end) break;
    if (!is_path_separator(tokens_, at, end)) return std::nullopt;
    at += 2;
  }

  Resolution resolution;
  for (int step = 0; step < kMostImportSteps && !absolute; ++step) {
    const auto relative = std::find_if(path.begin(), path.end(), [](const std::string& segment) {
      return segment != "crate" && segment != "self" && segment != "super";
    });
    const bool from_this_crate = relative != path.begin();
    path.erase(path.begin(), relative);
    if (path.empty()) return resolution;
    const Binding* binding = lookup(path[0], path.size() == 1, scope, scopes);
    // `use zorv_derive;` binds the crate's name to the crate itself.
    const bool names_itself = binding != nullptr && binding->path.size() == 1 && binding->path[0] == path[0];
    if (binding == nullptr || names_itself) {
      // A bare name, or a path through this crate's modules, which may
      // re-export a derive: ours when it spells one.
      if (binding == nullptr && (path.size() == 1 || from_this_crate || declares_module(path[0], scope, scopes))) {
        const std::optional<Derive> derive = derive_named(path.back());
        if (derive) resolution = Resolution{Resolution::Kind::Ours, *derive, {}, std::nullopt};
        return resolution;
      }
      break;
    }
    std::vector<std::string> resolved = binding->path;
    resolved.insert(resolved.end(), path.begin() + 1, path.end());
    path = std::move(resolved);
    absolute = binding->absolute;
    scope = binding->scope;
    resolution.import = binding->token;
  }

  // `path` now starts with a crate.
  if (path.size() < 2) return resolution;
  if (contains(crates_.derives, path[0])) {
    const std::optional<Derive> derive = path.size() == 2 ? derive_named(path[1]) : std::nullopt;
    if (derive) return Resolution{Resolution::Kind::Ours, *derive, {}, std::nullopt};
    resolution.kind = Resolution::Kind::NoSuchDerive;
    resolution.path = path_text(std::vector<std::string>(path.begin() + 1, path.end()), false);
    return resolution;
  }
  if (derive_named(path.back())) {
    resolution.kind = Resolution::Kind::LooksLikeOurs;
    resolution.path = path_text(path, absolute);
  }
  return resolution;
}

}  // namespace zorv::viewer
