// A refusal ends a derive call with a message that the host shows as the
// derive's error. It travels as an exception inside the core and never
// leaves it: the expansion flow catches it and hands the message to the
// bridge, which panics with it.
#pragma once

#include <string>
#include <utility>

namespace zorv {

struct Refusal {
  std::string message;
};

[[noreturn]] inline void refuse(std::string message) { throw Refusal{std::move(message)}; }

}  // namespace zorv
