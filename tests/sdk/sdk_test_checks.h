// The checks that the SDK test programs share: each failed check prints one
// line, and the program's exit status counts them.
#pragma once

#include "api/zoq.hpp"

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what);
        failures++;
    }
}

// The message of the script exception that `call` raises, or "" when it returns.
template <class Call>
[[maybe_unused]] std::string raised(Call call) {
    try {
        call();
    } catch (const zoq_script_error& error) {
        return error.what();
    }
    return "";
}

} // namespace
