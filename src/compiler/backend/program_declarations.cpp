#include "backend/program_declarations.h"

#include <unordered_map>

#include "backend/lowering.h"
#include "frontend/ast_stmt.h"
#include "frontend/cpp_identifier.h"
#include "semantic/cpp_names.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

template <typename Record>
using NodeMap = std::unordered_map<const ASTNode*, Record*>;

struct VariablePass {
    const CompilationModel& model;
    const GlobalInitializationPlan& plan;
    std::deque<IrStatement>& out;

    // `scope`: the namespace of a global; empty for a field.
    void add(const VarDeclStmt& declaration, bool is_global, const std::string& scope) {
        IrStatement& record = out.emplace_back(lower_statement(&declaration, model));
        record.is_global = is_global;
        if (is_global) record.cpp_name = global_variable_own_cpp_name(join_scoped_name(scope, declaration.name), model);
        if (auto found = plan.find(&declaration); is_global && found != plan.end()) {
            record.initialization_order = found->second.order;
            record.direct_initialization = found->second.direct_initialization;
        }
    }

    void add_own(const StatementList& statements, bool is_global, const std::string& scope) {
        for (const auto& statement : statements) {
            if (const auto* variable = node_cast<const VarDeclStmt>(statement.get()))
                add(*variable, is_global, scope);
            else if (const auto* group = node_cast<const VarDeclGroupStmt>(statement.get()))
                for (const auto& declaration : group->declarations) add(*declaration, is_global, scope);
        }
    }

    void walk(const StatementList& statements, const std::string& scope) {
        add_own(statements, true, scope);
        for (const auto& statement : statements) {
            if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
                walk(space->members, join_scoped_name(scope, space->name));
            else if (const auto* declared_class = node_cast<const ClassDeclStmt>(statement.get()))
                add_own(declared_class->members, false, {});
        }
    }
};

bool make_type_declaration(const Stmt* statement, const CompilationModel& model, std::deque<TypeDeclaration>& out) {
    TypeDeclaration record;
    record.declaration = statement;
    if (const auto* declared_enum = node_cast<const EnumDeclStmt>(statement)) {
        record.kind = type_enum;
        record.name = declared_enum->name;
        record.cpp_name = declared_enum->cpp_name;
        if (declared_enum->is_shared) record.source_text = declared_enum->shared_source;
        for (const Enumerator& enumerator : declared_enum->values) {
            EnumValue& value = record.values.emplace_back();
            value.name = enumerator.name;
            value.has_constant = enumerator.is_resolved;
            value.constant = enumerator.resolved_value;
            value.has_expression = enumerator.value != nullptr;
            if (value.has_expression && !value.has_constant)
                value.expression = lower_expression(enumerator.value.get(), model);
        }
    } else if (const auto* alias = node_cast<const TypedefDeclStmt>(statement)) {
        record.kind = type_typedef;
        record.name = alias->alias_name;
        record.cpp_name = alias->cpp_name;
        record.type_text = alias->type_text;
    } else if (const auto* funcdef = node_cast<const FuncdefDeclStmt>(statement)) {
        record.kind = type_funcdef;
        record.name = funcdef->name;
        record.type_text = funcdef->return_type_text;
        for (const Parameter& parameter : funcdef->parameters) record.parameter_types.push_back(parameter.type_text);
        record.source_text = funcdef->declaration_text;
        record.cpp_name = funcdef->cpp_name;
    } else {
        return false;
    }
    out.push_back(std::move(record));
    return true;
}

void collect_types(const StatementList& statements, const CompilationModel& model, std::deque<TypeDeclaration>& out) {
    for (const auto& statement : statements) {
        if (make_type_declaration(statement.get(), model, out)) continue;
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
            collect_types(space->members, model, out);
        else if (const auto* declared_class = node_cast<const ClassDeclStmt>(statement.get()))
            for (const auto& member : declared_class->members) make_type_declaration(member.get(), model, out);
    }
}

// The lookups of the declaration passes, by declaration node.
struct RecordMaps {
    NodeMap<IrFunction> functions;
    NodeMap<IrStatement> variables;
    NodeMap<TypeDeclaration> types;
    NodeMap<ClassDeclaration> classes;

    RecordMaps(DeclarationIndex& index, std::deque<IrStatement>& variable_list,
               std::deque<TypeDeclaration>& type_list) {
        for (IrFunction& function : index.functions)
            if (function.declared && function.declaration) functions[function.declaration] = &function;
        for (IrStatement& variable : variable_list) variables[variable.source] = &variable;
        for (TypeDeclaration& type : type_list) types[type.declaration] = &type;
    }

    template <typename Record>
    static Record* find(const NodeMap<Record>& map, const ASTNode* node) {
        auto found = map.find(node);
        return found == map.end() ? nullptr : found->second;
    }
};

ClassDeclaration class_record(const ClassDeclStmt& node) {
    ClassDeclaration record;
    record.name = node.name;
    record.cpp_name = node.cpp_name.empty() ? to_cpp_identifier(node.name) : node.cpp_name;
    record.ignored_duplicate = node.duplicate_shared_interface;
    record.file = node.file;
    record.is_mixin = node.is_mixin;
    record.is_shared = node.is_shared;
    record.shared_source = node.shared_source;
    record.is_interface = node.is_interface;
    record.is_struct = node.is_value_or_interface;
    record.declarations_only = node.is_interface;
    record.is_final = node.is_final;
    record.is_internal = node.internal;
    record.garbage_collected = node.needs_collection;
    record.has_base_class = node.has_script_base;
    record.base_name = node.base_class_cpp_name;
    record.inherited_names = node.redeclared_base_methods;
    record.bases = node.base_cpp_names.empty() ? node.base_types : node.base_cpp_names;
    record.virtual_bases = node.virtual_base_cpp_names;
    record.implicit_default_alongside = node.implicit_default_constructor && node.has_explicit_constructor;
    record.implicit_copy_assignment = node.implicit_assignment;
    record.implicit_default_construct = node.implicit_default_constructor;
    record.implicit_copy_construct = node.implicit_copy_constructor;
    record.copy_by_assignment = node.default_constructible;
    record.assigns_from_value = node.assigns_from_value;
    record.declaration = &node;
    return record;
}

// False when a method or field has no record: the class is left out.
bool add_member(ClassDeclaration& record, const Stmt& member, const RecordMaps& maps) {
    ClassMember entry;
    if (node_cast<const FuncDeclStmt>(&member)) {
        entry.method = RecordMaps::find(maps.functions, &member);
        if (!entry.method) return false;
    } else if (node_cast<const VarDeclStmt>(&member)) {
        IrStatement* field = RecordMaps::find(maps.variables, &member);
        if (!field) return false;
        entry.fields.push_back(field);
    } else if (const auto* group = node_cast<const VarDeclGroupStmt>(&member)) {
        entry.group = true;
        for (const auto& declaration : group->declarations) {
            IrStatement* field = RecordMaps::find(maps.variables, declaration.get());
            if (!field) return false;
            entry.fields.push_back(field);
        }
    } else if (const auto* label = node_cast<const AccessLabelStmt>(&member)) {
        entry.access_label = true;
        entry.label = label->label;
    } else if (TypeDeclaration* type = RecordMaps::find(maps.types, &member)) {
        entry.type_declaration = type;
    } else if (node_cast<const EmptyStmt>(&member)) {
        entry.empty = true;
    } else {
        throw_missing_ir("a member of class " + record.name);
    }
    record.members.push_back(std::move(entry));
    return true;
}

void collect_classes(const StatementList& statements, const RecordMaps& maps, std::deque<ClassDeclaration>& out) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
            collect_classes(space->members, maps, out);
            continue;
        }
        const auto* node = node_cast<const ClassDeclStmt>(statement.get());
        if (!node) continue;
        ClassDeclaration record = class_record(*node);
        bool complete = true;
        for (const FuncDeclStmt* method : node->interface_methods_from_base)
            if (const IrFunction* function = RecordMaps::find(maps.functions, method))
                record.interface_methods_from_base.push_back(function);
        for (const auto& member : node->members)
            if (member && !(complete = add_member(record, *member, maps))) break;
        if (complete) out.push_back(std::move(record));
    }
}

std::vector<IrStatement*> variable_records(const VarDeclGroupStmt& group, const RecordMaps& maps) {
    std::vector<IrStatement*> out;
    for (const auto& declaration : group.declarations) {
        IrStatement* record = RecordMaps::find(maps.variables, declaration.get());
        if (!record) throw_missing_ir("variable " + declaration->name);
        out.push_back(record);
    }
    return out;
}

std::vector<ProgramDeclaration> declaration_tree(const StatementList& statements, const RecordMaps& maps) {
    std::vector<ProgramDeclaration> out;
    for (const auto& statement : statements) {
        const Stmt* node = statement.get();
        if (!node) continue;
        ProgramDeclaration entry;
        if (const auto* function = node_cast<const FuncDeclStmt>(node)) {
            entry.kind = declaration_function;
            entry.function = RecordMaps::find(maps.functions, node);
            if (!entry.function) throw_missing_ir("function " + function->name);
        } else if (const auto* variable = node_cast<const VarDeclStmt>(node)) {
            entry.kind = declaration_variables;
            IrStatement* record = RecordMaps::find(maps.variables, node);
            if (!record) throw_missing_ir("variable " + variable->name);
            entry.variables.push_back(record);
        } else if (const auto* group = node_cast<const VarDeclGroupStmt>(node)) {
            entry.kind = declaration_variables;
            entry.variables = variable_records(*group, maps);
        } else if (const auto* declared_class = node_cast<const ClassDeclStmt>(node)) {
            if (declared_class->duplicate_shared_interface) continue;
            entry.kind = declaration_class;
            entry.class_declaration = RecordMaps::find(maps.classes, node);
            if (!entry.class_declaration) throw_missing_ir("class " + declared_class->name);
        } else if (node_cast<const EnumDeclStmt>(node) || node_cast<const TypedefDeclStmt>(node) ||
                   node_cast<const FuncdefDeclStmt>(node)) {
            entry.kind = declaration_type;
            entry.type_declaration = RecordMaps::find(maps.types, node);
            if (!entry.type_declaration) throw_missing_ir("an enum, typedef or funcdef");
        } else if (const auto* space = node_cast<const NamespaceDeclStmt>(node)) {
            entry.kind = declaration_namespace;
            entry.name = space->name;
            entry.children = declaration_tree(space->members, maps);
        } else if (!node_cast<const EmptyStmt>(node)) {
            throw_missing_ir("a declaration in " + node->file.str());
        }
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

std::string type_cpp_name(const TypeDeclaration& type) {
    return type.cpp_name.empty() ? to_cpp_identifier(type.name) : type.cpp_name;
}

std::deque<IrStatement> collect_variable_declarations(const StatementList& program, const CompilationModel& model,
                                                      const GlobalInitializationPlan& plan) {
    std::deque<IrStatement> out;
    VariablePass{model, plan, out}.walk(program, {});
    return out;
}

std::deque<TypeDeclaration> collect_type_declarations(const StatementList& program, const CompilationModel& model) {
    std::deque<TypeDeclaration> out;
    collect_types(program, model, out);
    return out;
}

std::deque<ClassDeclaration> collect_class_declarations(const StatementList& program, DeclarationIndex& index,
                                                        std::deque<IrStatement>& variables,
                                                        std::deque<TypeDeclaration>& types) {
    const RecordMaps maps(index, variables, types);
    std::deque<ClassDeclaration> out;
    collect_classes(program, maps, out);
    return out;
}

std::vector<ProgramDeclaration> build_declaration_tree(const StatementList& program, DeclarationIndex& index,
                                                       std::deque<IrStatement>& variables,
                                                       std::deque<ClassDeclaration>& classes,
                                                       std::deque<TypeDeclaration>& types) {
    RecordMaps maps(index, variables, types);
    for (ClassDeclaration& record : classes) maps.classes[record.declaration] = &record;
    return declaration_tree(program, maps);
}

} // namespace ZOQ::Compiler
