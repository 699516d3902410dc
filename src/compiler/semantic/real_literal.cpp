#include "semantic/real_literal.h"

#include <charconv>
#include <limits>

namespace ZOQ::Compiler {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_digits(const std::string& text, size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

} // namespace

bool parse_real_literal(const std::string& text, double& value, bool& float_suffix) {
    if (text.empty() || !(is_digit(text[0]) || text[0] == '.')) return false;
    if (text.size() > 1 && text[0] == '0' && std::string("bdoxBDOX").find(text[1]) != std::string::npos) return false;

    size_t at = skip_digits(text, 0);
    bool has_digits = at > 0;
    const bool has_point = at < text.size() && text[at] == '.';
    if (has_point) {
        const size_t fraction_end = skip_digits(text, at + 1);
        has_digits = has_digits || fraction_end > at + 1;
        at = fraction_end;
    }
    bool has_exponent = false;
    bool negative_exponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t digits = at + 1;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
            negative_exponent = text[digits++] == '-';
        const size_t exponent_end = skip_digits(text, digits);
        if (exponent_end == digits) return false;
        has_exponent = true;
        at = exponent_end;
    }
    if (!has_digits || !(has_point || has_exponent)) return false;
    const size_t number_end = at;
    float_suffix = at < text.size() && (text[at] == 'f' || text[at] == 'F');
    if (float_suffix) ++at;
    if (at != text.size()) return false;

    const auto result = std::from_chars(text.data(), text.data() + number_end, value);
    if (result.ec == std::errc::result_out_of_range)
        value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
    return true;
}

} // namespace ZOQ::Compiler
