#include "semantic/global_initializer_order.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

struct Typedef {
    SemanticType type;
    std::string prefix;
};

struct Tables {
    std::vector<std::string> order; // global names in declaration order
    std::unordered_map<std::string, const VarDeclStmt*> globals;
    std::unordered_map<std::string, Typedef> typedefs;

    void add_global(const VarDeclStmt& declaration, const std::string& prefix) {
        const std::string name = join_scoped_name(prefix, declaration.name);
        if (globals.emplace(name, &declaration).second) order.push_back(name);
    }

    void collect(const StatementList& statements, const std::string& prefix) {
        for (const auto& statement : statements) {
            if (const auto* declaration = node_cast<const VarDeclStmt>(statement.get())) {
                add_global(*declaration, prefix);
            } else if (const auto* group = node_cast<const VarDeclGroupStmt>(statement.get())) {
                for (const auto& declaration : group->declarations) add_global(*declaration, prefix);
            } else if (const auto* alias = node_cast<const TypedefDeclStmt>(statement.get())) {
                typedefs[join_scoped_name(prefix, alias->alias_name)] = {resolve_type_text(alias->type_text), prefix};
            } else if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
                collect(space->members, join_scoped_name(prefix, space->name));
            }
        }
    }
};

void each_child(const Expr& expression, const auto& visit) {
    if (const auto* access = node_cast<const MemberAccessExpr>(&expression)) visit(access->object.get());
    if (const auto* call = node_cast<const CallExpr>(&expression)) {
        visit(call->callee.get());
        for (const auto& argument : call->arguments) visit(argument.get());
    }
    if (const auto* unary = node_cast<const UnaryExpr>(&expression)) visit(unary->operand.get());
    if (const auto* postfix = node_cast<const PostfixExpr>(&expression)) visit(postfix->operand.get());
    if (const auto* binary = node_cast<const BinaryExpr>(&expression)) {
        visit(binary->left.get());
        visit(binary->right.get());
    }
    if (const auto* conditional = node_cast<const ConditionalExpr>(&expression)) {
        visit(conditional->condition.get());
        visit(conditional->when_true.get());
        visit(conditional->when_false.get());
    }
    if (const auto* index = node_cast<const IndexExpr>(&expression)) {
        visit(index->object.get());
        visit(index->index.get());
        for (const auto& more : index->more_indices) visit(more.get());
    }
    if (const auto* cast = node_cast<const CastExpr>(&expression)) visit(cast->operand.get());
    if (const auto* list = node_cast<const ArrayLiteralExpr>(&expression))
        for (const auto& element : list->elements) visit(element.get());
}

// The globals of the table that the expression reads.
void add_dependencies(const Expr* root, const Tables& tables, const CompilationModel& model,
                      std::unordered_set<std::string>& dependencies) {
    std::vector<const Expr*> pending{root};
    while (!pending.empty()) {
        const Expr* expression = pending.back();
        pending.pop_back();
        if (!expression) continue;
        const ExprResult* result = model.expression_results.find(expression);
        if (result && result->kind == symbol_global && tables.globals.count(result->symbol))
            dependencies.insert(result->symbol);
        each_child(*expression, [&](const Expr* child) { pending.push_back(child); });
    }
}

bool plain_type(const GlobalInfo& global, const Tables& tables, const CompilationModel& model) {
    static const std::unordered_set<std::string> primitive_names = {"bool",   "float",  "double", "int",  "int8",
                                                                    "int16",  "int32",  "int64",  "uint", "uint8",
                                                                    "uint16", "uint32", "uint64", "char"};
    std::string name = global.type.name;
    bool by_reference = global.type.is_handle || global.type.is_array;
    const size_t last = global.name.rfind("::");
    std::string prefix = last == std::string::npos ? std::string() : global.name.substr(0, last);
    std::unordered_set<std::string> used;
    for (;;) {
        auto found = tables.typedefs.find(prefix.empty() ? name : prefix + "::" + name);
        if (found == tables.typedefs.end()) found = tables.typedefs.find(name);
        if (found == tables.typedefs.end() || !used.insert(found->first).second) break;
        by_reference = by_reference || found->second.type.is_handle || found->second.type.is_array;
        name = found->second.type.name;
        prefix = found->second.prefix;
    }
    if (by_reference) return false;
    if (primitive_names.count(name)) return true;
    for (size_t index : classes_named(model, name))
        if (model.classes[index].is_enum) return true;
    return false;
}

} // namespace

std::unordered_map<const VarDeclStmt*, GlobalInitializerFacts>
order_global_initializers(const StatementList& program, const CompilationModel& model,
                          std::vector<Diagnostic>& diagnostics) {
    Tables tables;
    tables.collect(program, std::string());
    std::unordered_map<const VarDeclStmt*, GlobalInitializerFacts> facts;
    struct Candidate {
        const std::string* name;
        const VarDeclStmt* declaration;
        std::unordered_set<std::string> dependencies;
    };
    std::vector<Candidate> candidates;
    for (const GlobalInfo& global : model.globals) {
        auto found = tables.globals.find(global.name);
        if (global.is_api || found == tables.globals.end()) continue;
        const VarDeclStmt& declaration = *found->second;
        Candidate candidate{&found->first, &declaration, {}};
        if (global.has_initializer)
            add_dependencies(declaration.initializer.get(), tables, model, candidate.dependencies);
        for (const auto& argument : declaration.constructor_arguments)
            add_dependencies(argument.get(), tables, model, candidate.dependencies);
        GlobalInitializerFacts& entry = facts[&declaration];
        entry.has_plain_type = plain_type(global, tables, model);
        entry.trivially_initialized = !declaration.initializer && declaration.constructor_arguments.empty() &&
                                      (entry.has_plain_type || global.type.is_handle);
        candidates.push_back(std::move(candidate));
    }
    std::unordered_set<std::string> ordered;
    int64_t next = 0;
    for (bool placed = true; placed;) {
        placed = false;
        for (const bool plain_pass : {true, false}) {
            for (const Candidate& candidate : candidates) {
                GlobalInitializerFacts& entry = facts[candidate.declaration];
                if (entry.has_plain_type != plain_pass || ordered.count(*candidate.name)) continue;
                if (!std::all_of(candidate.dependencies.begin(), candidate.dependencies.end(),
                                 [&](const std::string& name) { return ordered.count(name) > 0; }))
                    continue;
                entry.init_order = next++;
                ordered.insert(*candidate.name);
                placed = true;
            }
        }
    }
    for (const std::string& name : tables.order) {
        if (ordered.count(name)) continue;
        const VarDeclStmt& declaration = *tables.globals.at(name);
        diagnostics.push_back({Diagnostic::error, declaration.file.str(), declaration.line, declaration.column,
                               "global initializer dependency cannot be resolved for '" + name + "'", "", "", 0, 0});
    }
    return facts;
}

} // namespace ZOQ::Compiler
