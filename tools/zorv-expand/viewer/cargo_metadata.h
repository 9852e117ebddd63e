// What `cargo metadata --no-deps --format-version 1` tells of a package:
// its targets, its features and the names it reaches its dependencies by;
// and which features cargo's feature options turn on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imports.h"

namespace zorv::viewer {

struct CargoTarget {
  std::string name;
  /// Its first kind: `lib`, `proc-macro`, `bin`, `example`, `test`, ...
  std::string kind;
  /// The absolute path of its root file.
  std::string root;
};

struct CargoPackage {
  std::string name;
  /// The absolute path of its `Cargo.toml`.
  std::string manifest;
  std::vector<CargoTarget> targets;
  /// Each feature and what it turns on, in cargo's order.
  std::vector<std::pair<std::string, std::vector<std::string>>> features;
  /// zorv-derive and the trait crate under the names the package gives them.
  CrateNames crates;
  /// Whether zorv-derive is among its dependencies, so that its library may
  /// re-export the derives.
  bool depends_on_derives = false;
};

struct CargoMetadata {
  std::vector<CargoPackage> packages;
  /// Why the text is not what cargo prints; empty when it is.
  std::string error;
};

CargoMetadata read_cargo_metadata(std::string_view json);

/// Whether a target is one that `cargo build` builds by default: a library
/// or a program.
bool is_built_by_default(const CargoTarget& target);

/// Cargo's feature options.
struct FeatureSelection {
  /// The features of `--features`, as given: `a`, or `dependency/feature`.
  std::vector<std::string> requested;
  bool all = false;
  bool no_default = false;
};

struct EnabledFeatures {
  /// In cargo's order of the package's features.
  std::vector<std::string> features;
  /// A requested feature that the package lacks; empty when none.
  std::string error;
};

/// The package's features that hold, as cargo turns them on: the requested
/// ones, `default` unless `no_default`, and what each of them turns on.
EnabledFeatures enabled_features(const CargoPackage& package, const FeatureSelection& selection);

}  // namespace zorv::viewer
