// Templates: generated code written as the Rust text it spells.
//
// `$Name`-style placeholders stand for token sequences bound at
// instantiation. A template is lexed once, when it is constructed; keep
// templates in function-local statics so every process lexes each one once,
// safely across threads. Tokens the template spells carry the call-site span;
// bound tokens keep theirs.
//
// A template is a constant of the core, so whatever is wrong with one is a
// fault of the core, and none passes unnoticed: a text that does not lex, a
// `$` that names no placeholder, more placeholders than an instantiation
// holds, a placeholder that an instantiation leaves without a binding and a
// binding that no placeholder uses each throw `TemplateError`. The C
// interface reports it as an internal failure, never as output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "syntax/token.h"

namespace zorv {

/// A template of the core that is wrong, or wrongly instantiated: a fault of
/// the core itself, never of its input.
class TemplateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// A placeholder's tokens written by a function straight into the stream
/// being instantiated: for contents that other templates make, so that they
/// are never built apart and then copied. It refers to the function, which
/// must outlive it, as a lambda in the same full expression does, and it
/// knows how many tokens the function writes, so that the stream they go
/// into is reserved once for all of them.
class Splice {
 public:
  /// No function: what a binding to tokens holds.
  Splice() = default;
  template <typename Write, typename = std::enable_if_t<std::is_invocable_v<const Write&, TokenStream&>>>
  Splice(const Write& write, std::size_t size) : write_(&write), call_(&call<Write>), size_(size) {}

  /// Whether it refers to a function.
  explicit operator bool() const { return call_ != nullptr; }
  void operator()(TokenStream& out) const { call_(write_, out); }
  std::size_t size() const { return size_; }

 private:
  template <typename Write>
  static void call(const void* write, TokenStream& out) {
    (*static_cast<const Write*>(write))(out);
  }

  const void* write_ = nullptr;
  void (*call_)(const void*, TokenStream&) = nullptr;
  std::size_t size_ = 0;
};

struct Binding {
  /// No name and no tokens: what a list of bindings holds past its last.
  Binding() = default;
  Binding(std::string_view name, TokenSlice tokens) : name(name), key(key_of(name)), tokens(tokens) {}
  Binding(std::string_view name, Splice splice) : name(name), key(key_of(name)), splice(splice) {}

  /// The number of tokens that replace the placeholder.
  std::size_t size() const { return splice ? splice.size() : tokens.size(); }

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
  std::uint32_t key = 0;  // `key_of(name)`
  TokenSlice tokens;
  Splice splice;  // writes the tokens instead, when it refers to a function
};

class RowWriter;
class RowTemplates;

/// The tokens of `rust_text`, a static string of the core's without
/// placeholders (a type that a table names), with the call-site span.
TokenStream spelled_tokens(std::string_view rust_text);

class Template {
 public:
  /// A template names at most this many different placeholders, so that
  /// an instantiation finds each one's binding once, in a fixed array.
  static constexpr std::size_t kMaxPlaceholders = 8;

  /// Lexes `rust_text`, a static string of identifiers, decimal integers,
  /// punctuation and groups. Throws `TemplateError` when it does not lex
  /// (it holds anything else, or its groups do not nest), has a `$` before
  /// no name or names too many placeholders.
  explicit Template(std::string_view rust_text);

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name. Throws `TemplateError` when a placeholder has
  /// no binding or a binding serves no placeholder, as every instantiation
  /// below does.
  void instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
    write(out, resolve(bindings.begin(), bindings.size()));
  }

  /// Appends the template as `instantiate_into` does, but every token the
  /// template spells takes `span` instead of the call site's: for output
  /// that stands where the input went wrong.
  void instantiate_spanned_into(TokenStream& out, Span span, std::initializer_list<Binding> bindings) const {
    write_spanned(out, resolve(bindings.begin(), bindings.size()), span);
  }

  /// A new stream, reserved for exactly the tokens of the instantiation.
  TokenStream instantiate(std::initializer_list<Binding> bindings) const;

  /// The number of tokens that `instantiate_into` appends.
  std::size_t size(std::initializer_list<Binding> bindings) const {
    return size(resolve(bindings.begin(), bindings.size()));
  }

 private:
  friend class RowTemplates;
  friend class RowWriter;

  static constexpr std::uint32_t kNoPlaceholder = 0xFFFFFFFFu;
  // The binding of each placeholder, in the order the text first names them.
  using Resolved = std::array<const Binding*, kMaxPlaceholders>;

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
    std::string_view name;          // without the `$`
    std::uint32_t key = 0;          // `Binding::key_of(name)`
    std::uint32_t occurrences = 0;
  };

  // Ends the segment whose run is what was spelled since the last one, and
  // which `placeholder` follows.
  void end_segment(std::uint32_t placeholder);
  // The binding of `placeholder` among `bindings`, or null.
  static const Binding* find(const Placeholder& placeholder, const Binding* bindings, std::size_t count);
  // Every placeholder bound, every binding used.
  Resolved resolve(const Binding* bindings, std::size_t count) const;
  [[noreturn]] void fail(std::string_view fault) const;
  [[noreturn]] void fail_unbound(std::size_t placeholder) const;
  // `resolved` binds every placeholder but leaves one of `bindings` unused.
  [[noreturn]] void fail_unused(const Binding* bindings, std::size_t count, const Resolved& resolved) const;
  void write(TokenStream& out, const Resolved& resolved) const;
  // Writes as `write` does, giving the tokens the template spells `span`.
  void write_spanned(TokenStream& out, const Resolved& resolved, Span span) const;
  std::size_t size(const Resolved& resolved) const;

  std::string_view text_;
  // The runs in turn, each prepared by `pair_run_delimiters`, so that the
  // `partner` of a delimiter is an offset in its run.
  std::vector<Token> spelled_;
  std::vector<std::uint32_t> delimiters_;  // of each segment's run, in turn: their offsets in the run
  std::vector<Segment> segments_;
  std::array<Placeholder, kMaxPlaceholders> placeholders_{};
  std::size_t placeholder_count_ = 0;
};

/// The templates that the rows of a table choose among, each bound once to
/// what every row shares, as a row first chooses it: a row then binds only
/// the rest. A shared binding must serve at least one of the templates.
class RowTemplates {
 public:
  /// At most this many templates to choose among, so that their bindings
  /// are found in a fixed array.
  static constexpr std::size_t kMaxTemplates = 8;

  explicit RowTemplates(std::initializer_list<Binding> shared);
  // The resolved bindings point into `shared_`.
  RowTemplates(const RowTemplates&) = delete;
  RowTemplates& operator=(const RowTemplates&) = delete;

  /// Throws unless each shared binding serves a template that a row chose.
  void require_shared_used() const;

 private:
  friend class RowWriter;
  // A placeholder that each row binds, and where the last row's binding of
  // it was: rows name their bindings with the same literals row after row,
  // so the binding at the same place with the very same name text is the
  // one, found without comparing names.
  struct OpenPlaceholder {
    std::uint8_t index = 0;  // into the template's placeholders
    std::uint8_t last_at = 0;
    const char* last_name = nullptr;
  };
  // A template that a row chose: the bindings of its placeholders, those of
  // the shared ones found once, those of the rest written by each row in
  // turn.
  struct Bound {
    const Template* row_template = nullptr;
    Template::Resolved resolved{};
    std::array<OpenPlaceholder, Template::kMaxPlaceholders> open{};
    std::size_t open_count = 0;
    std::size_t shared_size = 0;  // the tokens it spells and those of the shared bindings
  };
  Bound& bound(const Template& row_template) {
    Bound& last = bound_[last_bound_];
    return last.row_template == &row_template ? last : bound_apart(row_template);
  }
  // `bound` when the last row chose another template: binds `row_template`
  // the first time a row chooses it.
  Bound& bound_apart(const Template& row_template);

  std::array<Binding, Template::kMaxPlaceholders> shared_{};
  std::size_t shared_count_ = 0;
  std::uint32_t shared_used_ = 0;  // the bits of the shared bindings that serve a template
  std::array<Bound, kMaxTemplates> bound_{};
  std::size_t bound_count_ = 0;
  std::size_t last_bound_ = 0;  // the template of the last row, which the next one most often chooses too
};

/// What a row of `Rows` writes through: `write(row_template, {bindings})`
/// instantiates a template with what the rows share and the row's own
/// bindings, or only counts its tokens.
class RowWriter {
 public:
  void operator()(const Template& row_template, std::initializer_list<Binding> row_bindings);

  /// The number of tokens counted.
  std::size_t size() const { return size_; }

 private:
  template <typename Table, typename WriteRow>
  friend class Rows;
  RowWriter(RowTemplates& templates, TokenStream* out) : templates_(templates), out_(out) {}

  RowTemplates& templates_;
  TokenStream* out_;  // null while counting
  std::size_t size_ = 0;
};

/// The instantiations of a template, or of one of a few, for each row of a
/// table, as the tokens of one placeholder: the methods of an impl, the arms
/// of a match. `write_row(row, write)` writes a row through the
/// `RowWriter`. The rows are visited twice: to count their tokens, so that
/// the stream they go into is reserved once, and to write them.
template <typename Table, typename WriteRow>
class Rows {
 public:
  /// `shared` binds what every row has in common; `table` must outlive the
  /// rows.
  Rows(std::initializer_list<Binding> shared, const Table& table, WriteRow write_row)
      : templates_(shared), table_(table), write_row_(std::move(write_row)) {}

  /// The number of tokens that writing the rows appends.
  std::size_t size() const {
    RowWriter counter(templates_, nullptr);
    for (const auto& row : table_) write_row_(row, counter);
    templates_.require_shared_used();
    return counter.size();
  }

  /// Appends every row's tokens to `out`.
  void operator()(TokenStream& out) const {
    RowWriter writer(templates_, &out);
    for (const auto& row : table_) write_row_(row, writer);
  }

  /// The rows as a placeholder's tokens; counts them.
  Splice splice() const { return Splice(*this, size()); }

  /// The rows in a new stream, reserved for exactly their tokens.
  TokenStream instantiate() const {
    TokenStream out;
    out.reserve(size());
    (*this)(out);
    return out;
  }

 private:
  // Filled as the rows choose their templates.
  mutable RowTemplates templates_;
  const Table& table_;
  WriteRow write_row_;
};

}  // namespace zorv
