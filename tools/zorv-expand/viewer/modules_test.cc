/*
 * Checks the path arithmetic on literal strings, so no files need to exist. The tests go from
 * plain joins, through the candidates for a declaration, to the directory that a found file gives
 * its own modules. The last two steps mirror a descent through nested modules, where the result of
 * `module_directory` would be the input of the next `module_files`.
 */
#include "modules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zorv::viewer {
namespace {

TEST(Modules, JoinsPathsAsText) {
  struct Case {
    std::string_view base;
    std::string_view path;
    std::string_view joined;
  };
  // The rows cover dropped `.` and empty parts, `..` that cancels or piles up, absolute paths and
  // empty results. In `../up` with `../../x.rs`, the first `..` of the path cancels `up` and the
  // second has only a `..` before it, so it stays: `../../x.rs`.
  const Case cases[] = {
      {"src", "a.rs", "src/a.rs"},
      {"src/", "./a/../b.rs", "src/b.rs"},
      {".", "src/lib.rs", "src/lib.rs"},
      {"", "a.rs", "a.rs"},
      {"src", "../../x.rs", "../x.rs"},
      {"../up", "../../x.rs", "../../x.rs"},
      {"/crate/src", "../x.rs", "/crate/x.rs"},
      {"/", "../x.rs", "/x.rs"},
      {"src", "/abs/x.rs", "/abs/x.rs"},
      {"src", ".", "src"},
      {"a", "..", "."},
  };
  for (const Case& row : cases) EXPECT_EQ(join_path(row.base, row.path), row.joined) << row.base << " + " << row.path;
  // The three outcomes: a slash inside the path, none at all, and one at the start, where cutting
  // before it would leave an empty string instead of the root.
  EXPECT_EQ(parent_path("src/a/b.rs"), "src/a");
  EXPECT_EQ(parent_path("lib.rs"), ".");
  EXPECT_EQ(parent_path("/lib.rs"), "/");
}

// Where the compiler looks for a module's file, as the reference lays it
// out: each row a file, a declaration in it and the candidate files.
TEST(Modules, FindsModuleFilesWhereTheCompilerLooks) {
  struct Case {
    std::string_view file;
    /// Set for a file `name.rs` found as a module's file: `name`.
    std::optional<std::string_view> relative;
    ModuleDeclaration declaration;
    std::vector<std::string_view> candidates;
  };
  // Defaults to a plain `mod name;` outside any function body, so a row spells out just what sets
  // it apart.
  const auto module = [](std::string name, std::optional<std::string> path = std::nullopt,
                         std::vector<InlineModule> enclosing = {}, bool in_block = false) {
    return ModuleDeclaration{0, std::move(name), std::move(path), std::move(enclosing), in_block};
  };
  // Rows come in pairs that differ in one input, such as `relative` set or not, to show which
  // input moves the result. For `src/a.rs` with `relative` `a`, a `#[path]` on the outermost
  // inline module drops the `a`: `src/elsewhere/deeper`, not `src/a/elsewhere/deeper`.
  const Case cases[] = {
      {"src/lib.rs", std::nullopt, module("a"), {"src/a.rs", "src/a/mod.rs"}},
      {"src/a/mod.rs", std::nullopt, module("b"), {"src/a/b.rs", "src/a/b/mod.rs"}},
      {"src/a.rs", "a", module("b"), {"src/a/b.rs", "src/a/b/mod.rs"}},
      {"src/lib.rs",
       std::nullopt,
       module("c", std::nullopt, {{"inline", std::nullopt}}),
       {"src/inline/c.rs", "src/inline/c/mod.rs"}},
      {"src/a.rs",
       "a",
       module("c", std::nullopt, {{"x", std::nullopt}, {"y", std::nullopt}}),
       {"src/a/x/y/c.rs", "src/a/x/y/c/mod.rs"}},
      // `#[path]` is relative to the file's directory, or inside inline
      // modules to theirs, which for a `name.rs` starts with `name`.
      {"src/lib.rs", std::nullopt, module("c", "other.rs"), {"src/other.rs"}},
      {"src/a/b.rs", "b", module("c", "other.rs"), {"src/a/other.rs"}},
      {"src/a/b.rs", "b", module("inner", "other.rs", {{"inline", std::nullopt}}), {"src/a/b/inline/other.rs"}},
      {"src/lib.rs", std::nullopt, module("inner", "other.rs", {{"inline", std::nullopt}}), {"src/inline/other.rs"}},
      // An inline module's `#[path]` names a directory.
      {"src/lib.rs",
       std::nullopt,
       module("c", std::nullopt, {{"inline", "elsewhere"}}),
       {"src/elsewhere/c.rs", "src/elsewhere/c/mod.rs"}},
      {"src/a.rs",
       "a",
       module("c", std::nullopt, {{"inline", "elsewhere"}, {"deeper", std::nullopt}}),
       {"src/elsewhere/deeper/c.rs", "src/elsewhere/deeper/c/mod.rs"}},
      // In a function's body, only a `#[path]` names a file.
      {"src/lib.rs", std::nullopt, module("c", std::nullopt, {}, true), {}},
      {"src/lib.rs", std::nullopt, module("c", "c.rs", {}, true), {"src/c.rs"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.file << ": mod " << row.declaration.name);
    ModuleDirectory directory =
        ModuleDirectory::of_file(FilePath{std::string(row.file), "shown/" + std::string(row.file)});
    // `of_file` leaves `relative` empty, so a row for a `name.rs` has to set it here.
    if (row.relative) directory.relative = std::string(*row.relative);
    std::vector<std::string> read;
    for (const FilePath& candidate : module_files(directory, row.declaration)) {
      read.push_back(candidate.read);
      // The two paths start out differing by the prefix `shown/` alone, so they must still do so
      // after the joins. This holds because no row climbs above its starting directory with `..`.
      EXPECT_EQ(candidate.shown, join_path("shown", candidate.read));
    }
    // Comparing whole vectors also checks the order and the number of candidates, including none
    // for a declaration in a function's body without a `#[path]`.
    EXPECT_EQ(read, std::vector<std::string>(row.candidates.begin(), row.candidates.end()));
  }
}

TEST(Modules, GivesEachModuleFileTheDirectoryOfItsModules) {
  const ModuleDeclaration plain{0, "a", std::nullopt, {}, false};
  const ModuleDeclaration with_path{0, "a", "x/y.rs", {}, false};
  // Index 0 without a `#[path]` means the file was found as `a.rs`, so its modules live one level
  // down, in `src/a`.
  const ModuleDirectory found_as_name = module_directory(plain, FilePath{"src/a.rs", "src/a.rs"}, 0);
  EXPECT_EQ(found_as_name.directory.read, "src");
  EXPECT_EQ(found_as_name.relative, "a");
  // Index 1 is `a/mod.rs`, whose own directory is already `src/a`; a `relative` of `a` would
  // wrongly lead to `src/a/a`.
  const ModuleDirectory found_as_mod = module_directory(plain, FilePath{"src/a/mod.rs", "src/a/mod.rs"}, 1);
  EXPECT_EQ(found_as_mod.directory.read, "src/a");
  EXPECT_EQ(found_as_mod.relative, std::nullopt);
  // Index 0 again, but the `#[path]` makes the file's own directory count, whatever the file is
  // called.
  const ModuleDirectory named = module_directory(with_path, FilePath{"src/x/y.rs", "src/x/y.rs"}, 0);
  EXPECT_EQ(named.directory.read, "src/x");
  EXPECT_EQ(named.relative, std::nullopt);
}

}  // namespace
}  // namespace zorv::viewer
