// Templates: generated code written as the Rust text it spells.
//
// `$Name`-style placeholders stand for token sequences bound at
// instantiation. A template is lexed once, when it is constructed; keep
// templates in function-local statics so every process lexes each one once,
// safely across threads. Tokens the template spells carry the call-site span;
// bound tokens keep theirs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "syntax/token.h"

namespace zorv {

/// A placeholder's tokens written by a function straight into the stream
/// being instantiated: for contents that other templates make, so that they
/// are never built apart and then copied. It refers to the function, which
/// must outlive it, as a lambda in the same full expression does, and it
/// knows how many tokens the function writes, so that the stream they go
/// into is reserved once for all of them.
class Splice {
 public:
  template <typename Write, typename = std::enable_if_t<std::is_invocable_v<const Write&, TokenStream&>>>
  Splice(const Write& write, std::size_t size) : write_(&write), call_(&call<Write>), size_(size) {}

  void operator()(TokenStream& out) const { call_(write_, out); }
  std::size_t size() const { return size_; }

 private:
  template <typename Write>
  static void call(const void* write, TokenStream& out) {
    (*static_cast<const Write*>(write))(out);
  }

  const void* write_;
  void (*call_)(const void*, TokenStream&);
  std::size_t size_;
};

struct Binding {
  Binding(std::string_view name, TokenSlice tokens) : name(name), key(key_of(name)), tokens(tokens) {}
  Binding(std::string_view name, Splice splice) : name(name), key(key_of(name)), splice(splice) {}

  /// The number of tokens that replace the placeholder.
  std::size_t size() const { return splice ? splice->size() : tokens.size(); }

  /// A name's length and first and last letters: they tell apart almost all
  /// names without comparing them whole. Inline, so that the key of a name
  /// the code spells is a constant.
  static constexpr std::uint32_t key_of(std::string_view name) {
    if (name.empty()) return 0;
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    return static_cast<std::uint32_t>(name.size()) << 16 | static_cast<std::uint32_t>(first) << 8 | last;
  }

  std::string_view name;  // without the `$`
  std::uint32_t key;      // `key_of(name)`
  TokenSlice tokens;
  std::optional<Splice> splice;  // writes the tokens instead, when set
};

class Template {
  /// A template names at most this many different placeholders, so that
  /// an instantiation finds each one's binding once, in a fixed array.
  static constexpr std::size_t kMaxPlaceholders = 16;
  static constexpr std::uint32_t kNoPlaceholder = 0xFFFFFFFFu;
  // The binding of each placeholder, or null for one that nothing binds.
  using Resolved = std::array<const Binding*, kMaxPlaceholders>;

 public:
  /// Lexes `rust_text`, which must be a static string that lexes.
  explicit Template(std::string_view rust_text);

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name. The bindings are a braced list, or an array
  /// when counting the tokens of a loop and writing them share one.
  void instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
    write(out, bindings.begin(), bindings.size());
  }
  template <std::size_t N>
  void instantiate_into(TokenStream& out, const std::array<Binding, N>& bindings) const {
    write(out, bindings.data(), N);
  }

  /// The template with the binding of each placeholder found once, for a
  /// loop that instantiates it with the same names many times. It reads the
  /// bindings when it writes, so the loop may change the tokens they hold
  /// between instantiations; the bindings must outlive it.
  class Bound {
   public:
    /// Appends the template as `instantiate_into` does with the bindings.
    void instantiate_into(TokenStream& out) const { template_->write(out, resolved_); }
    /// The number of tokens that `instantiate_into` appends.
    std::size_t size() const { return template_->size(resolved_); }

   private:
    friend class Template;
    Bound(const Template& bound, const Binding* bindings, std::size_t count)
        : template_(&bound), resolved_(bound.resolve(bindings, count)) {}

    const Template* template_;
    Resolved resolved_;
  };
  template <std::size_t N>
  Bound bind(const std::array<Binding, N>& bindings) const {
    return Bound(*this, bindings.data(), N);
  }

  /// A new stream, reserved for exactly the tokens of the instantiation.
  TokenStream instantiate(std::initializer_list<Binding> bindings) const;

  /// The number of tokens that `instantiate_into` appends.
  std::size_t size(std::initializer_list<Binding> bindings) const { return size(bindings.begin(), bindings.size()); }
  template <std::size_t N>
  std::size_t size(const std::array<Binding, N>& bindings) const {
    return size(bindings.data(), N);
  }

 private:
  /// A run of spelled tokens, appended with one call, its delimiters, and
  /// the placeholder after it.
  struct Segment {
    std::uint32_t first;  // into `spelled_`
    std::uint32_t count;
    std::uint32_t first_delimiter;  // into `delimiters_`
    std::uint32_t delimiter_count;
    std::uint32_t placeholder;  // into `placeholders_`, or kNoPlaceholder at the end
  };
  struct Placeholder {
    std::string_view name;     // without the `$`
    std::uint32_t key;         // `Binding::key_of(name)`
    std::uint32_t occurrences;
  };
  Resolved resolve(const Binding* bindings, std::size_t count) const;
  void write(TokenStream& out, const Binding* bindings, std::size_t count) const {
    write(out, resolve(bindings, count));
  }
  void write(TokenStream& out, const Resolved& resolved) const;
  std::size_t size(const Binding* bindings, std::size_t count) const { return size(resolve(bindings, count)); }
  std::size_t size(const Resolved& resolved) const;

  std::vector<Token> spelled_;
  std::vector<RunDelimiter> delimiters_;  // of each segment's run, in turn
  std::vector<Segment> segments_;
  std::vector<Placeholder> placeholders_;
};

}  // namespace zorv
