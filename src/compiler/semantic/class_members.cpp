/*
 * Records a class's methods as function records in the model, then decides which copy constructor,
 * assignment and default constructor the class receives without declaring them.
 * declare_class_members walks the members in source order, passing named functions to
 * declare_method with the access label in force. declare_implicit_members follows, since it judges
 * the class by the records which that walk left in model.functions. The choices are also stored as
 * flags on the class node, and declare_implicit_copy_function builds the copy records.
 */
#include <algorithm>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_operators.h"
#include "semantic/declaration_branches.h"
#include "semantic/declarations.h"
#include "semantic/function_names.h"
#include "semantic/member_lookup.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// Builds, checks and appends the record of one declared method. An error reported here does not
// stop the record from being added, so later lookups still find the method.
void declare_method(AnalysisContext& context, ClassDeclStmt& owner, FuncDeclStmt& node, const std::string& class_name,
                    const std::string& access, CompilationModel& model) {
    node.analysis.write().source_type_name = owner.source_type_name;
    // Constructors and destructors have no written return type, so they are resolved as "void",
    // and a duplicate is reported at return_type_position instead of the node's own position.
    const bool special = node.is_constructor || node.is_destructor;
    FunctionInfo record = function_record(
        context, node,
        resolve_type_text(special ? std::string("void") : written_type(node.return_type_text, node.return_type_script)),
        model);
    record.name = class_name + "::" + node.name;
    record.owner = class_name;
    record.access = access;
    // Funcdefs declared inside the class are qualified in the return type and parameters before
    // the signature checks and the mangling, so that those work with the final types.
    record.return_type = qualify_class_funcdefs(record.return_type, class_name, model);
    for (ParameterInfo& parameter : record.parameters)
        parameter.type = qualify_class_funcdefs(parameter.type, class_name, model);
    check_property_signature(context, node, record, model);
    check_parameter_list(context, node, record, model);
    if (!special && !node.internal && node.name == owner.name)
        report_error(model, node_file(context, node), node.line, node.column,
                     "The method cannot be named with the class name");
    // The search runs before the record is appended, so a method cannot match itself. Constness is
    // part of the comparison: a const and a non-const method with equal parameters may coexist.
    // Conversion operators are exempt.
    const PositionList& owned = functions_owned_by(model, class_name);
    if (!is_conversion_operator_name(node.name) && std::any_of(owned.begin(), owned.end(), [&](size_t position) {
            const FunctionInfo& other = model.functions[position];
            // Implicit constructors have no declaration.
            return other.name == record.name && other.is_const == record.is_const &&
                   (!other.is_constructor || other.declaration_node) && same_declared_parameters(other, record);
        }))
        report_error(model, node_file(context, node), special ? node.return_type_position.line : node.line,
                     special ? node.return_type_position.column : node.column,
                     "A function with the same name and parameters already exists");
    mangle_function_name(record);
    check_method_named_as_function(context, record, model);
    model.functions.push_back(std::move(record));
}

// What the class declares itself, from its records in the function list.
struct DeclaredMembers {
    bool copy_constructor = false;
    bool user_assignment = false;
    bool value_assignment = false;
    bool constructor_with_body = false;
    bool argumentless_constructor = false;
};

// An empty parameter list qualifies, and so does one in which each parameter has a default, such
// as C(int x = 0).
bool callable_without_arguments(const FunctionInfo& record) {
    for (const ParameterInfo& parameter : record.parameters)
        if (!parameter.has_default) return false;
    return true;
}

DeclaredMembers declared_members(const std::string& class_name, const std::string& scope,
                                 const CompilationModel& model) {
    DeclaredMembers members;
    for (size_t position : functions_owned_by(model, class_name)) {
        const FunctionInfo& record = model.functions[position];
        // Copying takes exactly one parameter that is not a handle: C(const C &in other) counts as
        // a copy constructor, C(C@ other) does not. The type name is looked up from the class's
        // scope, so an unqualified Foo inside ns can match ns::Foo.
        if (record.parameters.size() == 1 && !record.parameters[0].type.is_handle) {
            const ClassInfo* found = lookup_scoped_name(model, record.parameters[0].type.name, scope);
            if (found && found->name == class_name) {
                members.copy_constructor = members.copy_constructor || record.is_constructor;
                const bool assignment = unqualified_name(record.name) == "opAssign";
                members.user_assignment = members.user_assignment || assignment;
                // Set when opAssign takes the class by plain value, without any reference;
                // user_assignment covers both forms.
                members.value_assignment =
                    members.value_assignment || (assignment && record.parameters[0].type.reference == reference_none);
            }
        }
        if (!record.is_constructor) continue;
        // These two are independent: C(int x) {} has a body but needs an argument, and one
        // constructor may supply the body while another is the argumentless one.
        members.constructor_with_body = members.constructor_with_body || record.has_body;
        members.argumentless_constructor = members.argumentless_constructor || callable_without_arguments(record);
    }
    return members;
}

// The members must be read before anything is added here, or an implicit record could be taken for
// a declared one.
void declare_implicit_members(ClassDeclStmt& node, const std::string& class_name, const std::string& scope,
                              CompilationModel& model) {
    const DeclaredMembers members = declared_members(class_name, scope, model);
    const CompilerOptions& options = compiler_options();
    // The compiler's own classes are copied member by member; a script's only on request, as a copy is
    // otherwise a default object assigned the source.
    const bool implicit_copy = node.internal || options.always_impl_default_copy_construct == 1;
    const int32_t construct_mode = node.internal ? 0 : options.always_impl_default_construct;
    const bool skip_assignment = node.internal || options.always_impl_default_copy != 1 || members.user_assignment;

    if (!members.copy_constructor && !node.is_interface && implicit_copy) {
        declare_implicit_copy_function(class_name, node, model, true);
        node.implicit_copy_constructor = true;
    }
    if (!skip_assignment && !node.is_interface) {
        declare_implicit_copy_function(class_name, node, model, false);
        node.implicit_assignment = true;
    }
    // Mode 0 adds a default constructor when no constructor has a body. Mode 1 adds one unless
    // there is both a constructor with a body and an argumentless one, so C(int x) {} still
    // receives it. Mode 2 adds none. Interfaces are not excluded.
    const bool default_constructor_needed = !((construct_mode == 2 || members.constructor_with_body) &&
                                              (construct_mode != 1 || members.argumentless_constructor));
    if (default_constructor_needed) {
        node.has_explicit_constructor = members.constructor_with_body;
        node.implicit_default_constructor = true;
        // Unlike the implicit copy records, this one is marked as having a body and leaves access
        // empty.
        FunctionInfo record;
        record.name = class_name + "::" + node.name;
        record.owner = class_name;
        record.return_type = resolve_type_text("void");
        record.has_body = true;
        record.is_constructor = true;
        mangle_function_name(record);
        model.functions.push_back(std::move(record));
    }
    // Any copy constructor, declared or implicit, rules this flag out, even when the class can be
    // built without arguments.
    if (!members.copy_constructor && !node.implicit_copy_constructor && !node.is_interface &&
        (members.argumentless_constructor || node.implicit_default_constructor))
        node.default_constructible = true;
    node.assigns_from_value = members.value_assignment;
}

} // namespace

void declare_class_members(AnalysisContext& context, ClassDeclStmt& node, const std::string& class_name,
                           const std::string& scope, CompilationModel& model) {
    // Members before the first label are public; a label then holds until the next one.
    std::string access = "public";
    for (auto& member : node.members) {
        if (const auto* label = node_cast<const AccessLabelStmt>(member.get()))
            access = label->label;
        else if (auto* method = node_cast<FuncDeclStmt>(member.get()); method && !method->name.empty())
            declare_method(context, node, *method, class_name, access, model);
    }
    // This has to come after the loop, because a constructor or opAssign not yet recorded would be
    // treated as absent.
    declare_implicit_members(node, class_name, scope, model);
}

// Creates the record of either copy member: Foo(const Foo&in) returning void, or opAssign(const
// Foo&in) returning Foo&inout. The caller decides whether the class should have it and sets the
// node's flag.
void declare_implicit_copy_function(const std::string& class_name, const ClassDeclStmt& node, CompilationModel& model,
                                    bool constructor) {
    FunctionInfo record;
    record.name = class_name + "::" + (constructor ? node.name : std::string("opAssign"));
    record.owner = class_name;
    record.access = "public";
    record.is_constructor = constructor;
    record.return_type =
        resolve_type_text(constructor ? std::string("void") : scope_independent_name(model, class_name) + "&inout");
    ParameterInfo parameter;
    parameter.name = "value";
    parameter.type = resolve_type_text("const " + scope_independent_name(model, class_name) + "&in");
    record.parameters.push_back(std::move(parameter));
    // The parameter types enter the C++ name, so mangling must wait until the parameter is in
    // place.
    mangle_function_name(record);
    model.functions.push_back(std::move(record));
}

} // namespace ZOQ::Compiler
