// Text encodings of the engine API in the shape of generated calls, against known values, with the
// script exceptions of malformed input.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

int main() {
    // With no second argument "/", "?", "=" and "&" stay as they are. The accented letter is
    // escaped byte by byte, so its two UTF-8 bytes become two escapes.
    check(url_encode("a b/c?d=\xC3\xA9&x~") == "a%20b/c?d=%C3%A9&x~", "url_encode keeps the URL's own delimiters");
    // The second argument names the delimiters to escape as well, for text that is one component
    // of a URL.
    check(url_encode("a/b?c", "/?") == "a%2Fb%3Fc", "url_encode escapes the reserved characters");
    // The percent sign itself must be escaped, or decoding would take it for the start of an
    // escape.
    check(url_encode("<\"%>") == "%3C%22%25%3E", "url_encode escapes characters never allowed");
    // A plus becomes a space unless the second argument is false; hex digits count in either case.
    check(url_decode("a%20b+c%C3%a9") == "a b c\xC3\xA9" && url_decode("a+b", false) == "a+b", "url_decode");
    // One text ends right after the percent sign, the other has a letter there that is no hex
    // digit.
    check(raised([] { url_decode("100%"); }).find("percent sign") != std::string::npos &&
              raised([] { url_decode("%G1"); }).find("percent sign") != std::string::npos,
          "url_decode refuses a broken escape");
    // The length 4 keeps the leading null byte. The escape \x10 ends at "z" because that is no hex
    // digit.
    check(string_to_hex(string("\x00\xFF\x10z", 4)) == "00ff107a", "string_to_hex");
    check(hex_to_string("00Ff107a") == string("\x00\xFF\x10z", 4) && hex_to_string("") == "", "hex_to_string");
    check(raised([] { hex_to_string("abc"); }).find("odd number") != std::string::npos &&
              raised([] { hex_to_string("zz"); }).find("no hex digit") != std::string::npos,
          "hex_to_string refuses what is not hexadecimal");
    // A single null byte must not give the checksum 0 of empty text, which shows that the length
    // counts and not a terminator.
    check(crc32("123456789") == 0xCBF43926u && crc32("") == 0 && crc32(string("\x00", 1)) == 0xD202EF8Du, "crc32");
    // 200 characters are more than one block of each hash below, 64 or 128 bytes, so the step from
    // block to block is covered too.
    const string fox("The quick brown fox jumps over the lazy dog"), empty, long_text(200, 'a');
    // The fox column holds complete digests; the other two hold the first 16 hex digits, which is
    // why they are compared with starts_with.
    const struct {
        string (*digest)(const string&, bool);
        const char *fox, *empty, *long_text;
    } digests[] = {
        {string_hash_md5, "9e107d9d372bb6826bd81d3542a419d6", "d41d8cd98f00b204", "887f30b43b2867f4"},
        {string_hash_sha1, "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "da39a3ee5e6b4b0d", "e61cfffe0d9195a5"},
        {string_hash_sha224, "730e109bd7a8a32b1cb9d9a09aa2325d2430587ddbc0c38bad911525", "d14a028c2a3a2bc9",
         "2559984fd15e055f"},
        {string_hash_sha256, "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592", "e3b0c44298fc1c14",
         "c2a908d98f5df987"},
        {string_hash_sha384,
         "ca737f1014a48f4c0b6dd43cb177b0afd9e5169367544c494011e3317dbf9a509cb1e5dc1e85a941bbee3d7f2afbc9b1",
         "38b060a751ac9638", "0691b6e978614b67"},
        {string_hash_sha512,
         "07e547d9586f6a73f73fbac0435ed76951218fb7d0c8d788a309d785436bbb642e93a252a954f23912547d1e8a3b5ed6e1bfd70978212"
         "33f"
         "a0538f3db854fee6",
         "cf83e1357eefb8bd", "4b11459c33f52a22"},
    };
    // The flag chooses the form: false gives hex text, true the raw bytes, which must give the
    // same text once converted. The expected digest doubles as the message, so a failure names its
    // row.
    for (const auto& d : digests)
        check(d.digest(fox, false) == d.fox && d.digest(empty, false).str().starts_with(d.empty) &&
                  d.digest(long_text, false).str().starts_with(d.long_text) &&
                  string_to_hex(d.digest(fox, true)) == d.fox,
              d.fox);
    // Adler-32 starts its low sum at 1, so empty text gives 1 and not 0.
    check(adler32("Wikipedia") == 0x11E60398u && adler32("") == 1, "adler32");
    // The second argument is the counter and the third the number of digits, six when it is left
    // out.
    check(HOTP("12345678901234567890", 0) == 755224 && HOTP("12345678901234567890", 9) == 520489 &&
              HOTP("12345678901234567890", 1, 8) == 94287082,
          "HOTP");
    // "foobar" has 48 bits, which need ten 5-bit digits, padded to 16 characters. Decoding accepts
    // small letters and absent padding.
    check(string_base32_encode("foobar") == "MZXW6YTBOI======" && string_base32_encode("fo") == "MZXQ====" &&
              string_base32_decode("mzxw6ytboi======") == "foobar" && string_base32_decode("MZXQ") == "fo",
          "base32");
    // The normal form has capitals, no hyphen and padding to a multiple of eight: six digits get
    // two "=". The digit 1 is not in the Base32 alphabet.
    check(string_base32_normalize("mzxq-6y") == "MZXQ6Y==" &&
              raised([] { string_base32_decode("MZ1Q"); }) == "invalid Base32 text",
          "base32 normal form and malformed text");
    // regexp_match needs the pattern to cover the whole text, so a trailing "x" defeats it, while
    // regexp_search accepts a hit anywhere.
    check(regexp_match("abc123", "[a-z]+\\d+") && !regexp_match("abc123x", "[a-z]+\\d+") &&
              regexp_search("xx abc yy", "ABC", RE_CASELESS) && !regexp_search("xx abc yy", "ABC") &&
              regexp_search("a\nb", "^b$", RE_MULTILINE),
          "regexp match and search");
    check(regexp_replace("2024-01-31", "(\\d+)-(\\d+)-(\\d+)", "$3.$2.$1") == "31.01.2024", "regexp replace");
    // Offset 9 is the pattern's length: the missing parenthesis is noticed only at its end.
    check(raised([] { regexp_match("x", "(unclosed"); }) ==
              "invalid regular expression \"(unclosed\" at offset 9: missing closing parenthesis",
          "a malformed pattern");
    std::printf(failures ? "%d failures\n" : "engine text passed\n", failures);
    zoq_array<string> abc;
    for (const char* part : {"a", "b", "c"}) abc.insert_last(part);
    // A count of -1 means up to the end, and a count past the end is cut short. A start at the
    // length, a negative start or a count of -2 gives empty text. In the last row start + count
    // exceeds a 32-bit int, so the limit cannot rest on that plain sum.
    const struct {
        int start, count;
        const char* joined;
    } joins[] = {{0, -1, "a-b-c"}, {1, -1, "b-c"}, {1, 1, "b"},  {0, 5, "a-b-c"},
                 {3, -1, ""},      {0, -2, ""},    {-1, -1, ""}, {1, 2147483647, "b-c"}};
    for (const auto& row : joins)
        check(join(abc, "-", row.start, row.count) == row.joined, "join from a start, a count of elements");
    string shortened(std::string(100, 'x'));
    {
        // The slot stands for byte 50 and lives until the block ends. By then the string has just
        // 20 characters, so the "A" has no place to go and must not alter or lengthen it.
        zoq_string_byte_slot element(shortened, 50);
        static_cast<uint8&>(element) = 'A';
        shortened = string(std::string(20, 'y'));
    }
    check(shortened == string(std::string(20, 'y')), "an output element of a string made shorter is dropped");
    // join also takes a handle to an array; a null one has to raise the script exception and not
    // count as an empty array.
    const auto handle = zoq_make_handle<zoq_array<string>>(abc);
    check(join(handle, "+") == "a+b+c", "join of a handle");
    check(raised([] { join(zoq_handle<zoq_array<string>>(), "+"); }) == "Null pointer access", "join of null");
    return failures ? 1 : 0;
}
