#include "bridge/array_codec_text.h"

namespace ZOQ::Compiler {

std::string array_encoder_text(const std::string& name, const std::string& element_type, const std::string& item) {
    return "string " + name + "(const " + element_type + "[]@ a)" +
           R"( { if (a is null) return "N"; string r = "A" + a.length() + ":"; )"
           R"(for (uint i = 0; i < a.length(); i++) { string v = )" +
           item + R"(; r += v.length() + ":" + v; } return r; })";
}

std::string array_decoder_text(const std::string& name, const std::string& element_type, const std::string& append) {
    return element_type + "[]@ " + name +
           R"((const string &in s) { if (s.length() == 0 || s.substr(0, 1) == "N") return null; )" + element_type +
           R"([] r; int at = s.find(":"); uint count = uint(parse_int(s.substr(1, at - 1))); )"
           R"(uint position = at + 1; for (uint i = 0; i < count; i++) { int colon = s.find(":", position); )"
           R"(uint length = uint(parse_int(s.substr(position, colon - position))); )" +
           append + " position = colon + 1 + length; } return r; }";
}

} // namespace ZOQ::Compiler
