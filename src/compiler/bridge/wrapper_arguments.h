#pragma once

#include "bridge/bridge_type_class.h"
#include "registry/api_rows.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The pieces of a wrapper that turn its bridge parameters into the wrapped
// member's arguments.
struct WrapperArguments {
    bool ok = true;
    std::string parameters;          // the wrapper's declarations, after the leading ones
    std::string call_arguments;      // of the member call
    std::string declared_parameters; // the member's own parameter list
    std::string before_call;         // decoding of output arguments
    std::string after_call;          // writing output arguments back
};

WrapperArguments decode_wrapper_arguments(const std::vector<ApiParameter>& member_parameters,
                                          const BridgeTypeContext& context, const std::string& leading);

// The wrapper's return type and body around `call`; false (outputs left
// alone) when the result cannot travel.
bool encode_wrapper_result(std::string result_spelling, const BridgeTypeContext& context, std::string& return_type,
                           std::string& body, const std::string& call, const WrapperArguments* arguments);

} // namespace ZOQ::Compiler
