/*
 * Appends text to out char by char, rewriting only what could break a quoted line; bytes from 0x80
 * up, such as UTF-8 sequences, pass unchanged.
 */
#include "ZelTextEscape.hpp"

// The two arguments must be different strings, since appending to out would invalidate the loop
// over text.
void zelAppendEscaped(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Tests the unsigned byte: where char is signed, 0xC3 would be negative and count
                // as below 0x20.
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    // High nibble first, always two digits: 0x1B gives \x1b.
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
}
