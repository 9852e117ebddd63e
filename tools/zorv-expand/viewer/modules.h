// Where the compiler looks for the file of a module declared `mod name;`.
//
// Each file it loads keeps a directory for the modules it declares: for a
// crate root, a `mod.rs` and a file named by `#[path]`, the file's own
// directory; for any other `name.rs`, the directory `name` beside it. An
// inline module `mod inner { ... }` adds `inner` to the directory of those
// inside it, or names a directory by its `#[path]`. A module declared inside
// a function's body has a file only when its `#[path]` names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_scan.h"

namespace zorv::viewer {

/// A path both as the host reads it and as messages show it, which differ
/// in their start: the shown one is relative to the crate, as the user named
/// it, where the read one may be absolute.
struct FilePath {
  std::string read;
  std::string shown;
};

/// `path` after `base`, with `.` and `..` resolved as far as the text
/// allows; `path` itself when it is absolute.
std::string join_path(std::string_view base, std::string_view path);
FilePath join_path(const FilePath& base, std::string_view path);

/// Everything before the last `/`, or `.`.
std::string parent_path(std::string_view path);

/// Where the modules that a file declares have their files.
struct ModuleDirectory {
  FilePath directory;
  /// For a file `name.rs` that is not a crate root, `mod.rs` or named by
  /// `#[path]`: `name`, the directory of its modules' files in `directory`.
  std::optional<std::string> relative;

  /// The directory of the modules of a crate root or of a file named by
  /// `#[path]`.
  static ModuleDirectory of_file(const FilePath& file);
};

/// The files where a declared module may be, in the order the compiler
/// looks: the one of its `#[path]`, or `name.rs` and `name/mod.rs`. None
/// for a module declared in a function's body without a `#[path]`.
std::vector<FilePath> module_files(const ModuleDirectory& directory, const ModuleDeclaration& declaration);

/// The directory of the modules of the module file `file` that
/// `module_files` gave for `declaration` as its `index`th.
ModuleDirectory module_directory(const ModuleDeclaration& declaration, const FilePath& file, std::size_t index);

}  // namespace zorv::viewer
