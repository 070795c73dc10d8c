// The one optional argument a named message carries.
#pragma once

#include <string>
#include <variant>

namespace nf {

// none, bool, int (also enumerations), float, string
using MessageArg = std::variant<std::monostate, bool, int, float, std::string>;

inline bool HasArg(const MessageArg& a) { return !std::holds_alternative<std::monostate>(a); }

}  // namespace nf
