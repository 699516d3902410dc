#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// One SDK text: its path below the SDK folder and its bytes (CR LF lines).
struct SdkText {
    std::string path;
    std::string_view bytes;
};

// The texts the tool carries, in their fixed order.
const std::vector<SdkText>& sdk_texts();

} // namespace ZOQ::Compiler
