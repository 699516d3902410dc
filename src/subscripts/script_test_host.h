// Runs scripts through the library's C interface for the script-level tests.
#pragma once

#include "subscripts.h"

#include <gtest/gtest.h>

#include <string>

// Builds source as a module with every access group and returns what its
// "string run()" returned, or the library's last error.
inline std::string run(const std::string& source) {
    static const int initialized = zoq_scripting_initialize();
    EXPECT_EQ(initialized, 0);
    script_module_handle* module = zoq_scripting_module_get("caller", 2);
    zoq_scripting_module_set_access_mask(module, 0xFFFFFFFF);
    std::string outcome;
    if (zoq_scripting_module_add_section(module, "caller", source.c_str(), 0) < 0 ||
        zoq_scripting_module_build(module) < 0 || zoq_scripting_module_reset_globals(module) < 0) {
        outcome = std::string("build failed: ") + zoq_scripting_last_error();
    } else {
        script_function_handle* function = zoq_scripting_module_function_by_decl(module, "string run()");
        script_value result{};
        if (zoq_scripting_function_call(function, nullptr, 0, &result, 0, nullptr, 0) == 0)
            outcome.assign(result.data, result.size);
        else
            outcome = std::string("call failed: ") + zoq_scripting_last_error();
        zoq_scripting_function_release(function);
    }
    zoq_scripting_module_discard(module);
    zoq_scripting_module_release(module);
    return outcome;
}
