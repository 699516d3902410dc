/*
 * Turns the enum, typedef and funcdef declarations of the syntax tree into ClassInfo records and
 * enters them into the compilation model. Each declare function skips a nameless node, fills a
 * record, settles its C++ name, and hands it to register_type_record, which decides whether the
 * name is free. Errors in a declaration's form are reported but do not stop the registration. The
 * position for a conflict message travels in the context's registration_line and
 * registration_column, which are set only around that call.
 */
#include <algorithm>
#include <cctype>

#include "frontend/ast.h"
#include "registry/module_namespaces.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/cpp_names.h"
#include "semantic/declaration_branches.h"
#include "semantic/declarations.h"
#include "semantic/scoped_lookup.h"
#include "semantic/semantic_type.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {

// The first flag set in this order wins. A null record, or one with none of the three flags, such
// as the enum and typedef records made below, gets the last wording.
const char* type_kind_word(const ClassInfo* found) {
    if (found && found->is_interface) return "an interface";
    if (found && found->is_funcdef) return "a funcdef";
    if (found && found->is_class) return "a class";
    return "a named type";
}

// An is_api record is taken even when its name is known already. Another record needs a name that
// is neither a known type's nor an is_api function's; a function that is not is_api is no conflict
// here. A refused record is dropped after the report.
void register_type_record(AnalysisContext& context, const std::string& qualified_name, ClassInfo record,
                          CompilationModel& model) {
    if (qualified_name.empty()) return;
    const auto conflict = [&](const std::string& what) {
        const bool at_registration = context.registration_line != 0;
        report_error(model, context_file(context), at_registration ? context.registration_line : context.current_line,
                     at_registration ? context.registration_column : context.current_column,
                     "Name conflict. '" + qualified_name + "' is " + what + ".");
    };
    const PositionList& functions = functions_named(model, qualified_name);
    if (!record.is_api && std::any_of(functions.begin(), functions.end(),
                                      [&](size_t position) { return model.functions[position].is_api; })) {
        conflict("a global function");
        return;
    }
    record.name = qualified_name;
    // The insertion stands before the || so that the name of an is_api record enters type_names
    // too, and a later script type of that name is refused.
    if (model.type_names.insert(qualified_name).second || record.is_api) {
        model.classes.push_back(std::move(record));
        return;
    }
    conflict(type_kind_word(lookup_scoped_name(model, qualified_name, std::string())));
}

namespace {

// The record's C++ path from the C++ name its declaration has in the namespace `space`.
void set_cpp_path(ClassInfo& record, const std::string& space, const std::string& cpp_name) {
    if (!cpp_name.empty()) record.cpp_name = space.empty() ? cpp_name : mangle_namespace(space) + "::" + cpp_name;
}

// Registers a declared type; a conflict is reported at `at`.
void register_declared_type(AnalysisContext& context, SourcePosition at, const std::string& qualified_name,
                            ClassInfo record, CompilationModel& model) {
    context.registration_line = at.line;
    context.registration_column = at.column;
    register_type_record(context, qualified_name, std::move(record), model);
    // Without this reset, a conflict from another caller would be reported at this declaration.
    context.registration_line = 0;
    context.registration_column = 0;
}

} // namespace

// The callers here pass the syntax node's cpp_name, so node and record end up with the same C++
// name.
void name_type_apart(std::string& cpp_name, ClassInfo& record, const std::string& scope, const std::string& name,
                     const CompilationModel& model) {
    cpp_name = type_cpp_name_apart(model, join_scoped_name(scope, name));
    set_cpp_path(record, scope, cpp_name);
}

void declare_enum(AnalysisContext& context, EnumDeclStmt& node, const std::string& scope, CompilationModel& model) {
    if (node.name.empty()) return;
    ClassInfo record;
    record.is_enum = true;
    record.is_shared = node.is_shared;
    const std::string qualified = join_scoped_name(scope, node.name);
    const SemanticType enum_type = resolve_type_text(scope_independent_name(model, qualified));
    for (Enumerator& value : node.values) {
        value.is_resolved = false;
        const auto& values = record.enum_values;
        if (std::any_of(values.begin(), values.end(),
                        [&](const EnumValueInfo& seen) { return seen.name == value.name; }))
            report_error(model, context_file(context), value.position.line, value.position.column,
                         "Name conflict. '" + value.name + "' is already used.");
        // A duplicate is recorded too, after its report. The 0 goes with is_resolved being false:
        // no value is computed here. The name is joined to the scope around the enum, not to the
        // enum itself.
        record.enum_values.push_back({value.name, join_scoped_name(scope, value.name), 0, enum_type});
    }
    name_type_apart(node.cpp_name, record, scope, node.name, model);
    register_declared_type(context, node.name_position, qualified, std::move(record), model);
}

void declare_typedef(AnalysisContext& context, TypedefDeclStmt& node, const std::string& scope,
                     CompilationModel& model) {
    if (node.alias_name.empty()) return;
    ClassInfo record;
    record.is_typedef = true;
    record.typedef_type_text = written_type(node.type_text, node.type_script);
    // A typedef names a number or bool type by its word alone: a reference, handle or array after the
    // word, or any other first word, is refused at the token that breaks the form.
    const std::string& written = record.typedef_type_text;
    // This may be a view into the record's own text, so it must not be read after the record is
    // moved below.
    const std::string_view script = node.type_script.empty() ? std::string_view(written) : node.type_script;
    size_t word = 0;
    while (word < script.size() && (std::isalnum(static_cast<unsigned char>(script[word])) || script[word] == '_'))
        ++word;
    // At least one character is taken, so that a type starting with a sign still yields a token:
    // "?" gives "?", and "int[]" gives "int".
    const std::string first(script.substr(0, std::max<size_t>(word, 1)));
    const SourcePosition at = node.type_position.line > 0 ? node.type_position : SourcePosition{node.line, node.column};
    const bool number = is_primitive_type_name(first) && first != "void";
    // For "int[]" at column 9 the error stands at column 12, right after the word.
    if (number && script.size() > first.size())
        report_error(model, context_file(context), at.line, at.column + static_cast<int32_t>(first.size()),
                     "Expected identifier");
    else if (!number)
        report_error(
            model, context_file(context), at.line, at.column,
            "Unexpected token '" +
                (first == "void" || first == "const" || first == "auto" || first == "?" ? first : "<identifier>") +
                "'");
    name_type_apart(node.cpp_name, record, scope, node.alias_name, model);
    register_declared_type(context, {node.line, node.column}, join_scoped_name(scope, node.alias_name),
                           std::move(record), model);
}

// A node that arrives with a cpp_name keeps it, and its path starts one level further out: scope
// "A::Foo" with the name "Foo_Call" gives the mangled "A", then "::Foo_Call". An internal funcdef
// may return auto without an error, but its parameters are still checked for auto.
void declare_funcdef(AnalysisContext& context, FuncdefDeclStmt& node, const std::string& scope,
                     CompilationModel& model) {
    if (node.name.empty()) return;
    ClassInfo record;
    record.is_funcdef = true;
    record.return_type_text = written_type(node.return_type_text, node.return_type_script);
    check_not_void_reference(record.return_type_text, context_file(context), node, node.return_type_position, model);
    // Nothing gives a funcdef's auto return type a type.
    if (!node.internal && resolve_type_text(record.return_type_text).name == "auto") {
        const SourcePosition at =
            node.return_type_position.line > 0 ? node.return_type_position : SourcePosition{node.line, node.column};
        report_error(model, context_file(context), at.line, at.column, "Auto is not allowed here");
    }
    for (const Parameter& parameter : node.parameters) {
        ParameterInfo entry;
        entry.name = parameter.name;
        entry.type = resolve_type_text(written_type(parameter.type_text, parameter.type_script));
        check_auto_not_allowed(entry.type, context_file(context), node, model);
        record.parameters.push_back(std::move(entry));
    }
    // A class's funcdef is named at its namespace's level already.
    if (node.cpp_name.empty())
        name_type_apart(node.cpp_name, record, scope, node.name, model);
    else
        set_cpp_path(record, name_scope(scope), node.cpp_name);
    register_declared_type(context, {node.line, node.column}, join_scoped_name(scope, node.name), std::move(record),
                           model);
}

} // namespace ZOQ::Compiler
