// UTF-8 decoding and encoding, shared by the lexer and the literal builders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syntax::utf8 {

struct Decoded {
    char32_t code_point = 0;
    // 0 for an ill-formed sequence: truncated, overlong, a surrogate or
    // beyond U+10FFFF.
    std::size_t length = 0;
};

// `pos` must be inside `text`, as the lead byte is read unchecked. E2 82 AC starts with 2 from the
// lead, becomes 0x82 after the second byte and 0x20AC after the third.
inline Decoded decode(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(pos);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code_point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code_point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code_point = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte, or a lead of 0xF8 and above, cannot start a sequence.
        return {};
    }
    // Tested before the loop, which would otherwise read past the end.
    if (pos + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    // `smallest` refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes are
    // for.
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {};
    return {code_point, length};
}

// Appends to `out` without the range checks that decode makes, so the caller has to pass a valid
// code point. U+20AC is written as E2 82 AC.
inline void encode(char32_t code_point, std::string& out) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace syntax::utf8
