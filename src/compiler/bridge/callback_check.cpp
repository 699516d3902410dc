#include "bridge/bridge_generation.h"

#include "registry/api_declaration.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {

namespace {

bool parameter_can_travel(const ApiParameter& parameter, const BridgeTypeContext& context) {
    BridgeTypeClass type = classify_bridge_type(parameter.type, context, false);
    switch (type.kind) {
    case BridgeTypeKind::plain:
    case BridgeTypeKind::pooled_object:
    case BridgeTypeKind::encoded_array:
    case BridgeTypeKind::value_type:
    case BridgeTypeKind::shared_handle:
    case BridgeTypeKind::value_type_array:
    case BridgeTypeKind::held_value:
        return !type.is_output;
    default:
        return false;
    }
}

} // namespace

// A callback qualifies when everything it receives and returns can travel.
void find_supported_callbacks(BridgeGeneration& g) {
    for (const BuiltinFuncdef& funcdef : builtin_funcdef_table()) {
        ApiDeclaration declaration;
        parse_api_declaration(declaration, qualify_identifiers(funcdef.declaration));
        if (!declaration.valid) continue;
        if (declaration.return_type != "void" &&
            classify_bridge_type(declaration.return_type, g.context, true).kind != BridgeTypeKind::plain)
            continue;
        bool passes = true;
        for (const ApiParameter& parameter : declaration.parameters)
            passes = passes && parameter_can_travel(parameter, g.context);
        if (passes) g.context.callback_types.insert(declaration.name);
    }
}

} // namespace ZOQ::Compiler
