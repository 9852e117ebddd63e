#include "file_scan.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core_types.h"

namespace zorv::viewer {
namespace {

// The `;` that ends the item from `from` on, or the end of the group it is in.
std::size_t semicolon_after(const TokenStream& tokens, std::size_t from) {
  std::size_t at = from;
  while (at < tokens.size() && tokens[at].kind != TokenKind::Close && !tokens[at].is_punct(';')) {
    at = tokens[at].kind == TokenKind::Open ? tokens[at].partner + 1 : at + 1;
  }
  return at;
}

// The paths of the elements of a `derive(...)` list, whose `(` is at `open`:
// each from its first token up to its end (excluded).
std::vector<std::pair<std::size_t, std::size_t>> derive_list(const TokenStream& tokens, std::size_t open) {
  std::vector<std::pair<std::size_t, std::size_t>> paths;
  const std::size_t list_end = tokens[open].partner;
  for (std::size_t element = open + 1; element < list_end;) {
    const std::size_t end = list_element_end(tokens, element, list_end);
    if (end > element) paths.emplace_back(element, end);
    element = end + 1;
  }
  return paths;
}

// The `(` of a derive attribute's list: `derive(...)`, or the attribute's
// path through the prelude, `::core::prelude::v1::derive(...)`.
std::optional<std::size_t> derive_list_open(const TokenStream& tokens, const Attribute& attribute) {
  std::size_t at = attribute.first;
  const auto separator = [&](std::size_t k) {
    return k + 1 < attribute.end && tokens[k].is_punct(':') && tokens[k].spacing == Spacing::Joint &&
           tokens[k + 1].is_punct(':');
  };
  if (at < attribute.end && !tokens[at].is_ident("derive")) {
    if (separator(at)) at += 2;
    const bool prelude = at + 5 < attribute.end &&
                         (tokens[at].is_ident("core") || tokens[at].is_ident("std")) && separator(at + 1) &&
                         tokens[at + 3].is_ident("prelude") && separator(at + 4);
    if (!prelude) return std::nullopt;
    at += 6;
    if (at >= attribute.end || tokens[at].kind != TokenKind::Ident || !separator(at + 1)) return std::nullopt;
    at += 3;
  }
  if (at + 2 > attribute.end || !tokens[at].is_ident("derive") || !tokens[at + 1].is_open(Delimiter::Parenthesis) ||
      tokens[at + 1].partner + 1 != attribute.end) {
    return std::nullopt;
  }
  return at + 1;
}

// Whether a path's last segment spells one of ours.
bool spells_ours(const TokenStream& tokens, std::size_t end) {
  return tokens[end - 1].kind == TokenKind::Ident &&
         derive_named(unraw(as_view(tokens[end - 1].text))).has_value();
}

std::string written_path(const TokenStream& tokens, std::size_t first, std::size_t end) {
  std::string text;
  for (std::size_t at = first; at < end; ++at) text += as_view(tokens[at].text);
  return text;
}

// What a brace group is, as far as module files and scopes go.
enum class GroupRole : std::uint8_t { Module, FunctionBody, MacroDefinition, MacroInvocation, LeftOut };

// Keywords that a `!` of negation may follow: `if !(a) {}` is no macro.
bool is_expression_keyword(const Token& token) {
  for (const char* keyword : {"if", "while", "match", "return", "in", "break", "else", "mut", "move", "yield", "dyn"}) {
    if (token.is_ident(as_text(keyword))) return true;
  }
  return false;
}

// Whether a derive list among the tokens `first` to `last` names one of ours.
bool names_ours_within(const TokenStream& tokens, std::size_t first, std::size_t last) {
  for (std::size_t at = first; at + 1 <= last && at + 1 < tokens.size(); ++at) {
    if (!tokens[at].is_ident("derive") || !tokens[at + 1].is_open(Delimiter::Parenthesis)) continue;
    for (std::size_t k = at + 2; k < tokens[at + 1].partner; ++k) {
      if (tokens[k].kind == TokenKind::Ident && derive_named(unraw(as_view(tokens[k].text)))) return true;
    }
  }
  return false;
}

class Scanner {
 public:
  Scanner(const TokenStream& tokens, Configuration& configuration)
      : tokens_(tokens), configuration_(configuration), imports_(std::make_shared<Imports>(tokens)) {}

  FileScan run() {
    scopes_.push_back(Scope{std::nullopt, true});
    open_.push_back(OpenGroup{0, tokens_.size(), std::nullopt, std::nullopt});
    std::size_t at = 0;
    // A file's own `cfg` can leave its module out.
    if (!module_present(0)) at = tokens_.size();
    while (at < tokens_.size()) {
      const Token& token = tokens_[at];
      const auto registered = groups_.find(at);
      const auto skipped = skips_.find(at);
      if (skipped != skips_.end()) {
        at = skipped->second;
      } else if (registered != groups_.end() && registered->second.role == GroupRole::LeftOut) {
        at = token.partner + 1;
      } else if (registered != groups_.end() && registered->second.role == GroupRole::Module &&
                 !module_present(at + 1)) {
        at = token.partner + 1;
      } else if (token.kind == TokenKind::Close) {
        if (open_.back().close == at) open_.pop_back();
        --depth_;
        ++at;
      } else if (is_outer_attribute_at(tokens_, at)) {
        at = attributes(at);
      } else if (token.kind == TokenKind::Open) {
        if (token.delimiter == Delimiter::Brace || groups_.count(at) > 0) open_brace(at);
        ++depth_;
        ++at;
      } else {
        at = item(at);
      }
    }
    result_.imports = std::move(imports_);
    result_.scopes = std::move(scopes_);
    return std::move(result_);
  }

 private:
  struct OpenGroup {
    std::size_t scope = 0;
    std::size_t close = 0;
    std::optional<GroupRole> role;
    std::optional<InlineModule> module;
    /// The macro that a macro invocation's group invokes.
    std::string_view invoked = {};
  };

  using Candidate = FileScan::Unresolved;

  struct RegisteredGroup {
    GroupRole role = GroupRole::Module;
    std::optional<InlineModule> module;
    std::string_view invoked = {};
  };

  std::size_t scope() const { return open_.back().scope; }

  void open_brace(std::size_t at) {
    const auto registered = groups_.find(at);
    OpenGroup group{scopes_.size(), tokens_[at].partner, std::nullopt, std::nullopt};
    if (registered != groups_.end()) {
      group.role = registered->second.role;
      group.module = registered->second.module;
      group.invoked = registered->second.invoked;
    } else if (function_depth_ == depth_) {
      group.role = GroupRole::FunctionBody;
      function_depth_.reset();
    }
    if (group.module) imports_->add_module(group.module->name, scope(), scopes_.size());
    scopes_.push_back(Scope{scope(), group.role == GroupRole::Module});
    open_.push_back(std::move(group));
  }

  MacroPlace macro_place() const {
    MacroPlace place = MacroPlace::None;
    for (const OpenGroup& group : open_) {
      if (group.role == GroupRole::MacroDefinition) return MacroPlace::Definition;
      if (group.role == GroupRole::MacroInvocation) place = MacroPlace::Invocation;
    }
    return place;
  }

  // Applies `cfg_if! { if #[cfg(p)] { ... } else if #[cfg(q)] { ... } else
  // { ... } }`, whose group opens at `open`, as the macro does: the first
  // branch whose predicates all hold (several in one `cfg`, as some crates'
  // own `cfg_if!` takes them, count as `all`), or else the last, is there,
  // and its `cfg`s are the macro's; with every configuration at once, each
  // branch is. Tokens of any other shape are left to the scan.
  void cfg_if(std::size_t open) {
    const std::size_t close = tokens_[open].partner;
    std::vector<std::pair<std::size_t, std::size_t>> conditions;  // the attributes' tokens
    std::vector<std::pair<std::size_t, bool>> branches;            // the bodies, and whether they are there
    bool taken = false;
    for (std::size_t at = open + 1; at < close;) {
      if (!branches.empty()) {
        if (!tokens_[at].is_ident("else")) return;
        ++at;
      }
      bool holds = true;
      if (at < close && tokens_[at].is_ident("if")) {
        const std::size_t first = ++at;
        for (; is_outer_attribute_at(tokens_, at); at = tokens_[at + 1].partner + 1) {
          const std::size_t name = at + 2;
          if (!tokens_[name].is_ident("cfg") || !tokens_[name + 1].is_open(Delimiter::Parenthesis)) return;
          const std::size_t list_end = tokens_[name + 1].partner;
          for (std::size_t element = name + 2; element < list_end;) {
            const std::size_t end = list_element_end(tokens_, element, list_end);
            const CfgVerdict verdict = configuration_.evaluate(tokens_, element, end, "cfg");
            if (verdict.error) return;
            holds = holds && verdict.holds;
            element = end + 1;
          }
        }
        if (at == first) return;
        conditions.emplace_back(first, at);
      } else if (branches.empty()) {
        return;
      }
      if (at >= close || !tokens_[at].is_open(Delimiter::Brace)) return;
      branches.emplace_back(at, holds && !taken);
      taken = taken || holds;
      at = tokens_[at].partner + 1;
    }
    for (const auto& [first, end] : conditions) skips_[first] = end;
    // Every configuration at once has every branch.
    if (configuration_.assumes_all()) return;
    for (const auto& [body, there] : branches) {
      if (!there) groups_[body] = RegisteredGroup{GroupRole::LeftOut, std::nullopt};
    }
  }

  // Whether the module whose body starts at `at` is there, as its inner
  // attributes decide; reports what is wrong with them.
  bool module_present(std::size_t at) {
    const OuterAttributes attributes = read_inner_attributes(tokens_, at, configuration_, macro_place());
    if (!attributes.in_invocation) {
      for (const CfgError& error : attributes.errors) {
        result_.findings.push_back(Finding{error.token, "error", error.message});
      }
    }
    return attributes.present();
  }

  // Reads the attributes at `at` and returns where the scan goes on: past
  // the item they stand on when a `cfg` leaves it out, else at the item.
  std::size_t attributes(std::size_t at) {
    OuterAttributes attributes = read_outer_attributes(tokens_, at, configuration_, macro_place());
    const std::size_t item = attributes.end;
    const bool item_follows = item < tokens_.size() && tokens_[item].kind != TokenKind::Close;
    if (!attributes.in_invocation) {
      for (const CfgError& error : attributes.errors) {
        result_.findings.push_back(Finding{error.token, "error", error.message});
      }
    } else if (!attributes.errors.empty() &&
               names_ours_within(tokens_, at, item_follows ? item_end(tokens_, item) : item - 1)) {
      const CfgError& error = attributes.errors.front();
      result_.findings.push_back(Finding{
          error.token, "note",
          "this attribute stands in a macro's invocation and is the macro's own syntax, which the compiler "
          "would reject as an attribute (" +
              error.message + "); the derives under it are not expanded"});
    }
    std::vector<Candidate::Path> paths;
    for (const Attribute& attribute : attributes.attributes) {
      const std::optional<std::size_t> list = derive_list_open(tokens_, attribute);
      if (!list) continue;
      for (const auto& [first, end] : derive_list(tokens_, *list)) {
        if (attribute.applies && attributes.present()) {
          paths.push_back(Candidate::Path{first, end, attribute.condition});
        } else if (attributes.errors.empty() && spells_ours(tokens_, end)) {
          ++result_.left_out;
        }
      }
    }
    if (!attributes.present()) return item_follows ? item_end(tokens_, item) + 1 : item;
    if (!paths.empty()) {
      Candidate candidate;
      DerivedType& type = candidate.type;
      type.first = at;
      type.name = item_follows ? item : item - 1;
      type.last = item_follows ? item_end(tokens_, item) : item - 1;
      const std::size_t keyword = after_visibility(tokens_, item);
      if (keyword + 1 < tokens_.size() && is_definition_keyword(tokens_[keyword]) &&
          tokens_[keyword + 1].kind == TokenKind::Ident) {
        type.name = keyword + 1;
      }
      type.attributes = attributes;
      type.macro = macro_place();
      for (const OpenGroup& group : open_) {
        if (group.role == GroupRole::MacroInvocation) type.invoked = std::string(group.invoked);
      }
      candidate.scope = scope();
      candidate.paths = std::move(paths);
      result_.unresolved.push_back(std::move(candidate));
    }
    // The item itself is scanned next, and its keyword may want them.
    last_attributes_ = std::move(attributes);
    last_attributes_keyword_ = after_visibility(tokens_, item);
    return item;
  }

  // Whether the item whose keyword is at `keyword` has an attribute that
  // applies and is `name` alone.
  bool has_attribute(std::size_t keyword, std::string_view name) const {
    if (!last_attributes_ || last_attributes_keyword_ != keyword) return false;
    return std::any_of(last_attributes_->attributes.begin(), last_attributes_->attributes.end(),
                       [&](const Attribute& attribute) {
                         return attribute.applies && attribute.end == attribute.first + 1 &&
                                tokens_[attribute.first].is_ident(as_text(name));
                       });
  }

  // The `#[path = "..."]` of the item whose keyword is at `keyword`.
  std::optional<std::string> path_attribute(std::size_t keyword) const {
    if (!last_attributes_ || last_attributes_keyword_ != keyword) return std::nullopt;
    for (const Attribute& attribute : last_attributes_->attributes) {
      if (!attribute.applies) continue;
      if (std::optional<std::string> value = string_attribute_value(tokens_, attribute, "path")) return value;
    }
    return std::nullopt;
  }

  // Looks at the token at `at`, which no attribute starts, and returns
  // where the scan goes on.
  std::size_t item(std::size_t at) {
    const Token& token = tokens_[at];
    if (token.is_punct(';') && function_depth_ == depth_) function_depth_.reset();
    if (token.kind != TokenKind::Ident) return at + 1;
    const std::size_t next = at + 1;
    if (token.text == "mod" && next + 1 < tokens_.size() && tokens_[next].kind == TokenKind::Ident) {
      module(at);
    } else if (token.text == "fn" && next < tokens_.size() && tokens_[next].kind == TokenKind::Ident) {
      // The next brace at this depth is its body, unless a `;` ends a
      // declaration without one first.
      function_depth_ = depth_;
    } else if (token.text == "macro_rules" && next + 2 < tokens_.size() && tokens_[next].is_punct('!') &&
               tokens_[next + 1].kind == TokenKind::Ident && tokens_[next + 2].kind == TokenKind::Open) {
      groups_[next + 2] = RegisteredGroup{GroupRole::MacroDefinition, std::nullopt};
      return next + 2;
    } else if (next + 1 < tokens_.size() && tokens_[next].is_punct('!') && tokens_[next].spacing == Spacing::Alone &&
               tokens_[next + 1].kind == TokenKind::Open && !is_expression_keyword(token)) {
      groups_[next + 1] = RegisteredGroup{GroupRole::MacroInvocation, std::nullopt, unraw(as_view(token.text))};
      if (token.text == "cfg_if") cfg_if(next + 1);
      return next + 1;
    } else if (token.text == "use") {
      const std::size_t end = semicolon_after(tokens_, next);
      imports_->add_use(next, end, scope());
      return end;
    } else if (token.text == "extern" && next + 1 < tokens_.size() && tokens_[next].is_ident("crate") &&
               tokens_[next + 1].kind == TokenKind::Ident) {
      const std::string name(unraw(as_view(tokens_[next + 1].text)));
      std::string alias = name;
      if (next + 3 < tokens_.size() && tokens_[next + 2].is_ident("as") && tokens_[next + 3].kind == TokenKind::Ident) {
        alias = std::string(unraw(as_view(tokens_[next + 3].text)));
      }
      imports_->add_extern_crate(name, std::move(alias), scope(), has_attribute(at, "macro_use"));
    }
    return at + 1;
  }

  void module(std::size_t at) {
    const std::size_t body = at + 2;
    if (body >= tokens_.size() || macro_place() == MacroPlace::Definition) return;
    std::string name(unraw(as_view(tokens_[at + 1].text)));
    std::optional<std::string> path = path_attribute(at);
    if (tokens_[body].is_open(Delimiter::Brace)) {
      groups_[body] = RegisteredGroup{GroupRole::Module, InlineModule{std::move(name), std::move(path)}};
      return;
    }
    if (!tokens_[body].is_punct(';')) return;
    imports_->add_module(name, scope());
    ModuleDeclaration declaration{at, std::move(name), std::move(path), {}, false, scope(), false, {}};
    declaration.in_invocation = macro_place() == MacroPlace::Invocation;
    if (last_attributes_ && last_attributes_keyword_ == at) {
      for (const Attribute& attribute : last_attributes_->attributes) {
        if (attribute.applies || !attribute.condition || !string_attribute_value(tokens_, attribute, "path")) continue;
        const Condition& condition = last_attributes_->conditions[*attribute.condition];
        declaration.unmet_paths.emplace_back(condition.first, condition.last);
      }
    }
    for (const OpenGroup& group : open_) {
      if (group.module) declaration.enclosing.push_back(*group.module);
      if (group.role == GroupRole::FunctionBody) declaration.in_block = true;
    }
    result_.modules.push_back(std::move(declaration));
  }

  const TokenStream& tokens_;
  Configuration& configuration_;
  std::shared_ptr<Imports> imports_;
  FileScan result_;
  std::vector<Scope> scopes_;
  std::vector<OpenGroup> open_;
  std::map<std::size_t, RegisteredGroup> groups_;
  /// Tokens the scan passes over, by the first of them: the `cfg`s of a
  /// `cfg_if!`, which the macro reads.
  std::map<std::size_t, std::size_t> skips_;
  std::optional<OuterAttributes> last_attributes_;
  /// The number of groups open, of any delimiter, where the scan is.
  std::size_t depth_ = 0;
  /// The depth of a `fn` whose body is still to come.
  std::optional<std::size_t> function_depth_;
  std::size_t last_attributes_keyword_ = 0;
};

}  // namespace

bool is_definition_keyword(const Token& token) {
  return token.is_ident("struct") || token.is_ident("enum") || token.is_ident("union");
}

std::size_t after_visibility(const TokenStream& tokens, std::size_t at) {
  if (at >= tokens.size() || !tokens[at].is_ident("pub")) return at;
  ++at;
  if (at < tokens.size() && tokens[at].is_open(Delimiter::Parenthesis)) at = tokens[at].partner + 1;
  return at;
}

std::optional<Derive> derive_named(std::string_view name) {
  for (std::uint32_t number = 0; number < derive_count(); ++number) {
    const auto derive = static_cast<Derive>(number);
    if (derive_name(derive) == as_text(name)) return derive;
  }
  return std::nullopt;
}

std::size_t item_end(const TokenStream& tokens, std::size_t start) {
  // Generic parameters may hold braces (`<const N: usize = { 4 }>`).
  std::size_t angles = 0;
  std::size_t at = start;
  for (; at < tokens.size() && tokens[at].kind != TokenKind::Close; ++at) {
    const Token& token = tokens[at];
    const bool after_joint_punct =
        at > 0 && tokens[at - 1].kind == TokenKind::Punct && tokens[at - 1].spacing == Spacing::Joint;
    if (token.is_punct('<')) {
      ++angles;
    } else if (token.is_punct('>') && angles > 0 && !(after_joint_punct && tokens[at - 1].is_punct('-'))) {
      --angles;
    } else if (angles == 0 && token.is_open(Delimiter::Brace)) {
      return token.partner;
    } else if (angles == 0 && token.is_punct(';')) {
      return at;
    }
    if (token.kind == TokenKind::Open) at = token.partner;
  }
  return at - 1;
}

// A helper attribute that comes before every derive of ours that
// introduces it: the compiler's lint `legacy_derive_helpers`, which denies
// it by default, though the derive still reads it; or that no derive of
// ours introduces.
void check_helper_order(const TokenStream& tokens, const DerivedType& type, std::vector<Finding>& findings) {
  std::optional<std::size_t> introduced;
  for (const DeriveRequest& request : type.derives) {
    if (request.derive != Derive::ZorvOps && (!introduced || request.path < *introduced)) introduced = request.path;
  }
  if (!introduced) {
    // `ZorvOps` alone has no helper, so nothing brings the attribute in.
    for (const Attribute& attribute : type.attributes.attributes) {
      if (!attribute.applies || attribute_name(tokens, attribute) != "zorv_traits") continue;
      findings.push_back(Finding{attribute.first, type.macro != MacroPlace::None ? "note" : "error",
                                 "cannot find attribute `zorv_traits` in this scope: of the type's derives, only "
                                 "`ZorvOps` applies, which has no helper attribute"});
    }
    return;
  }
  // A file that names the lint may allow it, where the compiler only warns.
  bool lint_named = false;
  for (std::size_t at = 0; at < tokens.size() && !lint_named; ++at) {
    lint_named = tokens[at].is_ident("legacy_derive_helpers") || tokens[at].is_ident("future_incompatible");
  }
  const std::string_view level = type.macro != MacroPlace::None ? "note" : lint_named ? "warning" : "error";
  for (const Attribute& attribute : type.attributes.attributes) {
    if (!attribute.applies || attribute.first > *introduced || attribute_name(tokens, attribute) != "zorv_traits") {
      continue;
    }
    findings.push_back(Finding{
        attribute.first, level,
        "derive helper attribute `zorv_traits` is used before it is introduced by the `derive` after it; the "
        "compiler denies that by default (lint `legacy_derive_helpers`): write it after the `#[derive(...)]`"});
  }
}

FileScan scan_file_unresolved(const TokenStream& file, Configuration& configuration) {
  return Scanner(file, configuration).run();
}

void resolve_derives(FileScan& scan, const CrateResolver& crate, std::size_t file) {
  const TokenStream& tokens = scan.imports->tokens();
  for (FileScan::Unresolved& candidate : scan.unresolved) {
    DerivedType& type = candidate.type;
    for (const FileScan::Unresolved::Path& path : candidate.paths) {
      const std::optional<Resolution> resolution = crate.resolve(file, path.first, path.end, candidate.scope);
      if (!resolution) continue;
      const std::string written = written_path(tokens, path.first, path.end);
      const std::string ours = "zorv-derive's `" + std::string(unraw(as_view(tokens[path.end - 1].text))) + "`";
      switch (resolution->kind) {
        case Resolution::Kind::Ours:
          type.derives.push_back(DeriveRequest{resolution->derive, path.condition, path.first});
          break;
        case Resolution::Kind::NotOurs: break;
        case Resolution::Kind::LooksLikeOurs:
          scan.findings.push_back(Finding{
              path.first, "note",
              written == resolution->path
                  ? "`" + written + "` is not " + ours + ", so it is not expanded"
                  : "`" + written + "` is `" + resolution->path + "` here, not " + ours + ", so it is not expanded"});
          break;
        case Resolution::Kind::NoSuchDerive:
          scan.findings.push_back(
              Finding{path.first, "note",
                      "zorv-derive has no derive `" + resolution->path + "`, so `" + written + "` is not expanded"});
          break;
        case Resolution::Kind::Unresolved:
          scan.findings.push_back(Finding{path.first, "note",
                                          "the viewer cannot resolve `" + written + "`: " + resolution->path +
                                              "; it is not expanded"});
          break;
        case Resolution::Kind::NotImported:
          scan.findings.push_back(Finding{
              path.first, "note",
              "no import here brings in `" + written +
                  "`: this scope imports derives of zorv-derive by name, not this one, and nothing else could "
                  "bring it in, so the compiler cannot find it; it is not expanded"});
          break;
      }
    }
    if (type.derives.empty()) continue;
    check_helper_order(tokens, type, scan.findings);
    scan.types.push_back(std::move(type));
  }
  scan.unresolved.clear();
  std::stable_sort(scan.findings.begin(), scan.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.token < b.token; });
}

FileScan scan_file(const TokenStream& file, Configuration& configuration, const CrateNames& crates) {
  FileScan scan = scan_file_unresolved(file, configuration);
  CrateResolver crate(crates, false);
  crate.add_file(*scan.imports, scan.scopes, std::nullopt, "");
  resolve_derives(scan, crate, 0);
  return scan;
}

}  // namespace zorv::viewer
