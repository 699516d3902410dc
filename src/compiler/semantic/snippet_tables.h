#pragma once

// Snippet tables of the semantic tests: script text in, diagnostics out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/compiler_options.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {

struct Snippet {
    const char* script;
    std::vector<std::string> expected; // "line:column: message [section]"
};

// Sets the warning level for one scope.
class WarningLevel {
public:
    explicit WarningLevel(int32_t level) : saved(compiler_options().compiler_warnings) {
        compiler_options().compiler_warnings = level;
    }
    ~WarningLevel() { compiler_options().compiler_warnings = saved; }

private:
    int32_t saved;
};

// Drops the sections so that tables can list the bare messages.
inline std::vector<std::string> messages(const CompilationModel& model) {
    std::vector<std::string> lines = diagnostic_lines(model);
    for (std::string& line : lines)
        if (const size_t section = line.find(" [Compiling "); section != std::string::npos) line.resize(section);
    return lines;
}

template <size_t N>
inline void expect_messages(const Snippet (&cases)[N], int32_t warnings = 0) {
    WarningLevel level(warnings);
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(messages(analyse_script(c.script).model), c.expected);
    }
}

} // namespace ZOQ::Compiler
