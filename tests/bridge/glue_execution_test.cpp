// The codec and pool lines of the bridge glue, run on the script-module
// library's engine. Native lines (scriptcpp) get script stand-ins, and the
// API types get small script classes of the same names.
#include "bridge/generate_subscript_bridge.h"
#include "registry/bridge_tables.h"
#include "script_test_host.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ZOQ::Compiler {
namespace {

struct Glue {
    std::vector<std::string> lines, owners;

    std::string line(const std::string& owner) const {
        for (size_t i = 0; i < owners.size(); ++i)
            if (owners[i] == owner) return lines[i] + "\n";
        ADD_FAILURE() << "no line owned by " << owner;
        return "";
    }
    std::string family(const std::vector<std::string>& prefixes, const std::string& suffix) const {
        std::string text;
        for (const std::string& prefix : prefixes) text += line("__zoq_api_" + prefix + suffix);
        return text;
    }
};

Glue generate() {
    BridgeResult result = generate_subscript_bridge({}, {});
    Glue glue{{}, result.line_owners};
    std::istringstream in(result.text);
    for (std::string line; std::getline(in, line);) glue.lines.push_back(line);
    return glue;
}

TEST(BridgeGlue, PrimitiveCodecsRoundTrip) {
    Glue glue = generate();
    std::string source;
    for (const char* t : {"string", "bool", "int8", "int", "uint64"}) source += glue.family({"enc_", "dec_"}, t);
    source += glue.family({"enc_a", "dec_a"}, "int");
    source += R"(
string run() {
    string result;
    string[] s = {"ab", ""};
    result += __zoq_api_enc_string(s) + "|";
    bool[] b = {true, false};
    result += __zoq_api_enc_bool(b) + "|";
    int8[] n = {-5};
    result += __zoq_api_enc_int8(n) + "|";
    int8[]@ none = null;
    result += __zoq_api_enc_int8(none) + "|";
    int[] empty;
    result += __zoq_api_enc_int(empty) + "|";
    uint64[] wide = {18446744073709551615};
    result += __zoq_api_enc_uint64(wide) + "|";
    uint64[]@ back = __zoq_api_dec_uint64(__zoq_api_enc_uint64(wide));
    result += (back[0] == 18446744073709551615 ? "wide" : "lost") + "|";
    string[]@ texts = __zoq_api_dec_string("A3:3:a:b0:1:N");
    result += texts.length() + texts[0] + texts[1] + texts[2] + "|";
    result += (__zoq_api_dec_int("") is null && __zoq_api_dec_int("Nxyz") is null ? "nulls" : "values") + "|";
    int[][] nested = {{1, 22}, {}};
    string encoded = __zoq_api_enc_aint(nested);
    int[][]@ decoded = __zoq_api_dec_aint(encoded);
    result += encoded + "|" + decoded.length() + ":" + decoded[0][1] + ":" + decoded[1].length() + "|";
    int[][]@ with_null = __zoq_api_dec_aint("A1:1:N");
    result += with_null.length() + ":" + with_null[0].length();
    return result;
})";
    EXPECT_EQ(run(source), "A2:2:ab0:|A2:1:11:0|A1:2:-5|N|A0:|A1:2:-1|wide|3a:bN|nulls|"
                           "A2:10:A2:1:12:223:A0:|2:22:0|1:0");
}

// The first downcast of the glue: a pooled type and one pooled type derived from it.
struct DerivedPair {
    std::string base, derived, base_code, derived_code;
};

DerivedPair first_derived_pair(const Glue& glue) {
    for (const std::string& owner : glue.owners) {
        if (!owner.starts_with("__zoq_api_downcast_")) continue;
        std::string codes = owner.substr(19);
        size_t split = codes.find('_');
        DerivedPair pair{"", "", codes.substr(0, split), codes.substr(split + 1)};
        pair.base = bridge_published_name("__zoq_api_get_" + pair.base_code);
        pair.derived = bridge_published_name("__zoq_api_get_" + pair.derived_code);
        if (pair.base.find("::") == std::string::npos && pair.derived.find("::") == std::string::npos) return pair;
    }
    ADD_FAILURE() << "no downcast in the glue";
    return {};
}

TEST(BridgeGlue, HandlePoolsKeepOneIdPerObject) {
    Glue glue = generate();
    DerivedPair pair = first_derived_pair(glue);
    const std::vector<std::string> pool = {"pool_", "spare_", "put_", "get_", "drop_", "enc_h", "dec_h"};
    std::string source = glue.line("__zoq_api_enc_int") + glue.line("__zoq_api_dec_int");
    source += "class " + pair.base + " { }\nclass " + pair.derived + " : " + pair.base + " { }\n";
    source += pair.derived + "@ __zoq_api_downcast_" + pair.base_code + "_" + pair.derived_code + "(" + pair.base +
              "@ value, " + pair.derived + "@ target_type) { return cast<" + pair.derived + ">(value); }\n";
    source += glue.family(pool, pair.base_code) + glue.family(pool, pair.derived_code);
    std::string b = pair.base_code, d = pair.derived_code;
    source += "string run() {\n    string result;\n"
              "    " +
              pair.base + " a; " + pair.base + " c; " + pair.derived +
              " x;\n"
              "    uint64 first = __zoq_api_put_" +
              b +
              "(a);\n"
              "    result += (first == __zoq_api_put_" +
              b +
              "(a) ? \"same\" : \"new\") + \"|\";\n"
              "    result += __zoq_api_put_" +
              b +
              "(null) + \"|\";\n"
              "    __zoq_api_drop_" +
              b + "(first); __zoq_api_drop_" + b + "(first); __zoq_api_drop_" + b +
              "(0);\n"
              "    result += __zoq_api_spare_" +
              b +
              ".length() + \"|\";\n"
              "    result += (__zoq_api_put_" +
              b +
              "(c) == first ? \"reused\" : \"grown\") + \"|\";\n"
              "    result += (__zoq_api_get_" +
              b +
              "(first + (uint64(1) << 40)) is null ? \"foreign\" : \"taken\") + \"|\";\n"
              "    uint64 derived = __zoq_api_put_" +
              b +
              "(x);\n"
              "    result += uint(derived >> 32) + \"|\";\n"
              "    result += (__zoq_api_get_" +
              b + "(derived) is x && __zoq_api_get_" + d +
              "(derived) is x ? \"both\" : \"lost\") + \"|\";\n"
              "    " +
              pair.base +
              "@[] handles = {null, c};\n"
              "    string ids = __zoq_api_enc_h" +
              b +
              "(handles);\n"
              "    " +
              pair.base + "@[]@ again = __zoq_api_dec_h" + b +
              "(ids);\n"
              "    result += ids.substr(0, 7) + (again[0] is null && again[1] is c ? \"round\" : \"broken\");\n"
              "    return result;\n}\n";
    EXPECT_EQ(run(source), "same|0|1|reused|foreign|" + d + "|both|A2:1:01round") << pair.base << " " << pair.derived;
}

} // namespace
} // namespace ZOQ::Compiler
