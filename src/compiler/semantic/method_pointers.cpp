/*
 * Builds the C++ text of a pointer to a script method, with its types resolved as seen from the
 * owner class. The cast spells out the full signature so that the right overload is chosen when
 * several methods share the name.
 */
#include "semantic/method_pointers.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {

std::string method_pointer_text(const FunctionInfo& method, const CompilationModel& model) {
    const FuncDeclStmt* declaration = method.declaration_node;
    if (!declaration) return std::string();
    const std::string& owner = method.owner;
    std::string returns = declaration->return_type_text;
    resolve_type_symbol(returns, declaration->return_type_script, owner, model);
    std::string parameters;
    for (const Parameter& written : declaration->parameters) {
        // Resolution works on a scratch parameter, which leaves the declaration with its types as
        // written.
        Parameter parameter;
        parameter.type_text = written.type_text;
        parameter.type_script = written.type_script;
        resolve_parameter_type(parameter, owner, model);
        parameters += (parameters.empty() ? "" : ", ") + parameter.type_text;
    }
    const ClassInfo* record = lookup_scoped_name(model, owner, "");
    // Without a class record the owner's name itself is turned into a global C++ name.
    const std::string owner_text = record ? global_cpp_name(*record) : "::" + to_cpp_identifier(owner);
    return "static_cast<" + returns + " (" + owner_text + "::*)(" + parameters + ")" +
           (method.is_const ? " const" : "") + ">(&" + owner_text +
           "::" + to_cpp_identifier(unqualified_name(method.name)) + ")";
}

} // namespace ZOQ::Compiler
