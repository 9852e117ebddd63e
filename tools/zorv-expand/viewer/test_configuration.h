// Test helper: the configuration that the viewer's tests read files under.
#pragma once

#include <optional>

#include "cfg.h"

namespace zorv::viewer {

/// `unix` and `feature = "a"` hold; with `assume_all`, every predicate does.
inline Configuration unix_with_feature_a(bool assume_all) {
  return Configuration(
      [] {
        CfgOptions options;
        options.set(CfgOption{"unix", std::nullopt});
        options.set(CfgOption{"feature", "a"});
        return options;
      },
      assume_all);
}

}  // namespace zorv::viewer
