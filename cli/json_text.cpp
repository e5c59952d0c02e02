/*
 * Builds the literal byte by byte, so multi-byte UTF-8 passes through unchanged.
 */
#include "cli/json_text.h"

#include <fmt/format.h>

namespace lzhview {

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) out += fmt::format("\\u{:04x}", byte);
            else out += c;
        }
    }
    return out + "\"";
}

}  // namespace lzhview
