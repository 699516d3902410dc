#pragma once

// The script text through which run-time modules call the program's
// functions: per function its section lines and a shared declaration whose
// body forwards the call and the function's number to the host.

#include <cstdint>
#include <string>

#include "backend/host_glue/host_kinds.h"
#include "backend/ir_function.h"

namespace ZOQ::Compiler {

// "a.b.run" for path "a::b" and name "run".
std::string host_section_name(const std::string& path, const std::string& name);

// "namespace a { namespace b { " for "a::b"; "" at top level.
std::string open_namespace_blocks(const std::string& path);

// One "}" per component and a line feed; "" at top level.
std::string close_namespace_blocks(const std::string& path);

// The section lines and forwarding declaration of function `number`.
std::string host_script_declaration(const HostKindContext& context, const IrFunction& function, const std::string& path,
                                    int32_t number);

// The "//@zoq-<kind> <entry>" line of an engine API bridge function as the
// bridge generator published it, with its size and field placeholders
// replaced by spliced C++ (between the bytes 0x01 and 0x02); "" when nothing
// was published.
std::string api_directive_line(const IrFunction& function, int32_t api_entry);

} // namespace ZOQ::Compiler
