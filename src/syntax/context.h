// What one expansion works in: the arena that owns everything it makes,
// and the first failure it met.
//
// Failures are values. A stage that fails records its failure here and
// returns what it has; the stages after it, and the loops that a failure
// can interrupt, check `failed()` and stop. Only the first failure is kept,
// so that of several checks the one made first gives the message, and a
// later stage that fails because an earlier one did cannot hide the cause.
#pragma once

#include <cstdint>

#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// Why an input does not parse, pointing at the tokens where it went wrong:
/// `start` is the span of the first of them and `end` of the last.
struct Diagnostic {
  Text message;  // in the arena, or static
  Span start = Span::call_site();
  Span end = Span::call_site();
};

enum class FailureKind : std::uint8_t {
  None,
  /// The input does not parse, or the source does not lex: `diagnostic()`
  /// says why and, for a parse, where.
  ParseError,
  /// The derive refuses the type: the message is the host's panic message.
  Refusal,
  /// A fault of the core itself, such as a template that is wrong.
  Fault,
  /// An allocation failed.
  OutOfMemory,
};

class Context {
 public:
  explicit Context(Arena& arena) : arena_(arena) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ZORV_ALWAYS_INLINE Arena& arena() const { return arena_; }

  ZORV_ALWAYS_INLINE bool failed() const { return failure_ != FailureKind::None || arena_.out_of_memory(); }
  FailureKind failure() const {
    return failure_ == FailureKind::None && arena_.out_of_memory() ? FailureKind::OutOfMemory : failure_;
  }
  /// The parse error's, the refusal's or the fault's message; empty for
  /// none and for running out of memory.
  Text message() const { return diagnostic_.message; }
  /// The parse error, with the spans it points at; for the other failures
  /// their message at the call site.
  const Diagnostic& diagnostic() const { return diagnostic_; }

  /// Records that the input does not parse, unless the expansion failed
  /// already.
  void reject(const Diagnostic& diagnostic) {
    if (failed()) return;
    failure_ = FailureKind::ParseError;
    diagnostic_ = diagnostic;
  }
  /// Refuses the type with `message`, unless the expansion failed already.
  void refuse(Text message) { fail(FailureKind::Refusal, message); }
  /// Records a fault of the core's own, unless the expansion failed already.
  void fault(Text message) { fail(FailureKind::Fault, message); }

 private:
  void fail(FailureKind kind, Text message) {
    if (failed()) return;
    failure_ = kind;
    diagnostic_ = Diagnostic{message};
  }

  Arena& arena_;
  FailureKind failure_ = FailureKind::None;
  Diagnostic diagnostic_;
};

}  // namespace zorv
