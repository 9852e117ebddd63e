// A reader of JSON, for what cargo prints about a package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::viewer {

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  /// A string's value, or a number as written.
  std::string text;
  std::vector<JsonValue> elements;
  /// In the order written.
  std::vector<std::pair<std::string, JsonValue>> members;

  /// The member `name` of an object, if it has one.
  const JsonValue* member(std::string_view name) const;
  /// The member `name` when it is a string.
  std::optional<std::string_view> string_member(std::string_view name) const;
};

struct JsonResult {
  JsonValue value;
  /// Why the text is no JSON; empty when it is.
  std::string error;
};

/// Reads `text`, one JSON value and white space around it. Values nest at
/// most 64 deep, which cargo's output never comes near.
JsonResult parse_json(std::string_view text);

}  // namespace zorv::viewer
