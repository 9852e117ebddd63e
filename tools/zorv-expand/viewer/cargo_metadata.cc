/*
 * Turns the JSON that cargo prints into plain structs, and works out which features of a package a
 * selection turns on. Reading runs top down: the text is parsed, each entry of `packages` is read
 * in turn, its dependencies last, and the first entry that cannot be read stops the whole read.
 * Feature selection then works on a package already read and keeps no state between calls. Both
 * report failure through an `error` string, so a caller has to look at that before it uses the
 * rest of the result.
 */
#include "cargo_metadata.h"

#include <algorithm>
#include <set>

#include "json.h"

namespace zorv::viewer {
namespace {

// Cargo names crates with `-` where the code that uses them writes `_`.
std::string crate_name(std::string_view package) {
  std::string name(package);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

void read_dependencies(const JsonValue& dependencies, CargoPackage& package) {
  for (const JsonValue& dependency : dependencies.elements) {
    const std::optional<std::string_view> name = dependency.string_member("name");
    if (!name) continue;
    const std::optional<std::string_view> rename = dependency.string_member("rename");
    const std::string used = crate_name(rename ? *rename : *name);
    // The test is on the dependency's real package name, but what is recorded is the name the code
    // uses: `zorv-derive` renamed to `zd` matches here and is recorded as `zd`.
    if (*name == "zorv-derive") {
      package.crates.derives.push_back(used);
      package.depends_on_derives = true;
    }
    if (*name == "zorv-traits") package.crates.without_derives.push_back(used);
  }
}

// Fields are stored as they are read, so on false the package may be half filled; the caller drops
// it.
bool read_package(const JsonValue& value, CargoPackage& package) {
  const std::optional<std::string_view> name = value.string_member("name");
  const std::optional<std::string_view> manifest = value.string_member("manifest_path");
  const JsonValue* targets = value.member("targets");
  if (!name || !manifest || targets == nullptr) return false;
  package.name = std::string(*name);
  package.manifest = std::string(*manifest);
  for (const JsonValue& target : targets->elements) {
    const std::optional<std::string_view> target_name = target.string_member("name");
    const std::optional<std::string_view> root = target.string_member("src_path");
    const JsonValue* kinds = target.member("kind");
    if (!target_name || !root || kinds == nullptr || kinds->elements.empty()) return false;
    package.targets.push_back(CargoTarget{std::string(*target_name), kinds->elements[0].text, std::string(*root)});
  }
  if (const JsonValue* features = value.member("features")) {
    for (const auto& [feature, enables] : features->members) {
      std::vector<std::string> list;
      for (const JsonValue& entry : enables.elements) list.push_back(entry.text);
      package.features.emplace_back(feature, std::move(list));
    }
  }
  if (const JsonValue* dependencies = value.member("dependencies")) read_dependencies(*dependencies, package);
  return true;
}

}  // namespace

CargoMetadata read_cargo_metadata(std::string_view json) {
  CargoMetadata metadata;
  const JsonResult parsed = parse_json(json);
  if (!parsed.error.empty()) {
    metadata.error = "it is not JSON: " + parsed.error;
    return metadata;
  }
  const JsonValue* packages = parsed.value.member("packages");
  if (packages == nullptr || packages->kind != JsonValue::Kind::Array) {
    metadata.error = "it lists no packages";
    return metadata;
  }
  for (const JsonValue& value : packages->elements) {
    CargoPackage package;
    // Packages read before the faulty one stay in the result beside the error.
    if (!read_package(value, package)) {
      metadata.error = "a package lacks its name, manifest or targets";
      return metadata;
    }
    metadata.packages.push_back(std::move(package));
  }
  return metadata;
}

bool is_built_by_default(const CargoTarget& target) {
  static constexpr std::string_view kKinds[] = {"lib", "rlib", "dylib", "cdylib", "staticlib", "proc-macro", "bin"};
  return std::find(std::begin(kKinds), std::end(kKinds), target.kind) != std::end(kKinds);
}

EnabledFeatures enabled_features(const CargoPackage& package, const FeatureSelection& selection) {
  EnabledFeatures result;
  const auto feature = [&](std::string_view name) {
    return std::find_if(package.features.begin(), package.features.end(),
                        [&](const auto& entry) { return entry.first == name; });
  };
  std::vector<std::string> pending;
  for (const std::string& requested : selection.requested) {
    const std::size_t slash = requested.find('/');
    if (slash == std::string::npos) {
      // An unknown plain name ends the call at once, while `features` is still empty.
      if (feature(requested) == package.features.end()) {
        result.error = "the package `" + package.name + "` has no feature `" + requested + "`";
        return result;
      }
      pending.push_back(requested);
    } else if (requested.substr(0, slash) == package.name) {
      pending.push_back(requested.substr(slash + 1));
    } else {
      pending.push_back(requested);
    }
  }
  // A package need not define `default`, so its absence is no error.
  if (!selection.no_default && feature("default") != package.features.end()) pending.emplace_back("default");
  if (selection.all) {
    for (const auto& entry : package.features) pending.push_back(entry.first);
  }
  std::set<std::string, std::less<>> enabled;
  // Works through a stack until nothing is left to turn on. With `extra` = [`std`, `serde/alloc`]
  // and `serde` = [`dep:serde`], popping `extra` pushes both entries; `serde/alloc` is cut to
  // `serde`, whose own `dep:serde` is then skipped, and `std` comes last.
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    // `dep:name` turns on a dependency and no feature; `name/feature` and
    // `name?/feature` a feature of a dependency, and the first also the
    // feature `name` when there is one.
    if (name.substr(0, 4) == "dep:") continue;
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
      // The test for a leading slash has to come first, since `slash - 1` would wrap around at
      // zero.
      if (slash == 0 || name[slash - 1] == '?') continue;
      name.resize(slash);
    }
    const auto entry = feature(name);
    // A feature's list is pushed only when the feature is first inserted, so features that turn
    // each other on cannot keep the loop going.
    if (entry == package.features.end() || !enabled.insert(name).second) continue;
    pending.insert(pending.end(), entry->second.begin(), entry->second.end());
  }
  // The stack visits features in no useful order; walking the package's own list restores cargo's.
  for (const auto& entry : package.features) {
    if (enabled.count(entry.first) > 0) result.features.push_back(entry.first);
  }
  return result;
}

}  // namespace zorv::viewer
