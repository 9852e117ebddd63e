/*
 * Checks the reading of cargo's metadata and the choice of features against one JSON text that
 * both tests share. The first test reads it field by field and then feeds in three broken inputs,
 * one for each kind of error. The second runs a table of feature selections over the same package
 * and compares both the features and the error.
 */
#include "cargo_metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zorv::viewer {
namespace {

// The package name has a `-`, one dependency is renamed and the others have a null `rename`, and
// the targets are of four kinds. The feature lists mix plain names with the `dep:`, `name/feature`
// and `name?/feature` forms.
constexpr std::string_view kMetadata = R"({
  "packages": [{
    "name": "demo-crate",
    "manifest_path": "/work/demo/Cargo.toml",
    "dependencies": [
      {"name": "zorv-derive", "rename": "zd", "kind": null},
      {"name": "zorv-traits", "rename": null, "kind": null},
      {"name": "serde", "rename": null, "kind": null}
    ],
    "targets": [
      {"kind": ["lib"], "name": "demo_crate", "src_path": "/work/demo/src/lib.rs"},
      {"kind": ["bin"], "name": "demo", "src_path": "/work/demo/src/main.rs"},
      {"kind": ["custom-build"], "name": "build-script-build", "src_path": "/work/demo/build.rs"},
      {"kind": ["example"], "name": "tour", "src_path": "/work/demo/examples/tour.rs"}
    ],
    "features": {
      "default": ["std", "units"],
      "std": [],
      "units": ["dep:uom", "serde?/derive"],
      "extra": ["std", "serde/alloc"],
      "serde": ["dep:serde"],
      "all": ["extra", "units"]
    }
  }],
  "workspace_root": "/work/demo"
})";

TEST(CargoMetadata, ReadsTargetsFeaturesAndTheNamesOfDependencies) {
  const CargoMetadata metadata = read_cargo_metadata(kMetadata);
  ASSERT_EQ(metadata.error, "");
  ASSERT_EQ(metadata.packages.size(), 1u);
  const CargoPackage& package = metadata.packages[0];
  EXPECT_EQ(package.name, "demo-crate");
  EXPECT_EQ(package.manifest, "/work/demo/Cargo.toml");
  ASSERT_EQ(package.targets.size(), 4u);
  EXPECT_EQ(package.targets[1].kind, "bin");
  EXPECT_EQ(package.targets[1].root, "/work/demo/src/main.rs");
  std::vector<bool> built;
  for (const CargoTarget& target : package.targets) built.push_back(is_built_by_default(target));
  // The library and the program count as built by default; the build script and the example do
  // not.
  EXPECT_EQ(built, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(package.features.size(), 6u);
  // The JSON adds only `zd`; `zorv_derive` is in the list before any dependency is read.
  EXPECT_EQ(package.crates.derives, (std::vector<std::string>{"zorv_derive", "zd"}));
  EXPECT_EQ(package.crates.without_derives.back(), "zorv_traits");

  // Each input gets one step further than the one before: not JSON, JSON without `packages`, and a
  // package that has a name but no manifest or targets.
  EXPECT_EQ(read_cargo_metadata("[").error, "it is not JSON: unexpected end at byte 1");
  EXPECT_EQ(read_cargo_metadata("{}").error, "it lists no packages");
  EXPECT_EQ(read_cargo_metadata(R"({"packages": [{"name": "x"}]})").error,
            "a package lacks its name, manifest or targets");
}

TEST(CargoMetadata, TurnsOnFeaturesAsCargoDoes) {
  const CargoMetadata metadata = read_cargo_metadata(kMetadata);
  ASSERT_EQ(metadata.error, "");
  const CargoPackage& package = metadata.packages[0];
  struct Case {
    FeatureSelection selection;
    std::vector<std::string> features;
    std::string_view error;
  };
  // Each selection gives the requested features, then `all`, then `no_default`. Expected features
  // stand in the order of the JSON, whatever the order of the request. `other/x` gives neither a
  // feature nor an error, because the package has no feature `other`.
  const Case cases[] = {
      {{{}, false, false}, {"default", "std", "units"}, ""},
      {{{}, false, true}, {}, ""},
      // `serde/alloc` turns on the feature `serde`, `serde?/derive` not.
      {{{"extra"}, false, true}, {"std", "extra", "serde"}, ""},
      {{{"extra", "units"}, false, true}, {"std", "units", "extra", "serde"}, ""},
      {{{"demo-crate/all"}, false, true}, {"std", "units", "extra", "serde", "all"}, ""},
      {{{"serde/derive"}, false, true}, {"serde"}, ""},
      {{{"other/x"}, false, true}, {}, ""},
      {{{}, true, true}, {"default", "std", "units", "extra", "serde", "all"}, ""},
      {{{"nope"}, false, false}, {}, "the package `demo-crate` has no feature `nope`"},
  };
  for (const Case& row : cases) {
    std::string requested;
    for (const std::string& feature : row.selection.requested) requested += feature + " ";
    // Names the selection in a failure's output, since all rows share the same two checks.
    SCOPED_TRACE(::testing::Message() << "requested: " << requested << "all: " << row.selection.all
                                      << ", no default: " << row.selection.no_default);
    const EnabledFeatures enabled = enabled_features(package, row.selection);
    EXPECT_EQ(enabled.features, row.features);
    EXPECT_EQ(enabled.error, row.error);
  }
}

}  // namespace
}  // namespace zorv::viewer
