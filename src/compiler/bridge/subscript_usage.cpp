/*
 * Works out which access groups and which types a program's run-time script modules may need. The
 * declarations are walked first, for type texts and for the names under which the two setters are
 * known. The expression results are then searched for those names, and the constant masks passed
 * to set_access_mask are ORed together. A program that cannot be judged keeps the default
 * access_mask of BridgeRequest, and type texts gathered before the scan gives up are still
 * returned.
 */
#include "bridge/subscript_usage.h"

#include "bridge/bridge_names.h"
#include "bridge/constant_evaluation.h"
#include "frontend/ast_expr.h"
#include "frontend/ast_stmt.h"

namespace ZOQ::Compiler {

namespace {

constexpr uint32_t module_groups = 0x100;    // script_module, script_function
constexpr uint32_t library_groups = 0x40000; // library, library_function

struct Setters {
    std::unordered_set<std::string> access_mask, bytecode; // names and native symbols
};

void collect_class_types(const CompilationModel& model, BridgeRequest& usage) {
    for (const ClassInfo& info : model.classes) {
        if (info.is_api) continue;
        for (const FieldInfo& field : info.fields) usage.type_texts.push_back(field.type.text);
        // A funcdef keeps its signature in the ClassInfo itself, so its return and parameter types
        // are collected here and not with the functions.
        if (!info.is_funcdef) continue;
        usage.type_texts.push_back(info.return_type_text);
        for (const ParameterInfo& parameter : info.parameters) usage.type_texts.push_back(parameter.type.text);
    }
}

// False when a function makes the scan unable to judge.
bool collect_functions(const CompilationModel& model, BridgeRequest& usage, Setters& setters) {
    for (const FunctionInfo& function : model.functions) {
        // A function of any other named plugin ends the scan; one with an empty plugin_name does
        // not.
        if (function.from_plugin && !function.plugin_name.empty() && function.plugin_name != "subscripts") return false;
        if (!function.is_api && !function.from_plugin) {
            const FuncDeclStmt* declaration = function.declaration_node;
            // A native C++ body ends the scan too, because folded_mask looks at nothing but
            // expression_results.
            if (declaration && node_cast<const NativeCppBlockStmt>(declaration->body.get())) return false;
            usage.type_texts.push_back(function.return_type.text);
            for (const ParameterInfo& parameter : function.parameters) usage.type_texts.push_back(parameter.type.text);
        }
        if (function.plugin_name != "subscripts" || function.owner != "script_module") continue;
        std::string method = last_name_component(function.name);
        auto* set = method == "set_access_mask" ? &setters.access_mask
                    : method == "set_bytecode"  ? &setters.bytecode
                                                : nullptr;
        if (!set) continue;
        // Every non-empty spelling is stored, since folded_mask compares info.symbol with these
        // names as plain strings.
        for (const std::string* name : {&function.cpp_name, &function.native_name, &function.name})
            if (!name->empty()) set->insert(*name);
    }
    return true;
}

// The groups the setter calls give, or nullopt when one cannot be judged.
std::optional<uint32_t> folded_mask(const CompilationModel& model, const Setters& setters) {
    ConstantEvaluation evaluation(model);
    std::unordered_set<const Expr*> accepted_callees;
    // Bit 0 is set from the start: no calls give 1, and calls with 6 and 8 give 1 | 6 | 8 = 15.
    uint32_t mask = 1;
    for (const auto& [node, info] : model.expression_results) {
        // A library value or any mention of set_bytecode, called or not, makes the mask
        // unknowable.
        if (info.type.name == "library" || setters.bytecode.count(info.symbol)) return std::nullopt;
        const auto* call = node_cast<const CallExpr>(node);
        if (!call || !setters.access_mask.count(info.symbol)) continue;
        if (call->arguments.size() != 1) return std::nullopt;
        std::optional<int64_t> value = evaluation.evaluate_integer_constant(call->arguments[0].get());
        if (!value) return std::nullopt;
        // The callee is an expression of its own and can carry the setter's symbol, so it is
        // remembered as part of a call already counted.
        accepted_callees.insert(call->callee.get());
        mask |= static_cast<uint32_t>(*value);
    }
    // This needs a second pass, because the first may meet a callee before the call that accepts
    // it.
    for (const auto& [node, info] : model.expression_results)
        if (setters.access_mask.count(info.symbol) && !node_cast<const CallExpr>(node) && !accepted_callees.count(node))
            return std::nullopt; // the method used otherwise, as a function handle say
    return mask;
}

} // namespace

BridgeRequest scan_subscript_usage(const CompilationModel& model) {
    BridgeRequest usage;
    collect_class_types(model, usage);
    Setters setters;
    if (!collect_functions(model, usage, setters) || setters.access_mask.empty()) return usage;
    std::optional<uint32_t> mask = folded_mask(model, setters);
    // One bit in either group withholds the mask: 1 | 0x100 = 0x101 is not stored, while 1 | 0x80
    // = 0x81 is.
    if (mask && !(*mask & (module_groups | library_groups))) usage.access_mask = static_cast<int32_t>(*mask);
    return usage;
}

} // namespace ZOQ::Compiler
