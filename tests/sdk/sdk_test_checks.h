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

// What `read` takes from the script exception that `call` raises, or an empty value when it
// returns.
template <class Call, class Read>
[[maybe_unused]] auto raised(Call call, Read read) -> decltype(read(std::declval<const zoq_script_error&>())) {
    try {
        call();
    } catch (const zoq_script_error& error) {
        return read(error);
    }
    return {};
}

// The message of the script exception that `call` raises, or "" when it returns.
template <class Call>
[[maybe_unused]] std::string raised(Call call) {
    return raised(call, [](const zoq_script_error& error) { return std::string(error.what()); });
}

} // namespace
