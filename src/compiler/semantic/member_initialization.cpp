/*
 * Walks a constructor body in source order and reports base-constructor calls and member
 * initialisations that are misplaced, repeated or missing from one branch of an if.
 * make_member_init_state comes first and gathers the class's own members and the field names of
 * its bases. The statement and expression walks then call each other, handing the called flag
 * along as argument and result while the rest accumulates in the shared MemberInitState. Bare
 * member names are recognised through the model's expression results, so those must be filled in
 * beforehand. The walk also marks assignments and constructor calls in the syntax tree.
 */
#include "semantic/member_initialization.h"

#include <algorithm>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/model_index.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

void report(MemberInitState& state, const ASTNode& node, std::string message) {
    report_error(*state.model, node.file.str(), node.line, node.column, std::move(message));
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Raises a depth for the lifetime of the guard.
struct Deeper {
    int32_t& depth;
    explicit Deeper(int32_t& depth) : depth(depth) { ++depth; }
    ~Deeper() { --depth; }
};

// Yields an empty string for anything but a bare member name or this.name. A bare name counts only
// if its expression result says member field, which keeps out a local of the same name; after
// `this` the spelling alone decides, and callers check it against their own tables.
std::string initialized_member_name(const MemberInitState& state, const Expr* expression) {
    if (const auto* identifier = node_cast<const IdentifierExpr>(expression)) {
        const ExprResult* result = state.model->expression_results.find(identifier);
        return result && result->kind == symbol_member_field ? identifier->name : std::string();
    }
    if (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
        const auto* object = node_cast<const IdentifierExpr>(access->object.get());
        if (object && object->name == "this") return access->member;
    }
    return {};
}

// The two records are independent. Access counts cover the class's own members whatever the called
// flag says; early uses cover inherited fields and stop once the base constructor has been called.
void note_member_use(MemberInitState& state, const std::string& name, const Expr& expression, bool called) {
    if (name.empty()) return;
    if (state.member_declarations.count(name)) ++state.access_counts[name];
    if (called || !state.inherited_fields.count(name)) return;
    // Only the first use of a name is kept. Its pointer leads into the syntax tree, which must
    // outlive the state.
    if (std::none_of(state.early_member_uses.begin(), state.early_member_uses.end(),
                     [&](const MemberUse& use) { return use.name == name; }))
        state.early_member_uses.push_back({name, &expression});
}

// A member constructed by the call can be built in its place.
bool constructs_in_place(const MemberInitState& state, const VarDeclStmt& declaration, const Expr* value) {
    const auto* call = node_cast<const CallExpr>(value);
    if (!call || !call->constructor_call || call->adopted || call->is_list_construct) return false;
    const ExprResult* result = state.model->expression_results.find(call);
    if (!result || !result->has_type || result->type.is_handle || result->type.is_array) return false;
    const SemanticType member = resolve_type_text(declaration.type_text);
    // Both sides must be plain values with the same type name; a handle, an array or a value of
    // another class is not built in place.
    return !member.is_handle && !member.is_array && member.name == result->type.name &&
           is_object_value_type(member, std::string(), *state.model);
}

// Every binary expression passes through here, but only a plain `=` to a tracked, not yet
// initialised member counts as an initialisation. For the rest, compound assignments included,
// both operands are walked as ordinary uses.
bool check_assignment(MemberInitState& state, BinaryExpr& assignment, bool called) {
    const std::string name =
        assignment.op == TokenKind::assign ? initialized_member_name(state, assignment.left.get()) : std::string();
    auto declaration = state.member_declarations.find(name);
    if (declaration == state.member_declarations.end() || !state.tracking_enabled ||
        contains(state.initialized_members, name)) {
        called = check_member_init_expression(state, assignment.left.get(), called);
        return check_member_init_expression(state, assignment.right.get(), called);
    }
    // The left side is not walked, because being the target is no earlier access. In this.x =
    // this.x + 1 the right side raises the count of x from 0 to 1, which the test below then
    // reports.
    called = check_member_init_expression(state, assignment.right.get(), called);
    // Recorded whatever the checks below find, so the next assignment to this member takes the
    // ordinary path and does not repeat their messages.
    state.initialized_members.push_back(name);
    if (state.loop_depth > 0)
        report(state, assignment, "Can't initialize the members in loops");
    else if (state.switch_depth > 0)
        report(state, assignment, "Can't initialize the members in switch");
    if (state.access_counts[name] > 0)
        report(state, assignment, "The member '" + name + "' is accessed before the initialization");
    if (state.after_return)
        report(state, assignment, "Initialization after return. All code paths must initialize the members");
    ++state.access_counts[name];
    assignment.initialized_member = declaration->second;
    if (constructs_in_place(state, *declaration->second, assignment.right.get())) {
        static_cast<CallExpr&>(*assignment.right).adopted = true;
        assignment.member_constructed_in_place = true;
    }
    return called;
}

// Receiver and arguments are evaluated before the call, so they are walked with the incoming flag:
// in super(this.a) an inherited a is still an early use.
bool check_call(MemberInitState& state, CallExpr& call, bool called) {
    if (auto* access = node_cast<MemberAccessExpr>(call.callee.get()))
        called = check_member_init_expression(state, access->object.get(), called);
    for (auto& argument : call.arguments) called = check_member_init_expression(state, argument.get(), called);
    if (!call.base_constructor_call) return called;
    const ASTNode& at = call.callee ? static_cast<const ASTNode&>(*call.callee) : call;
    if (state.loop_depth > 0)
        report(state, at, "Can't call a constructor in loops");
    else if (state.switch_depth > 0)
        report(state, at, "Can't call a constructor in switch");
    // Tested apart from the loop and switch rules, so a second super() inside a loop draws two
    // messages.
    if (called) report(state, at, "Can't call a constructor multiple times");
    return true;
}

// r is the flag after the condition, t the flag after the then branch, and c tells whether the
// else branch added a call. A message is due when just one branch adds one: for `if (b) super();`
// r is false, t true and c false, so the two sides differ. After an earlier call r is true, both
// sides are false and nothing is reported.
bool check_if(MemberInitState& state, IfStmt& statement, bool called) {
    const bool r = check_member_init_expression(state, statement.condition.get(), called);
    const std::vector<std::string> before = state.initialized_members;
    const auto counts_before = state.access_counts;
    const bool return_before = state.after_return;
    const bool t = check_member_initialization(state, statement.then_branch.get(), r);
    const std::vector<std::string> then_members = state.initialized_members;
    const auto then_counts = state.access_counts;
    std::vector<std::string> else_members = before;
    bool c = false;
    if (statement.else_branch) {
        // The branches are alternatives, so the else branch starts from the state before the then
        // branch; otherwise a member set in the first would look initialised in the second.
        state.initialized_members = before;
        state.access_counts = counts_before;
        state.after_return = return_before;
        c = check_member_initialization(state, statement.else_branch.get(), r) && !r;
        else_members = state.initialized_members;
    }
    if ((t && !r) != c) report(state, statement, "Both conditions must call constructor");
    if (then_members != else_members) {
        const auto report_missing = [&](const std::vector<std::string>& from, const std::vector<std::string>& other) {
            // Names are only appended during the walk, so both lists begin with `before`, and the
            // entries from before.size() on are those the branch added.
            for (size_t i = before.size(); i < from.size(); ++i)
                if (!contains(other, from[i]))
                    report(state, statement, "Both conditions must initialize member '" + from[i] + "'");
        };
        report_missing(then_members, else_members);
        report_missing(else_members, then_members);
    }
    state.initialized_members = then_members;
    for (const std::string& name : else_members)
        if (!contains(then_members, name)) state.initialized_members.push_back(name);
    // Keeps the larger count of the two paths, not the sum: 2 accesses in one branch and 1 in the
    // other give 2.
    for (const auto& [name, count] : then_counts)
        state.access_counts[name] = std::max(state.access_counts[name], count);
    return r || t || c;
}

bool walk_list(MemberInitState& state, StatementList& statements, bool called) {
    for (auto& statement : statements) called = check_member_initialization(state, statement.get(), called);
    return called;
}

} // namespace

MemberInitState make_member_init_state(const ClassInfo& owner, const std::vector<VarDeclStmt*>& members,
                                       CompilationModel& model) {
    MemberInitState state;
    state.model = &model;
    // In other modes no initialisation is recorded, which silences the member messages; the rules
    // for base-constructor calls still apply.
    state.tracking_enabled = compiler_options().member_init_mode == 1;
    for (VarDeclStmt* member : members) state.member_declarations.emplace(member->name, member);
    // Starting with the owner in `visited` keeps the loop from adding its fields and ends a cyclic
    // base chain. A base reached by two routes is taken once.
    std::unordered_set<const ClassInfo*> visited{&owner};
    std::vector<const ClassInfo*> pending{&owner};
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        for (const std::string& base : record->bases) {
            const ClassInfo* found = lookup_scoped_name(model, resolve_type_text(base).name, record->name);
            if (!found || !visited.insert(found).second) continue;
            pending.push_back(found);
            for (const FieldInfo& field : found->fields) state.inherited_fields.insert(field.name);
        }
    }
    // A field the class declares itself hides an inherited one of the same name, so using it is no
    // early use.
    for (const FieldInfo& field : owner.fields) state.inherited_fields.erase(field.name);
    return state;
}

bool check_member_initialization(MemberInitState& state, Stmt* statement, bool called) {
    if (!statement) return called;
    if (auto* block = node_cast<BlockStmt>(statement)) return walk_list(state, block->statements, called);
    if (auto* expression = node_cast<ExprStmt>(statement))
        return check_member_init_expression(state, expression->expression.get(), called);
    if (auto* declaration = node_cast<VarDeclStmt>(statement)) {
        called = check_member_init_expression(state, declaration->initializer.get(), called);
        for (auto& argument : declaration->constructor_arguments)
            called = check_member_init_expression(state, argument.get(), called);
        return called;
    }
    if (auto* group = node_cast<VarDeclGroupStmt>(statement)) {
        for (auto& declaration : group->declarations)
            called = check_member_initialization(state, declaration.get(), called);
        return called;
    }
    if (auto* branch = node_cast<IfStmt>(statement)) return check_if(state, *branch, called);
    if (auto* loop = node_cast<WhileStmt>(statement)) {
        called = check_member_init_expression(state, loop->condition.get(), called);
        // Only the body counts as inside the loop, while a do-while condition counts as inside
        // too. The guard lives until the returned call has finished, then lowers the depth.
        Deeper deeper(state.loop_depth);
        return check_member_initialization(state, loop->body.get(), called);
    }
    if (auto* loop = node_cast<DoWhileStmt>(statement)) {
        Deeper deeper(state.loop_depth);
        called = check_member_initialization(state, loop->body.get(), called);
        return check_member_init_expression(state, loop->condition.get(), called);
    }
    if (auto* loop = node_cast<ForStmt>(statement)) {
        called = check_member_initialization(state, loop->initializer.get(), called);
        // The initializer runs once and stays outside the loop; condition, increments and body are
        // inside.
        Deeper deeper(state.loop_depth);
        called = check_member_init_expression(state, loop->condition.get(), called);
        called = check_member_init_expression(state, loop->increment.get(), called);
        for (auto& step : loop->more_increments) called = check_member_init_expression(state, step.get(), called);
        return check_member_initialization(state, loop->body.get(), called);
    }
    if (auto* loop = node_cast<ForeachStmt>(statement)) {
        called = check_member_init_expression(state, loop->collection.get(), called);
        Deeper deeper(state.loop_depth);
        return check_member_initialization(state, loop->body.get(), called);
    }
    if (auto* choice = node_cast<SwitchStmt>(statement)) {
        called = check_member_init_expression(state, choice->subject.get(), called);
        Deeper deeper(state.switch_depth);
        // The flag runs on from case to case. With super() in two cases, both draw the switch
        // message and the second also the one about multiple calls.
        for (SwitchCase& entry : choice->cases) called = walk_list(state, entry.statements, called);
        return called;
    }
    if (auto* guarded = node_cast<TryCatchStmt>(statement)) {
        // The catch body is walked as if it followed the try body, so super() in both counts as a
        // second call.
        called = check_member_initialization(state, guarded->try_body.get(), called);
        return check_member_initialization(state, guarded->catch_body.get(), called);
    }
    if (auto* exit = node_cast<ReturnStmt>(statement)) {
        called = check_member_init_expression(state, exit->value.get(), called);
        // Later statements are still walked, so that a first initialisation after the return can
        // be reported.
        state.after_return = true;
    }
    return called;
}

bool check_member_init_expression(MemberInitState& state, Expr* expression, bool called) {
    // A lambda's body runs when the lambda is called, not where it is written, so nothing in it
    // counts for the constructor.
    if (!expression || node_cast<LambdaExpr>(expression)) return called;
    if (auto* call = node_cast<CallExpr>(expression)) return check_call(state, *call, called);
    if (node_cast<IdentifierExpr>(expression)) {
        note_member_use(state, initialized_member_name(state, expression), *expression, called);
        return called;
    }
    if (auto* access = node_cast<MemberAccessExpr>(expression)) {
        note_member_use(state, initialized_member_name(state, expression), *expression, called);
        // For this.a.b the outer access yields no name; this step reaches this.a and counts a.
        return check_member_init_expression(state, access->object.get(), called);
    }
    if (auto* unary = node_cast<UnaryExpr>(expression))
        return check_member_init_expression(state, unary->operand.get(), called);
    if (auto* postfix = node_cast<PostfixExpr>(expression))
        return check_member_init_expression(state, postfix->operand.get(), called);
    if (auto* index = node_cast<IndexExpr>(expression)) {
        called = check_member_init_expression(state, index->object.get(), called);
        called = check_member_init_expression(state, index->index.get(), called);
        for (auto& more : index->more_indices) called = check_member_init_expression(state, more.get(), called);
        return called;
    }
    if (auto* conditional = node_cast<ConditionalExpr>(expression)) {
        called = check_member_init_expression(state, conditional->condition.get(), called);
        // Unlike the branches of an if, both arms are walked in sequence, so super() in each
        // counts as two calls.
        called = check_member_init_expression(state, conditional->when_true.get(), called);
        return check_member_init_expression(state, conditional->when_false.get(), called);
    }
    if (auto* cast = node_cast<CastExpr>(expression))
        return check_member_init_expression(state, cast->operand.get(), called);
    if (auto* list = node_cast<ArrayLiteralExpr>(expression)) {
        for (auto& element : list->elements) called = check_member_init_expression(state, element.get(), called);
        return called;
    }
    if (auto* binary = node_cast<BinaryExpr>(expression)) return check_assignment(state, *binary, called);
    return called;
}

// Needs an empty parameter list: A(int a = 1) does not count here, though
// is_default_constructor_of accepts it.
bool has_parameterless_constructor(const CompilationModel& model, const std::string& owner) {
    const PositionList& owned = functions_owned_by(model, owner);
    return std::any_of(owned.begin(), owned.end(), [&](size_t position) {
        return model.functions[position].is_constructor && model.functions[position].parameters.empty();
    });
}

// all_of holds for an empty list, so a constructor without parameters qualifies too.
bool is_default_constructor_of(const ClassInfo& record, const FunctionInfo& function) {
    return function.owner == record.name && function.is_constructor &&
           std::all_of(function.parameters.begin(), function.parameters.end(),
                       [](const ParameterInfo& parameter) { return parameter.has_default; });
}

} // namespace ZOQ::Compiler
