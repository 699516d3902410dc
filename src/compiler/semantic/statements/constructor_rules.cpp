/*
 * Checks how a constructor of a script class, written or implicit, builds the base class and the
 * members. For a written constructor, apply_constructor_rules walks the body once through
 * check_member_initialization. That walk fills a MemberInitState, and both the checks and the
 * slots stored in constructor.analysis are derived from it, so it has to come before them.
 * check_implicit_constructor has no body to walk and applies the base and member checks with
 * nothing skipped. Errors go into the model, and no function here returns a result, so callers see
 * a refusal only there.
 */
#include "semantic/statements/constructor_rules.h"

#include <algorithm>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/member_initialization.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/class_bases.h"

namespace ZOQ::Compiler {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The type as a SemanticType, resolved from type_script; type_text is the fallback for a
// declaration whose type_script is empty.
SemanticType declared_type(const VarDeclStmt& declaration) {
    return resolve_type_text(declaration.type_script.empty() ? declaration.type_text : declaration.type_script);
}

// The first leaf reached through callees, left operands, objects, postfix
// operands and conditions.
const Expr* leftmost_leaf(const Expr* expression) {
    // Steps down one child per round until a node has none of the listed kinds. For `a.b(1) + c`
    // it goes from the sum to the call, to the member access, to `a`. A listed node whose child is
    // null is returned itself, so a non-null argument gives a non-null result, which report_at
    // relies on when it dereferences it.
    while (true) {
        const Expr* next = nullptr;
        if (const auto* call = node_cast<const CallExpr>(expression))
            next = call->callee.get();
        else if (const auto* binary = node_cast<const BinaryExpr>(expression))
            next = binary->left.get();
        else if (const auto* member = node_cast<const MemberAccessExpr>(expression))
            next = member->object.get();
        else if (const auto* index = node_cast<const IndexExpr>(expression))
            next = index->object.get();
        else if (const auto* postfix = node_cast<const PostfixExpr>(expression))
            next = postfix->operand.get();
        else if (const auto* choice = node_cast<const ConditionalExpr>(expression))
            next = choice->condition.get();
        if (!next) return expression;
        expression = next;
    }
}

void report_at(CompilationModel& model, const ASTNode& node, std::string message) {
    report_error(model, node.file.str(), node.line, node.column, std::move(message));
}

// Members of primitive or enum type whose initializer a path with a return
// skips.
void check_initialization_after_return(const FuncDeclStmt& constructor, const MemberInitState& state,
                                       const std::string& scope, CompilationModel& model) {
    for (const VarDeclStmt* member : constructor.analysis->class_member_declarations) {
        // A member without an initializer has none to skip, and one found in initialized_members
        // is given its value by the body, so its own initializer is not the place to report.
        if (!member->initializer || contains(state.initialized_members, member->name)) continue;
        const SemanticType type = declared_type(*member);
        if (type.is_handle || type.is_array) continue;
        // Primitive names may have no record, so a null result is no reason to skip here; the
        // record serves to let enums through. Members of class type are passed over.
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        if (!is_primitive_type_name(type.name) && !(record && record->is_enum)) continue;
        // The message points at the start of the initializer, not at the member's name: for `int v
        // = 1;` it is the position of the `1`.
        report_at(model, *leftmost_leaf(member->initializer.get()),
                  "Initialization after return. All code paths must initialize the members");
    }
}

const char* const base_without_default_constructor =
    "Base class doesn't have default constructor. Make explicit call to base constructor";

} // namespace

void apply_constructor_rules(FuncDeclStmt& constructor, const std::string& owner, const std::string& scope,
                             CompilationModel& model) {
    // An owner that is not found ends the function before any slot is written, so the analysis
    // keeps the values it had.
    const ClassInfo* record = lookup_scoped_name(model, owner, "");
    if (!record) return;
    const ClassInfo* base = find_script_base_class(model, *record, scope);
    MemberInitState state = make_member_init_state(*record, constructor.analysis->class_member_declarations, model);
    // Mode 1 turns on the messages about early uses and about returns. The walk, the stored order
    // and the default constructor checks run in the other modes as well.
    const bool tracking = compiler_options().member_init_mode == 1;
    // True when the body calls the base constructor itself, as the uses of `called` below show.
    // The call also fills `state`, so initialized_members, early_member_uses and after_return must
    // not be read before it.
    const bool called = check_member_initialization(state, constructor.body.get(), false);
    constructor.analysis.write().initialized_member_order = state.initialized_members;
    // Members the walk found initialized by the body are passed as the skipped names, so they need
    // no default constructor.
    check_default_constructible(constructor.analysis->class_member_declarations, state.initialized_members, scope,
                                model);
    // Early uses count only against an explicit base constructor call; without one they are
    // dropped.
    if (tracking && called)
        for (const MemberUse& use : state.early_member_uses)
            report_at(model, *use.expression, "The member '" + use.name + "' is accessed before the initialization");
    if (tracking && state.after_return) check_initialization_after_return(constructor, state, scope, model);
    constructor.analysis.write().needs_implicit_base_construction = base && !called;
    // False in one case: the class has a base, the body calls its constructor, and the mode is not
    // 1. With no base, with no call, or in mode 1 it is true.
    constructor.analysis.write().member_init_flag = !(base && called) || tracking;
    // The flag implies a non-null base, which makes base->name valid here. The error is placed at
    // the constructor's body, so a constructor without one gets no message.
    if (constructor.analysis->needs_implicit_base_construction && constructor.body &&
        !has_parameterless_constructor(model, base->name))
        report_at(model, *constructor.body, base_without_default_constructor);
}

void check_implicit_constructor(const ClassDeclStmt& declared, const std::string& owner,
                                const std::vector<VarDeclStmt*>& members, const std::string& scope,
                                CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, owner, "");
    if (!record) return;
    // There is no constructor to point at, so the error goes to the name in the class declaration.
    if (const ClassInfo* base = find_script_base_class(model, *record, scope);
        base && !has_parameterless_constructor(model, base->name))
        report_error(model, declared.file.str(), declared.name_position.line, declared.name_position.column,
                     base_without_default_constructor);
    // The empty list means that no body can make up for a missing default constructor: each member
    // without initializer or arguments has to pass the check.
    check_default_constructible(members, {}, scope, model);
}

void check_default_constructible(const std::vector<VarDeclStmt*>& declarations, const std::vector<std::string>& skipped,
                                 const std::string& scope, CompilationModel& model) {
    // In mode 2 no member is reported here, whatever constructors its class has.
    if (compiler_options().always_impl_default_construct == 2) return;
    for (const VarDeclStmt* declaration : declarations) {
        // A member such as `C d(1);` or `C d = C(1);` is built from what it is given, and a
        // skipped one is left to the constructor's body, so the default constructor is not asked
        // for.
        if (declaration->initializer || !declaration->constructor_arguments.empty() ||
            contains(skipped, declaration->name))
            continue;
        const SemanticType type = declared_type(*declaration);
        // A handle member such as `C@ h;` constructs no C, so it is accepted even when C has no
        // default constructor.
        if (type.is_handle || type.is_array) continue;
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        // What remains is a script class, or a record that is not marked as a class but has
        // interface_kind set. A type name that is not found is passed over without a message.
        if (!record || record->is_api || record->is_interface || record->is_enum || record->is_funcdef ||
            (!record->is_class && !record->interface_kind))
            continue;
        // The search covers the functions of the whole model, again for each member, so the
        // constructors must already be registered there when this runs.
        if (std::any_of(model.functions.begin(), model.functions.end(),
                        [&](const FunctionInfo& function) { return is_default_constructor_of(*record, function); }))
            continue;
        report_error(model, declaration->file.str(), declaration->name_position.line, declaration->name_position.column,
                     "No default constructor for object of type '" + unqualified_name(record->name) + "'.");
    }
}

} // namespace ZOQ::Compiler
