#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_string_compression_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"string string_deflate(const string&in data, int compression_level = 9)"},
                 {"string string_inflate(const string&in deflated)"},
             });
}

void add_encoding_rows(Rows& rows) {
    add_rows(
        rows, NativeForm::zoq,
        {
            {"uint HOTP(const string&in key, uint64 counter, uint digits = 6)", "zoq_hotp"},
            {"string url_encode(const string&in url, const string&in reserved = \"\")"},
            {"string url_decode(const string&in url, bool plus_as_space = true)"},
            {"string string_to_hex(const string&in binary)"},
            {"string hex_to_string(const string&in hex)"},
            {"string string_base32_encode(const string&in binary)"},
            {"string string_base32_decode(const string&in encoded)"},
            {"string string_base32_normalize(const string&in encoded)"},
            {"string html_entities_decode(const string&in input)"},
            {"string number_to_words(int64 number, bool include_and = true)"},
            {"string format_int(int64 val, const string&in options = \"\", uint width = 0)"},
            {"string format_uint(uint64 val, const string&in options = \"\", uint width = 0)"},
            {"string format_float(double val, const string&in options = \"\", uint width = 0, uint precision = 0)"},
        });
}

void add_number_parsing_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"int64 parse_int(const string& in value, uint base = 10)"},
                 {"int64 parse_int(const string& in value, uint base = 10, uint& out byteCount)"},
                 {"float parse_float(const string& in value)"},
                 {"double parse_double(const string& in value)"},
             });
}

void add_pattern_and_digest_rows(Rows& rows) {
    add_rows(
        rows, NativeForm::zoq,
        {
            {"bool regexp_match(const string&in text, const string&in pattern, int options = RE_UTF8)", "regexp_match"},
            {"bool regexp_search(const string&in text, const string&in pattern, int options = RE_UTF8)",
             "regexp_search"},
            {"string regexp_replace(const string&in text, const string&in pattern, const string&in replacement, int "
             "options = RE_UTF8)",
             "regexp_replace"},
            {"string string_aes_encrypt(const string& in data, const string& in key)"},
            {"string string_aes_decrypt(const string& in data, const string& in key)"},
            {"string string_hash_md5(const string& in data, bool binary = false)"},
            {"string string_hash_sha1(const string& in data, bool binary = false)"},
            {"string string_hash_sha224(const string& in data, bool binary = false)"},
            {"string string_hash_sha256(const string& in data, bool binary = false)"},
            {"string string_hash_sha384(const string& in data, bool binary = false)"},
            {"string string_hash_sha512(const string& in data, bool binary = false)"},
            {"uint crc32(const string& in data)"},
            {"uint adler32(const string& in data)"},
            {"dictionary deserialize(const string& in data)"},
        });
}

void add_url_and_json_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"string curl_url_encode(const string& in value)"},
                 {"string curl_url_decode(const string& in value)"},
                 {"var@ parse_json(const string& in payload)"},
                 {"var@ parse_json(datastream@ stream)"},
             });
}

void add_string_join_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"string join(const string[]& in elements, const string& in delimiter, int start = 0, int count = -1)",
                  "zoq_string_join"},
                 {"string join(string[]@ elements, const string& in delimiter, int start = 0, int count = -1)",
                  "zoq_string_join"},
             });
}

} // namespace ZOQ::Compiler::global_rows
