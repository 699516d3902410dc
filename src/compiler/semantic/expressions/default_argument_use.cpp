/*
 * Records that a call relied on a default argument whose expression failed to compile. In an
 * ordinary call, the diagnostics gathered for the default are appended to the model, and a note
 * naming the parameter and the function follows them if one of them counts as a failure. While
 * another default is being compiled, nothing is appended to the model's diagnostics: the note is
 * rebased to the outer expression and stored under that expression's node.
 */
#include "semantic/expressions/default_argument_use.h"

#include <algorithm>
#include <unordered_set>

#include "frontend/ast.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/default_arguments.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statement_flow.h"

namespace ZOQ::Compiler {
namespace {

// A constructor reads like a factory returning a handle of its class.
std::string signature_of(const FunctionInfo& function) {
    if (!function.is_constructor)
        return function_signature_text(function.return_type, function.name, function.parameters);
    return function_signature_text(resolve_type_text(function.owner + "@"), unqualified_name(function.owner),
                                   function.parameters);
}

// The note's position relative to the start of the default expression
// being compiled.
void move_into_default(Diagnostic& note, const ASTNode& outer) {
    note.file = "default arg";
    const auto* expression = node_cast<const Expr>(&outer);
    const SourcePosition start =
        expression ? expression_start_position(expression) : SourcePosition{outer.line, outer.column};
    const int32_t callee_line = note.line;
    note.line = callee_line > start.line ? 1 + (callee_line - start.line) : 1;
    if (callee_line == start.line) note.column = note.column - start.column > 0 ? 1 + (note.column - start.column) : 1;
}

// A constant folded with an error ("Divide by zero", an exponent's overflow) still leaves the
// expression compiled: no note follows such errors alone.
bool fails_compilation(const Diagnostic& diagnostic) {
    return diagnostic.severity == Diagnostic::error && diagnostic.message != "Divide by zero" &&
           diagnostic.message != "Overflow in exponent operation";
}

} // namespace

void note_default_argument_use(const FunctionInfo& function, size_t parameter, const ASTNode& callee,
                               CompilationModel& model) {
    const FuncDeclStmt* declaration = function.declaration_node;
    if (!declaration || parameter >= declaration->parameters.size()) return;
    const Expr* value = declaration->parameters[parameter].default_value.get();
    if (!value) return;
    Diagnostic note;
    note.severity = Diagnostic::error;
    note.file = callee.file.str();
    note.line = callee.line;
    const auto* member = node_cast<const MemberAccessExpr>(&callee);
    // Access through an object is reported one column past the node's own, so a node at column 8
    // gives 9; scope access and plain names keep the node's column.
    note.column = callee.column + (member && !member->is_scope_access ? 1 : 0);
    note.message = "Failed while compiling default arg for parameter " + std::to_string(parameter) + " in function '" +
                   signature_of(function) + "'";
    if (const ASTNode* outer = model.current_default_argument) {
        move_into_default(note, *outer);
        model.nested_default_argument_notes[outer].emplace_back(value, note);
        return;
    }
    std::unordered_set<const ASTNode*> path;
    std::vector<Diagnostic> found;
    gather_default_argument_diagnostics(value, model, path, found);
    model.diagnostics.insert(model.diagnostics.end(), found.begin(), found.end());
    // The gathered diagnostics are appended whatever they are; only the note depends on a real
    // failure among them, and it has to come after the errors it explains.
    if (std::any_of(found.begin(), found.end(), fails_compilation)) model.diagnostics.push_back(note);
}

} // namespace ZOQ::Compiler
