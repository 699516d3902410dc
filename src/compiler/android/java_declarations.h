#pragma once

// Script wrappers for the Java classes that a program names: classes in
// namespaces after the Java packages (java::util::ArrayList) whose members
// forward to the engine's Java script API.

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The wrapper script for the program text (empty when it names nothing of
// Java). class_path: android.jar first, then the libraries (.jar or .aar).
// A damaged class file ends the run with a failure.
Result<std::string> generate_java_declarations(const std::string& program_text,
                                               const std::vector<std::filesystem::path>& class_path);

// android/view/View$OnClickListener gives android::view::View_OnClickListener.
std::string java_script_name(const std::string& internal_name);

} // namespace ZOQ::Compiler
