#include "syntax/message.h"

namespace zorv {

std::string build_message(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string out;
  out.reserve(length);
  for (std::string_view part : parts) out += part;
  return out;
}

}  // namespace zorv
