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

namespace zorv {

enum class FailureKind : std::uint8_t {
  None,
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

  Arena& arena() const { return arena_; }

  bool failed() const { return failure_ != FailureKind::None || arena_.out_of_memory(); }
  FailureKind failure() const {
    return failure_ == FailureKind::None && arena_.out_of_memory() ? FailureKind::OutOfMemory : failure_;
  }
  /// The refusal's or the fault's message; empty for none and for running
  /// out of memory.
  Text message() const { return message_; }

  /// Refuses the type with `message`, unless the expansion failed already.
  void refuse(Text message) { fail(FailureKind::Refusal, message); }
  /// Records a fault of the core's own, unless the expansion failed already.
  void fault(Text message) { fail(FailureKind::Fault, message); }

 private:
  void fail(FailureKind kind, Text message) {
    if (failed()) return;
    failure_ = kind;
    message_ = message;
  }

  Arena& arena_;
  FailureKind failure_ = FailureKind::None;
  Text message_;
};

}  // namespace zorv
