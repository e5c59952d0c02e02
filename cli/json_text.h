// Text as a JSON string literal.
#pragma once

#include <string>

namespace lzhview {

// `utf8` quoted, with '"', '\' and control characters escaped.
std::string JsonString(const std::string& utf8);

}  // namespace lzhview
