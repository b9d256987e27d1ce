/*
 * Turns option text into checked integers; on failure both parsers return false and leave the
 * output untouched.
 */
#include "cups/cups_options.h"

bool ParseRangedInteger(const std::string& text, int low, int high, int* value) {
    // At most nine digits keep v below 10^9, which fits even a 32-bit long.
    if (text.empty() || text.size() > 9) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseVariant(const std::string& text, int* variant) {
    for (int i = 0; i < 2; ++i) {
        if (text == kVariantChoices[i] || text == std::to_string(i + 1)) {
            *variant = i + 1;
            return true;
        }
    }
    return false;
}
