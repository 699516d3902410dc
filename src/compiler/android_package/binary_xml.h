#pragma once

#include "android_package/xml_element.h"

#include <string>

namespace ZOQ::Compiler::Android {

// The manifest tree as an Android binary XML document.
std::string binary_xml(const XmlElement& root);

} // namespace ZOQ::Compiler::Android
