#pragma once

// The Java declarations step of an Android build: its class path, and the
// generated wrapper script appended to the preprocessed program.

#include "frontend/preprocessor.h"

#include <filesystem>
#include <vector>

namespace ZOQ::Compiler {

// android.jar of the installed platform with the highest API level (in the
// components folder "android/sdk" beside the tool, else "../tools/android-sdk"),
// then the build.android_libraries of the script's own ".ini" file.
std::vector<std::filesystem::path> java_class_path(const std::filesystem::path& tool_folder,
                                                   const std::filesystem::path& script_path);

// Appends the declarations as the section "<java declarations>" (also written
// beside the script as "<stem>.java-declarations.zoq" when keep is set); a
// failure becomes an error diagnostic of the script.
void append_java_declarations(PreprocessResult& result, const std::filesystem::path& script_path,
                              const std::vector<std::filesystem::path>& class_path, bool keep);

} // namespace ZOQ::Compiler
