// What a source file holds for the viewer, as the compiler sees it once cfg
// is applied: the types that derive zorv-derive's derives, the modules it
// declares, and what is wrong with its predicates.
//
// The scan is one pass over the file's tokens. Each run of outer
// attributes is read with its `cfg_attr`s applied; an item whose `cfg` does
// not hold is passed over whole, as the compiler drops it before looking
// inside. Everything else is looked into, so that items are found at any
// depth (in modules, function bodies and so on).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes.h"
#include "cfg.h"
#include "expand.h"
#include "imports.h"
#include "syntax/token.h"

namespace zorv::viewer {

/// One derive of ours that a derive list names.
struct DeriveRequest {
  Derive derive = Derive::FromPrimitive;
  /// The innermost `cfg_attr` condition it stands under, as an index into
  /// the conditions of `DerivedType::attributes`; none for a plain
  /// `#[derive(...)]`.
  std::optional<std::size_t> condition;
  /// The first token of its path in the derive list.
  std::size_t path = 0;
};

/// The item after outer attributes whose derive lists name at least one of
/// the derives: a struct, enum or union, or whatever else stands there, for
/// the parser to refuse.
struct DerivedType {
  /// Its tokens in the file, from the first outer attribute to the end of
  /// the item.
  std::size_t first = 0;
  std::size_t last = 0;
  /// The index of its name; when the item is not a struct, enum or union
  /// with a name, of its first token, or of the last token of its
  /// attributes when nothing follows them.
  std::size_t name = 0;
  OuterAttributes attributes;
  /// The derives its derive lists name, in their order, plain or inside
  /// `cfg_attr` at any depth.
  std::vector<DeriveRequest> derives;
  /// Whether it stands in a macro's definition or invocation, where only
  /// the macro's expansion decides what the compiler sees: what the derives
  /// make of it is no verdict on the file.
  MacroPlace macro = MacroPlace::None;
  /// The innermost macro whose invocation it stands in, if any.
  std::string invoked = {};
};

/// An inline module, `mod name { ... }`, around a module declaration.
struct InlineModule {
  std::string name;
  /// Its `#[path = "..."]`, which names its directory.
  std::optional<std::string> path;
};

/// A module whose body is a file of its own: `mod name;`.
struct ModuleDeclaration {
  /// Its first token after the attributes, where messages about it point.
  std::size_t item = 0;
  /// Its name, without `r#`.
  std::string name;
  /// Its `#[path = "..."]`.
  std::optional<std::string> path;
  /// The inline modules around it, the outermost first.
  std::vector<InlineModule> enclosing;
  /// Whether it is declared inside a function's body, where a module file
  /// needs a `#[path]`.
  bool in_block = false;
  /// The scope it is declared in, for the imports.
  std::size_t scope = 0;
  /// Whether it is declared in a macro's invocation, which may or may not
  /// declare it, as the macro decides (`cfg_if!` does when its `cfg` holds).
  bool in_invocation = false;
  /// The predicates, first to last token, of the `cfg_attr`s whose `path`
  /// does not apply because they do not hold, innermost each.
  std::vector<std::pair<std::size_t, std::size_t>> unmet_paths = {};
};

/// A message about the file, at a token.
struct Finding {
  std::size_t token = 0;
  std::string_view level;  // "error", "warning" or "note"
  std::string message;
};

struct FileScan {
  /// In source order.
  std::vector<DerivedType> types;
  std::vector<ModuleDeclaration> modules;
  /// Malformed predicates, and derives that look like ours but name
  /// another, in source order.
  std::vector<Finding> findings;
  /// The derives of ours named on items that a `cfg` leaves out, or inside
  /// `cfg_attr`s whose predicates do not hold.
  std::size_t left_out = 0;

  /// A type found whose derive paths wait for the crate's imports.
  struct Unresolved {
    DerivedType type;
    std::size_t scope = 0;
    struct Path {
      std::size_t first = 0;
      std::size_t end = 0;
      std::optional<std::size_t> condition;
    };
    std::vector<Path> paths;
  };
  /// What resolving the derive paths takes: the file's imports and scopes,
  /// and the types whose paths are still to resolve.
  std::shared_ptr<Imports> imports;
  std::vector<Scope> scopes;
  std::vector<Unresolved> unresolved;
};

/// Scans a lexed file, leaving its derive paths to `resolve_derives`.
FileScan scan_file_unresolved(const TokenStream& file, Configuration& configuration);

/// Resolves the derive paths of a scanned file, which `crate` holds as its
/// file `file`: the types whose paths name derives of ours join `types`,
/// the notes about the others `findings`.
void resolve_derives(FileScan& scan, const CrateResolver& crate, std::size_t file);

/// Scans a lexed file viewed alone. Derive paths resolve through the file's
/// imports, which reach the crates by `crates`.
FileScan scan_file(const TokenStream& file, Configuration& configuration, const CrateNames& crates);

/// The derive that `name` spells, if any.
std::optional<Derive> derive_named(std::string_view name);

/// Whether the token is `struct`, `enum` or `union`.
bool is_definition_keyword(const Token& token);

/// The first token after a visibility (`pub`, `pub(crate)`) at `at`, or
/// `at` when there is none.
std::size_t after_visibility(const TokenStream& tokens, std::size_t at);

/// The last token of the item that starts at `start`: the closing brace of
/// its body, or the `;` that ends it. When neither comes before the
/// enclosing group ends, the item runs up to there.
std::size_t item_end(const TokenStream& tokens, std::size_t start);

}  // namespace zorv::viewer
