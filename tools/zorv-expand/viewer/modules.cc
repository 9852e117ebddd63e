/*
 * Works out by text alone, without touching the file system, where a declared module's file may
 * be. `module_files` starts from the declaring file's directory and walks through the enclosing
 * inline modules; once one candidate is chosen, `module_directory` turns it and its index into the
 * directory for the declarations inside that file. Both strings of a `FilePath` take the same
 * joins, so they keep naming the same file.
 */
#include "modules.h"

namespace zorv::viewer {
namespace {

// The directory in which the modules of `declaration`'s innermost inline
// module have their files.
FilePath inline_directory(const ModuleDirectory& directory, const ModuleDeclaration& declaration) {
  FilePath path = directory.directory;
  std::optional<std::string> relative = directory.relative;
  for (const InlineModule& module : declaration.enclosing) {
    if (module.path) {
      path = join_path(path, *module.path);
    } else {
      if (relative) path = join_path(path, *relative);
      path = join_path(path, module.name);
    }
    // Used up by the outermost inline module, whether it was joined or a `#[path]` replaced it.
    // With `relative` `a` and inline `x`, `y` in `src`, the path is `src/a/x/y`; without the reset
    // `a` would come in again before `y`.
    relative.reset();
  }
  if (relative) path = join_path(path, *relative);
  return path;
}

}  // namespace

std::string join_path(std::string_view base, std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  const std::string whole = absolute || base.empty() ? std::string(path) : std::string(base) + "/" + std::string(path);
  const bool rooted = !whole.empty() && whole.front() == '/';
  std::vector<std::string_view> parts;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    // A `..` cancels a real name, but not an earlier `..`: `src` and `../../x.rs` give `../x.rs`.
    // At the root, a `..` with nothing to cancel is dropped.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !rooted) {
      parts.push_back(part);
    }
  }
  std::string joined = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) joined += '/';
    joined += parts[k];
  }
  return joined.empty() ? "." : joined;
}

FilePath join_path(const FilePath& base, std::string_view path) {
  return FilePath{join_path(base.read, path), join_path(base.shown, path)};
}

std::string parent_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

ModuleDirectory ModuleDirectory::of_file(const FilePath& file) {
  return ModuleDirectory{FilePath{parent_path(file.read), parent_path(file.shown)}, std::nullopt};
}

std::vector<FilePath> module_files(const ModuleDirectory& directory, const ModuleDeclaration& declaration) {
  if (declaration.path) {
    // The path is relative to the file's own directory, or, inside inline
    // modules, to theirs.
    const FilePath base =
        declaration.enclosing.empty() ? directory.directory : inline_directory(directory, declaration);
    return {join_path(base, *declaration.path)};
  }
  if (declaration.in_block) return {};
  const FilePath base = inline_directory(directory, declaration);
  // The order matters: `module_directory` takes index 0 as `name.rs`.
  return {join_path(base, declaration.name + ".rs"), join_path(join_path(base, declaration.name), "mod.rs")};
}

ModuleDirectory module_directory(const ModuleDeclaration& declaration, const FilePath& file, std::size_t index) {
  ModuleDirectory directory = ModuleDirectory::of_file(file);
  // A `#[path]` file also has index 0, hence the check of `path`.
  if (!declaration.path && index == 0) directory.relative = declaration.name;
  return directory;
}

}  // namespace zorv::viewer
