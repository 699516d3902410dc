#pragma once

#include <string>

namespace ZOQ::Compiler {

// Script codecs of the bridge array encoding: "N" for null, else
// "A<count>:" and per element "<length>:<text>".

// `item` is the text of element a[i].
std::string array_encoder_text(const std::string& name, const std::string& element_type, const std::string& item);

// `append` reads the element text at colon + 1 (length bytes) into r.
std::string array_decoder_text(const std::string& name, const std::string& element_type, const std::string& append);

} // namespace ZOQ::Compiler
