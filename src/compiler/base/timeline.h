#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/syscall.h>
#include <unistd.h>

namespace ZOQ::Compiler {

// With ZOQ_TIMELINE set, one line on standard error per mark: seconds since
// the first mark of the process, the thread and what happened.
inline void timeline(std::string_view what, std::string_view name = {}) {
    static const bool on = std::getenv("ZOQ_TIMELINE") != nullptr;
    static const auto start = std::chrono::steady_clock::now();
    if (!on) return;
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string line = std::to_string(at) + " t" + std::to_string(long(::syscall(SYS_gettid))) + " " +
                             std::string(what) + (name.empty() ? "" : " ") + std::string(name) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace ZOQ::Compiler
