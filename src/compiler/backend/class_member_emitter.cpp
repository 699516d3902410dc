#include "backend/class_member_emitter.h"

#include "backend/function_emitter.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
std::string emit_member_declaration(const IrFunction& method, const ClassDeclaration& owner,
                                    GenerationContext& context) {
    const std::string owner_name = method.class_cpp_name.empty() ? owner.cpp_name : method.class_cpp_name;
    const std::string parameters = emit_parameter_list(method.parameters, true, context);
    if (method.name == owner.name) {
        std::string text = "void __zoq_construct(" + parameters + ");\n    ";
        if (!method.stack_profile.empty() && !method.factory_stack_profile.empty())
            text += "static ::ZOQ_NativeExecution::stack_construction<&::" + method.factory_stack_profile +
                    ", &::" + method.stack_profile + "> __zoq_stack_construct(" + parameters + ");\n    ";
        return text + owner_name + "(" + parameters + ");";
    }
    if (method.name.starts_with("~")) return "virtual ~" + owner_name + "();\n    void __zoq_finalize();";
    const std::string name = method.cpp_method_name.empty() ? to_cpp_identifier(method.name) : method.cpp_method_name;
    return (method.is_virtual ? "virtual " : "") + method.return_type + " " + name + "(" + parameters + ")" +
           (method.is_const ? " const" : "") + (method.is_abstract ? " = 0;" : ";");
}

std::string emit_base_forwarding_override(const IrFunction& method, const std::string& base,
                                          GenerationContext& context) {
    const std::string name = method.cpp_method_name.empty() ? to_cpp_identifier(method.name) : method.cpp_method_name;
    return method.return_type + " " + name + "(" + emit_parameter_list(method.parameters, false, context) + ")" +
           (method.is_const ? " const" : "") + " override { return " + base + "::" + name + "(" +
           forwarded_arguments(method.parameters) + "); }";
}

} // namespace ZOQ::Compiler
