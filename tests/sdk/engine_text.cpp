// Text encodings of the engine API in the shape of generated calls, against known values, with the
// script exceptions of malformed input.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

int main() {
    check(url_encode("a b/c?d=\xC3\xA9&x~") == "a%20b/c?d=%C3%A9&x~", "url_encode keeps the URL's own delimiters");
    check(url_encode("a/b?c", "/?") == "a%2Fb%3Fc", "url_encode escapes the reserved characters");
    check(url_encode("<\"%>") == "%3C%22%25%3E", "url_encode escapes characters never allowed");
    check(url_decode("a%20b+c%C3%a9") == "a b c\xC3\xA9" && url_decode("a+b", false) == "a+b", "url_decode");
    check(raised([] { url_decode("100%"); }).find("percent sign") != std::string::npos &&
              raised([] { url_decode("%G1"); }).find("percent sign") != std::string::npos,
          "url_decode refuses a broken escape");
    check(string_to_hex(string("\x00\xFF\x10z", 4)) == "00ff107a", "string_to_hex");
    check(hex_to_string("00Ff107a") == string("\x00\xFF\x10z", 4) && hex_to_string("") == "", "hex_to_string");
    check(raised([] { hex_to_string("abc"); }).find("odd number") != std::string::npos &&
              raised([] { hex_to_string("zz"); }).find("no hex digit") != std::string::npos,
          "hex_to_string refuses what is not hexadecimal");
    check(crc32("123456789") == 0xCBF43926u && crc32("") == 0 && crc32(string("\x00", 1)) == 0xD202EF8Du, "crc32");
    std::printf(failures ? "%d failures\n" : "engine text passed\n", failures);
    return failures ? 1 : 0;
}
