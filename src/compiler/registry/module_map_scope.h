#pragma once

#include "registry/compiler_options.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

// Sets the calling thread's module map for the scope's lifetime.
class ModuleMapScope {
public:
    ModuleMapScope(std::initializer_list<std::pair<const std::string, std::string>> entries = {})
        : saved_(std::exchange(compiler_options().module_namespaces, std::map<std::string, std::string>(entries))) {}
    ~ModuleMapScope() { compiler_options().module_namespaces = std::move(saved_); }
    ModuleMapScope(const ModuleMapScope&) = delete;
    ModuleMapScope& operator=(const ModuleMapScope&) = delete;

private:
    std::map<std::string, std::string> saved_;
};

} // namespace ZOQ::Compiler
