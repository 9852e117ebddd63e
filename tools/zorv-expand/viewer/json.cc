/*
 * Turns JSON text into a tree of `JsonValue`s by recursive descent. `value` picks the kind from
 * the first character and calls itself for elements and members, while `string` serves both string
 * values and member names. All steps share one position, `at_`, which only moves forward. A step
 * that cannot go on returns false through `fail`, the callers pass that up, and `read` adds the
 * position reached.
 */
#include "json.h"

#include <cstddef>
#include <cstdint>

#include "names.h"

namespace zorv::viewer {
namespace {

// The outermost value has depth 0, so a value at depth 65 is refused before it is read. This
// bounds the recursion of `value`, and so its use of the stack.
constexpr int kMostDepth = 64;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // On an error `value` may still hold what was read up to there, or a whole value when only
  // trailing text is wrong, so look at `error` first.
  JsonResult read() {
    JsonResult result;
    if (!value(result.value, 0)) {
      result.error = error_.empty() ? "unexpected end" : error_;
    } else {
      skip_space();
      if (at_ < text_.size()) result.error = "text after the value";
    }
    if (!result.error.empty()) result.error += " at byte " + std::to_string(at_);
    return result;
  }

 private:
  // Gives back false so that a caller can return it directly. A later message replaces an earlier
  // one.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Leaves `at_` in place on a mismatch, so the error points at the word's start: `nul` fails at
  // byte 0.
  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return fail("expected a value");
    at_ += expected.size();
    return true;
  }

  bool hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return fail("a short \\u escape");
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      code <<= 4;
      // `| 0x20` folds upper case onto lower, so `E9` and `e9` both give 0xE9.
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        code |= static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      } else {
        return fail("a malformed \\u escape");
      }
    }
    return true;
  }

  bool string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size() && text_[at_] != '"') {
      const char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash ends the text: this leaves the loop for the unterminated string error below.
      if (at_ >= text_.size()) break;
      const char escape = text_[at_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(at_, 2) != "\\u") return fail("a lone surrogate");
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("a lone surrogate");
          }
          append_utf8(out, code);
          break;
        }
        default: return fail("an unknown escape");
      }
    }
    if (at_ >= text_.size()) return fail("an unterminated string");
    ++at_;
    return true;
  }

  bool value(JsonValue& out, int depth) {
    if (depth > kMostDepth) return fail("values nested too deep");
    skip_space();
    if (at_ >= text_.size()) return fail("unexpected end");
    const char c = text_[at_];
    if (c == '"') {
      out.kind = JsonValue::Kind::String;
      return string(out.text);
    }
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      const char close = object ? '}' : ']';
      out.kind = object ? JsonValue::Kind::Object : JsonValue::Kind::Array;
      ++at_;
      skip_space();
      // Only here may a container close without an item. After a comma the loop wants another, so
      // `[1,]` and `{"a": 1,}` are errors.
      if (at_ < text_.size() && text_[at_] == close) {
        ++at_;
        return true;
      }
      while (true) {
        if (object) {
          skip_space();
          if (at_ >= text_.size() || text_[at_] != '"') return fail("expected a member's name");
          std::string name;
          if (!string(name)) return false;
          skip_space();
          if (at_ >= text_.size() || text_[at_] != ':') return fail("expected `:`");
          ++at_;
          // Names are not compared, so a repeated one is kept as a further member.
          out.members.emplace_back(std::move(name), JsonValue{});
          if (!value(out.members.back().second, depth + 1)) return false;
        } else {
          out.elements.emplace_back();
          if (!value(out.elements.back(), depth + 1)) return false;
        }
        skip_space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == close) {
          ++at_;
          return true;
        }
        return fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
      }
    }
    if (c == 't' || c == 'f') {
      out.kind = JsonValue::Kind::Boolean;
      out.boolean = c == 't';
      return word(c == 't' ? "true" : "false");
    }
    // Sets no kind: `out` arrives new, and its default is already `Null`.
    if (c == 'n') return word("null");
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos)) {
      ++at_;
    }
    if (at_ == start) return fail("expected a value");
    out.kind = JsonValue::Kind::Number;
    // Kept as text and never converted, so no digits are lost and nothing overflows.
    out.text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

// The first of repeated names wins. A value that is no object has no members and gives null. The
// pointer leads into this value and lasts no longer than it.
const JsonValue* JsonValue::member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<std::string_view> JsonValue::string_member(std::string_view name) const {
  const JsonValue* value = member(name);
  if (value == nullptr || value->kind != Kind::String) return std::nullopt;
  return value->text;
}

JsonResult parse_json(std::string_view text) { return JsonReader(text).read(); }

}  // namespace zorv::viewer
