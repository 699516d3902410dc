#pragma once

#include "registry/compiler_options.h"

#include <map>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

// Sets the calling thread's module map for the scope's lifetime.
class ModuleMapScope {
public:
    explicit ModuleMapScope(std::map<std::string, std::string> map = {})
        : saved_(std::exchange(compiler_options().module_namespaces, std::move(map)))
    {
    }
    ~ModuleMapScope() { compiler_options().module_namespaces = std::move(saved_); }
    ModuleMapScope(const ModuleMapScope&) = delete;
    ModuleMapScope& operator=(const ModuleMapScope&) = delete;

private:
    std::map<std::string, std::string> saved_;
};

} // namespace ZOQ::Compiler
