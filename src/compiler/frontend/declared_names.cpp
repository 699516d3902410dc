#include "frontend/declared_names.h"

#include "frontend/ast.h"

namespace ZOQ::Compiler {
namespace {

class NameCollector {
public:
    explicit NameCollector(std::set<std::string>& names) : names_(names) {}

    void statements(const StatementList& list) {
        for (const std::unique_ptr<Stmt>& statement : list) this->statement(statement.get());
    }

    void statement(const Stmt* node) {
        if (!node) return;
        if (const auto* block = node_cast<BlockStmt>(node)) return statements(block->statements);
        if (const auto* variable = node_cast<VarDeclStmt>(node)) return add(variable->name);
        if (const auto* group = node_cast<VarDeclGroupStmt>(node)) {
            for (const std::unique_ptr<VarDeclStmt>& variable : group->declarations) add(variable->name);
            return;
        }
        if (const auto* function = node_cast<FuncDeclStmt>(node)) {
            add(function->name);
            parameters(function->parameters);
            return statement(function->body.get());
        }
        if (const auto* type = node_cast<ClassDeclStmt>(node)) {
            add(type->name);
            return statements(type->members);
        }
        if (const auto* space = node_cast<NamespaceDeclStmt>(node)) {
            add(space->name);
            return statements(space->members);
        }
        if (const auto* type = node_cast<EnumDeclStmt>(node)) {
            add(type->name);
            for (const Enumerator& value : type->values) add(value.name);
            return;
        }
        if (const auto* type = node_cast<FuncdefDeclStmt>(node)) {
            add(type->name);
            return parameters(type->parameters);
        }
        if (const auto* type = node_cast<TypedefDeclStmt>(node)) return add(type->alias_name);
        nested(node);
    }

private:
    // The statements that hold other statements.
    void nested(const Stmt* node) {
        if (const auto* branch = node_cast<IfStmt>(node)) {
            statement(branch->then_branch.get());
            statement(branch->else_branch.get());
        } else if (const auto* loop = node_cast<WhileStmt>(node)) {
            statement(loop->body.get());
        } else if (const auto* loop = node_cast<DoWhileStmt>(node)) {
            statement(loop->body.get());
        } else if (const auto* loop = node_cast<ForStmt>(node)) {
            statement(loop->initializer.get());
            statement(loop->body.get());
        } else if (const auto* loop = node_cast<ForeachStmt>(node)) {
            for (const ForeachVariable& variable : loop->variables) add(variable.name);
            statement(loop->body.get());
        } else if (const auto* choice = node_cast<SwitchStmt>(node)) {
            for (const SwitchCase& entry : choice->cases) statements(entry.statements);
        } else if (const auto* attempt = node_cast<TryCatchStmt>(node)) {
            statement(attempt->try_body.get());
            statement(attempt->catch_body.get());
        }
    }

    void parameters(const std::vector<Parameter>& list) {
        for (const Parameter& parameter : list) add(parameter.name);
    }

    void add(const std::string& name) {
        if (!name.empty()) names_.insert(name);
    }

    std::set<std::string>& names_;
};

} // namespace

std::set<std::string> declared_names(const StatementList& program) {
    std::set<std::string> names;
    NameCollector(names).statements(program);
    return names;
}

} // namespace ZOQ::Compiler
