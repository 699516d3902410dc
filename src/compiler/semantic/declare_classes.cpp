/*
 * Enters the declarations of a namespace level into the compilation model, handling classes here
 * in full and handing other kinds to their own declare functions. The names of the whole level are
 * collected first, then the statements are declared in source order, and a nested namespace runs
 * through the same walk with a longer scope. For a class, a ClassInfo is filled with its flags,
 * bases and fields and registered, and only then are its members declared. Most errors are
 * reported into the model without stopping, so a faulty declaration usually still leaves a record.
 */
#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/declaration_branches.h"
#include "semantic/declarations.h"
#include "semantic/declared_names.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

struct DeclaredName {
    std::string name;
    SourcePosition position;
};

SourcePosition position_or_node(SourcePosition position, const Stmt& node) {
    return position.line != 0 ? position : SourcePosition{node.line, node.column};
}

DeclaredName declared_name(const Stmt& node) {
    if (const auto* declared = node_cast<const ClassDeclStmt>(&node))
        return {declared->name, position_or_node(declared->name_position, node)};
    if (const auto* declared = node_cast<const EnumDeclStmt>(&node))
        return {declared->name, position_or_node(declared->name_position, node)};
    if (const auto* declared = node_cast<const FuncdefDeclStmt>(&node))
        return {declared->name, {node.line, node.column}};
    if (const auto* declared = node_cast<const FuncDeclStmt>(&node)) return {declared->name, {node.line, node.column}};
    if (const auto* declared = node_cast<const VarDeclStmt>(&node))
        return {declared->name, position_or_node(declared->name_position, node)};
    // An empty name tells the caller that there is no single name to check, as for a namespace or
    // a group of variables.
    return {};
}

bool is_duplicate_shared_interface(const ClassDeclStmt& node, const std::string& scope, const CompilationModel& model) {
    if (!compiler_options().ignore_duplicate_shared_interface || !node.is_shared || !node.is_interface) return false;
    // The lookup sees only what the model holds so far, so the first declaration of an interface
    // is registered as usual and a later one is the duplicate.
    const ClassInfo* found = lookup_scoped_name(model, join_scoped_name(scope, node.name), scope);
    return found && found->is_shared && found->is_interface;
}

void check_final_bases(AnalysisContext& context, const ClassDeclStmt& node, const ClassInfo& record,
                       const std::string& scope, CompilationModel& model) {
    if (node.internal) return;
    for (size_t i = 0; i < record.bases.size(); ++i) {
        // A base is looked up as seen from the class's scope. One that is not found, is an
        // interface or does not come from the engine passes without a report here.
        const ClassInfo* found = lookup_scoped_name(model, record.bases[i], scope);
        if (!found || !found->is_api || found->is_interface) continue;
        // There may be fewer positions than bases; a base without one is reported at the class
        // itself.
        const SourcePosition at =
            i < node.base_positions.size() ? node.base_positions[i] : SourcePosition{node.line, node.column};
        report_error(model, context_file(context), at.line, at.column,
                     "Can't inherit from class '" + found->name + "' marked as final");
    }
}

// A global class named like an engine type that a module namespace moves
// gets a C++ name of its own for the script's type.
std::string source_type_name(const ClassDeclStmt& node, const std::string& scope, const CompilationModel& model) {
    // An empty result means that no separate name is needed: the class is inside a namespace, is
    // internal, or has a name that qualify_api_name leaves unchanged.
    if (!scope.empty() || node.internal || qualify_api_name(node.name) == node.name) return {};
    // Underscores are appended until the name is free. If the identifier is Foo and
    // __zoq_source_type_Foo is taken, __zoq_source_type_Foo_ is tried next. The names of the level
    // must have been collected before this runs.
    std::string candidate = "__zoq_source_type_" + to_cpp_identifier(node.name);
    while (model.declared_names.count(candidate) || model.type_names.count(candidate)) candidate += "_";
    return candidate;
}

// A class's funcdef names its class's other funcdefs by their qualified names, as its methods do.
void qualify_funcdef_signature(ClassInfo& funcdef, const std::string& class_name, const CompilationModel& model) {
    for (ParameterInfo& parameter : funcdef.parameters)
        parameter.type = qualify_class_funcdefs(parameter.type, class_name, model);
    // Without a return type text only the parameters need qualifying, and they are done by now.
    if (funcdef.return_type_text.empty()) return;
    const SemanticType written = resolve_type_text(funcdef.return_type_text);
    const SemanticType qualified = qualify_class_funcdefs(written, class_name, model);
    // The text is replaced only when qualifying changed the type, so any other return type keeps
    // the spelling it was written with.
    if (!types_equal(written, qualified)) funcdef.return_type_text = script_type_declaration_text(qualified);
}

// Searches the syntax tree, not the model, because the class's members are declared after its
// fields. A method written below the field is therefore found too.
bool has_method_named(const ClassDeclStmt& node, const std::string& name) {
    return std::any_of(node.members.begin(), node.members.end(), [&](const auto& member) {
        const auto* method = node_cast<const FuncDeclStmt>(member.get());
        return method && method->name == name;
    });
}

// The checks report and carry on: whatever they find, the field is appended to the record, so
// later uses of its name still find a field.
void add_field(AnalysisContext& context, const ClassDeclStmt& node, const VarDeclStmt& field,
               const std::string& class_name, const std::string& access, ClassInfo& record, CompilationModel& model) {
    const SourcePosition at =
        field.name_position.line != 0 ? field.name_position : SourcePosition{field.line, field.column};
    // The record holds only the fields added before this one, so of two fields with the same name
    // the second is reported. At most one of the two name conflicts is given for a field.
    if (std::any_of(record.fields.begin(), record.fields.end(),
                    [&](const FieldInfo& earlier) { return earlier.name == field.name; })) {
        report_error(model, context_file(context), at.line, at.column,
                     "Name conflict. '" + std::string(field.name) + "' is an object property.");
    } else if (has_method_named(node, field.name)) {
        report_error(model, context_file(context), at.line, at.column,
                     "Name conflict. '" + std::string(field.name) + "' is a class method.");
    }
    FieldInfo entry;
    // Qualifying needs the class's funcdefs in the model, which is why declare_class declares them
    // before it adds the fields.
    entry.type =
        qualify_class_funcdefs(resolve_type_text(written_type(field.type_text, field.type_script)), class_name, model);
    // An array of const elements is not itself const.
    const bool const_array = entry.type.is_array && entry.type.text.starts_with("const ");
    // A handle passes even when it is const. An array is refused only if its text also begins with
    // "const ", so "array<const int>" passes. Internal fields are exempt.
    if (entry.type.is_const && !entry.type.is_handle && (!entry.type.is_array || const_array) && !field.internal)
        report_error(model, context_file(context), field.line, field.column,
                     "Class properties cannot be declared as const");
    check_not_void(entry.type, context_file(context), field, at, model);
    check_not_funcdef_value(entry.type, name_scope(class_name), context_file(context), field, at, model);
    check_auto_not_allowed(entry.type, context_file(context), field, model);
    resolve_data_type_identifier(context, entry.type, model, field.line, field.column);
    // An empty string means that nothing stands against the type; otherwise the string is the
    // message to report.
    if (const std::string refused =
            instantiation_refusal(lookup_scoped_name(model, entry.type.name, name_scope(class_name)), entry.type);
        !refused.empty())
        report_error(model, context_file(context), at.line, at.column, refused);
    entry.name = field.name;
    entry.qualified_name = class_name + "::" + field.name;
    // An initializer and constructor arguments both count, but an empty argument list by itself
    // does not.
    entry.has_initializer = field.initializer != nullptr || !field.constructor_arguments.empty();
    entry.access = access;
    record.fields.push_back(std::move(entry));
}

void add_fields(AnalysisContext& context, const ClassDeclStmt& node, const std::string& class_name, ClassInfo& record,
                CompilationModel& model) {
    // Members ahead of the first label are public. A label holds until the next one, so the
    // members must be visited in source order.
    std::string access = "public";
    for (const auto& member : node.members) {
        if (const auto* label = node_cast<const AccessLabelStmt>(member.get())) {
            access = label->label;
        } else if (const auto* field = node_cast<const VarDeclStmt>(member.get())) {
            add_field(context, node, *field, class_name, access, record, model);
        } else if (const auto* group = node_cast<const VarDeclGroupStmt>(member.get())) {
            for (const auto& declaration : group->declarations)
                add_field(context, node, *declaration, class_name, access, record, model);
        }
    }
}

void declare_statement(AnalysisContext& context, Stmt& statement, const std::string& scope, CompilationModel& model) {
    const DeclaredName declared = declared_name(statement);
    // A clash with an extended data type is the one error here that ends the declaration: the
    // statement is not passed on and gets no record. Internal statements may use such a name.
    if (!declared.name.empty() && !statement.internal && is_extended_data_type(model, scope, declared.name)) {
        report_error(model, context_file(context), declared.position.line, declared.position.column,
                     "Name conflict. '" + join_scoped_name(scope, declared.name) + "' is an extended data type.");
        return;
    }
    if (auto* space = node_cast<NamespaceDeclStmt>(&statement)) {
        declare_classes_and_functions(context, space->members, join_scoped_name(scope, space->name), model);
    } else if (auto* declared_class = node_cast<ClassDeclStmt>(&statement)) {
        declare_class(context, *declared_class, scope, model);
    } else if (auto* declared_enum = node_cast<EnumDeclStmt>(&statement)) {
        declare_enum(context, *declared_enum, scope, model);
    } else if (auto* type_alias = node_cast<TypedefDeclStmt>(&statement)) {
        declare_typedef(context, *type_alias, scope, model);
    } else if (auto* funcdef = node_cast<FuncdefDeclStmt>(&statement)) {
        declare_funcdef(context, *funcdef, scope, model);
    } else if (const auto* function = node_cast<const FuncDeclStmt>(&statement)) {
        declare_free_function(context, *function, scope, model);
    } else if (const auto* variable = node_cast<const VarDeclStmt>(&statement)) {
        declare_global(context, *variable, scope, model);
    } else if (const auto* group = node_cast<const VarDeclGroupStmt>(&statement)) {
        declare_global_group(context, *group, scope, model);
    }
}

} // namespace

void declare_classes_and_functions(AnalysisContext& context, StatementList& statements, const std::string& scope,
                                   CompilationModel& model) {
    AnalysisStateScope state(&model, &scope);
    // This has to come before the loop, since a declaration is checked against names written
    // further down, as a function is against the script's types.
    collect_declared_names(statements, scope, model);
    for (auto& statement : statements)
        if (statement) declare_statement(context, *statement, scope, model);
}

void declare_class(AnalysisContext& context, ClassDeclStmt& node, const std::string& scope, CompilationModel& model) {
    if (node.name.empty()) return;
    if (is_duplicate_shared_interface(node, scope, model)) {
        // The repeated interface is only marked on its node. It gets no second record, and its
        // members are not declared.
        node.duplicate_shared_interface = true;
        return;
    }
    ClassInfo record;
    record.is_class = !node.is_value_or_interface && !node.is_interface;
    record.interface_kind = node.is_value_or_interface;
    record.is_interface = node.is_interface;
    record.is_mixin = node.is_mixin;
    record.is_shared = node.is_shared;
    record.is_final = node.is_final;
    record.is_abstract = node.is_abstract;
    record.implicit_handle = node.is_implicit_handle;
    for (size_t i = 0; i < node.base_types.size(); ++i) {
        // There may be fewer script texts than bases, and a missing one counts as empty. The
        // conditional makes a temporary string, which the reference keeps alive until the end of
        // the iteration.
        const std::string& script = i < node.base_scripts.size() ? node.base_scripts[i] : std::string();
        // Only the name of the resolved type is kept, without adding a scope, so whoever reads the
        // bases has to look them up from the class's scope.
        record.bases.push_back(resolve_type_text(written_type(node.base_types[i], script)).name);
    }
    check_final_bases(context, node, record, scope, model);

    const std::string class_name = join_scoped_name(scope, node.name);
    record.source_type_name = source_type_name(node, scope, model);
    // The node keeps the name as well, because the record is moved into the model further down.
    node.source_type_name = record.source_type_name;
    // The class's funcdefs are named from its fields, signatures and bodies; each is also an alias
    // of its own name at the namespace's level, where it names the class's types before the class.
    for (const auto& member : node.members)
        if (auto* funcdef = node_cast<FuncdefDeclStmt>(member.get())) {
            // Funcdef F of class A becomes A_zoq_funcdef_F. The name is set first because
            // declare_funcdef is given this node.
            funcdef->cpp_name = node.name + "_zoq_funcdef_" + funcdef->name;
            declare_funcdef(context, *funcdef, class_name, model);
        }
    // A second pass is needed because a funcdef may name another one written after it, and only
    // now are all of them in the model. Funcdefs are held as ClassInfo records, hence the search
    // among the classes.
    for (const auto& member : node.members)
        if (const auto* funcdef = node_cast<const FuncdefDeclStmt>(member.get()))
            for (size_t position : classes_named(model, join_scoped_name(class_name, funcdef->name)))
                qualify_funcdef_signature(model.classes[position], class_name, model);
    add_fields(context, node, class_name, record, model);

    name_type_apart(node.cpp_name, record, scope, node.name, model);
    // The position reaches the registration through the context. It is set for this one call and
    // cleared right after, so that a later registration does not take over the position of this
    // class.
    context.registration_line = node.name_position.line;
    context.registration_column = node.name_position.column;
    register_type_record(context, class_name, std::move(record), model);
    context.registration_line = 0;
    context.registration_column = 0;

    // The record has been moved away by now, so the members are declared by class name against
    // what the model holds.
    declare_class_members(context, node, class_name, scope, model);
}

} // namespace ZOQ::Compiler
