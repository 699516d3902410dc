// Where the generated program reports the script position it runs: a flat
// list of flow events per body, thinned, then gathered per node and slot.

#include "semantic/statement_flow.h"

#include <map>

#include "frontend/ast.h"
#include "semantic/native_statement_cues.h"
#include "semantic/script_type_name.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {
namespace {

// Only a few kinds steer the result. An exit makes what follows unreachable until a label or
// catch_block. A scope or declare may stand between two ticks that merge, while any other kind
// keeps them apart. A deferred_tick borrows the position of a neighbouring tick; a
// declaration_tick carries its own and is never merged.
enum class FlowKind {
    tick,
    scope,
    declare,
    code,
    label,
    catch_block,
    jump,
    exit,
    try_block,
    deferred_tick,
    declaration_tick
};

struct FlowEvent {
    FlowKind kind;
    ASTNode* node = nullptr;
    int32_t slot = 0;
    SourcePosition position;
    // Dropped events stay in the list, so indices remain valid while it is being thinned.
    bool dropped = false;
};

SourcePosition position_of(const ASTNode& node) { return {node.line, node.column}; }

// Turns one body into events and the events into positions on the nodes. It serves a single walk,
// since its lists are filled once and emptied into the cues at the end.
class StatementFlowWalker {
public:
    StatementFlowWalker(bool optimize, const FlowHooks& hooks) : optimize(optimize), hooks(hooks) {}

    void walk(ASTNode& declaration, BlockStmt& body, SourcePosition end) {
        tick(&declaration, 4, position_of(body));
        statements(body.statements);
        tick(&declaration, 5, end);
        // Thinning has to come before resolve, which skips dropped events and picks the entry
        // position from the first tick that is left.
        if (optimize) thin();
        resolve();
        attach(declaration);
    }

private:
    bool optimize;
    // Held by reference, so the hooks must outlive the walker.
    const FlowHooks& hooks;
    std::vector<FlowEvent> events;
    // Keyed by node and slot. Slot 0 is the statement itself, 1 the start of a loop body, 2 a
    // loop's condition, 3 its increment, 4 and 5 the start and end of the function body, 6 an
    // array declaration; foreach uses 4 and 2 for its variables.
    std::map<std::pair<ASTNode*, int32_t>, std::vector<NativeStatementCues::Position>> ticks;
    SourcePosition first_tick;

    void add(FlowKind kind, ASTNode* node = nullptr, int32_t slot = 0, SourcePosition position = {}) {
        events.push_back({kind, node, slot, position, false});
    }
    void tick(ASTNode* node, int32_t slot, SourcePosition position) { add(FlowKind::tick, node, slot, position); }
    void statement_tick(Stmt& statement) { tick(&statement, 0, position_of(statement)); }

    void statements(StatementList& list) {
        for (auto& statement : list) {
            statement_tick(*statement);
            visit(*statement);
        }
    }

    void visit(Stmt& statement) {
        if (auto* block = node_cast<BlockStmt>(&statement)) {
            add(FlowKind::scope);
            statements(block->statements);
            add(FlowKind::scope);
        } else if (auto* branch = node_cast<IfStmt>(&statement)) {
            visit_if(*branch);
        } else if (auto* loop = node_cast<ForStmt>(&statement)) {
            visit_for(*loop);
        } else if (auto* loop = node_cast<WhileStmt>(&statement)) {
            add(FlowKind::label);
            add(FlowKind::code);
            add(FlowKind::deferred_tick, loop, 1);
            body(loop->body.get());
            add(FlowKind::jump);
            add(FlowKind::label);
        } else if (auto* loop = node_cast<DoWhileStmt>(&statement)) {
            add(FlowKind::label);
            body(loop->body.get());
            add(FlowKind::label);
            // Slot 2 of a do loop gets two positions, this one first. For the deferred one,
            // optimised code uses the condition's own position, and plain code the last tick
            // before it.
            add(FlowKind::deferred_tick, loop, 2);
            tick(loop, 2, expression_start_position(loop->condition.get()));
            add(FlowKind::code);
            add(FlowKind::label);
        } else if (auto* loop = node_cast<ForeachStmt>(&statement)) {
            visit_foreach(*loop);
        } else if (auto* guarded = node_cast<TryCatchStmt>(&statement)) {
            add(FlowKind::try_block);
            body(guarded->try_body.get());
            add(FlowKind::jump);
            add(FlowKind::catch_block);
            body(guarded->catch_body.get());
            add(FlowKind::label);
        } else if (auto* choice = node_cast<SwitchStmt>(&statement)) {
            add(FlowKind::code);
            for (SwitchCase& entry : choice->cases) {
                // The label makes each case reachable again after a break or return in the case
                // before it.
                add(FlowKind::label);
                statements(entry.statements);
            }
            add(FlowKind::label);
        } else if (node_cast<ReturnStmt>(&statement)) {
            add(FlowKind::code);
            add(FlowKind::exit);
        } else if (node_cast<BreakStmt>(&statement) || node_cast<ContinueStmt>(&statement)) {
            add(FlowKind::jump);
            add(FlowKind::exit);
        } else if (auto* declaration = node_cast<VarDeclStmt>(&statement)) {
            add(FlowKind::declare);
            // The hook may be empty. It runs during the walk, before thinning, so it also sees
            // declarations that follow a return.
            if (hooks.declaration && hooks.declaration(*declaration))
                add(FlowKind::declaration_tick, declaration, 6, position_of(*declaration));
            add(FlowKind::code);
        } else if (auto* group = node_cast<VarDeclGroupStmt>(&statement)) {
            // The declarations share the group's single tick: "int a, b;" gives one tick and then
            // two pairs of declare and code.
            for (auto& declaration : group->declarations) visit(*declaration);
        } else if (!node_cast<EmptyStmt>(&statement)) {
            // An empty statement adds no event, so its tick can merge with the next one. A new
            // kind of statement with nested statements needs its own branch above, or the inner
            // ones get no ticks.
            add(FlowKind::code);
        }
    }

    // A statement that stands as a body: its tick, then its events.
    void body(Stmt* statement) {
        if (!statement) return;
        statement_tick(*statement);
        visit(*statement);
    }

    // An else-if chain is walked as a list: each level's closing label comes
    // after the innermost branch.
    void visit_if(IfStmt& first) {
        size_t open_labels = 0;
        for (IfStmt* branch = &first; branch;) {
            // The pair is the value and whether it is known. For a condition known to be true only
            // the then branch is walked: no code event, no label and no else. The tick of the "if"
            // is then directly followed by that of the branch and gives way to it.
            if (optimize && hooks.condition && branch->condition &&
                hooks.condition(*branch->condition) == std::pair<bool, bool>{true, true}) {
                body(branch->then_branch.get());
                break;
            }
            add(FlowKind::code);
            body(branch->then_branch.get());
            // Counted for each tested level, with or without an else, so that the loop at the end
            // closes exactly these.
            ++open_labels;
            IfStmt* next = nullptr;
            if (branch->else_branch) {
                add(FlowKind::jump);
                add(FlowKind::label);
                statement_tick(*branch->else_branch);
                next = node_cast<IfStmt>(branch->else_branch.get());
                if (!next) visit(*branch->else_branch);
            }
            branch = next;
        }
        for (; open_labels > 0; --open_labels) add(FlowKind::label);
    }

    void visit_for(ForStmt& loop) {
        add(FlowKind::scope);
        if (loop.initializer) {
            tick(loop.initializer.get(), 0, loop.initializer_position);
            visit(*loop.initializer);
        }
        // The events follow the order of the generated code: the body first, then the increment,
        // then the condition. The jump also keeps the initializer's tick apart from what follows.
        add(FlowKind::jump);
        add(FlowKind::label);
        add(FlowKind::deferred_tick, &loop, 1);
        body(loop.body.get());
        add(FlowKind::label);
        if (loop.increment) {
            tick(&loop, 3, loop.increment_position);
            add(FlowKind::code);
        }
        add(FlowKind::label);
        if (loop.condition) {
            tick(&loop, 2, loop.condition_position);
            add(FlowKind::code);
        }
        add(FlowKind::label);
        add(FlowKind::scope);
    }

    void visit_foreach(ForeachStmt& loop) {
        add(FlowKind::scope);
        add(FlowKind::code);
        tick(&loop, 4, loop.variables_position);
        add(FlowKind::declare);
        add(FlowKind::code);
        add(FlowKind::jump);
        add(FlowKind::label);
        add(FlowKind::deferred_tick, &loop, 1);
        // The code event between the body's tick and its contents keeps the two apart. In a plain
        // for loop the tick of "{" gives way to the first statement inside; here it stays.
        if (loop.body) statement_tick(*loop.body);
        add(FlowKind::code);
        if (loop.body) visit(*loop.body);
        add(FlowKind::label);
        add(FlowKind::code);
        add(FlowKind::label);
        tick(&loop, 2, loop.variables_position);
        add(FlowKind::code);
        add(FlowKind::label);
        add(FlowKind::scope);
    }

    // Returns events.size() when nothing live is left, so callers must compare before they index.
    size_t next_live(size_t from) const {
        while (from < events.size() && events[from].dropped) ++from;
        return from;
    }

    void thin() {
        bool after_exit = false;
        for (FlowEvent& event : events) {
            // After "return; b();" the tick and code of b() are dropped, and so is everything up
            // to the next label or catch. A dropped event keeps the state going.
            if (after_exit && event.kind != FlowKind::label && event.kind != FlowKind::catch_block)
                event.dropped = true;
            after_exit = event.kind == FlowKind::exit || event.dropped;
        }
        for (bool dropped_any = true; dropped_any;) {
            dropped_any = false;
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i].dropped || events[i].kind != FlowKind::tick) continue;
                size_t next = next_live(i + 1);
                // At most one scope or declare is looked past. In "{ a(); }" the block's tick
                // gives way to that of a(), but an empty block adds two scopes, and its tick
                // stays.
                if (next < events.size() &&
                    (events[next].kind == FlowKind::scope || events[next].kind == FlowKind::declare))
                    next = next_live(next + 1);
                if (next < events.size() && events[next].kind == FlowKind::tick) {
                    // A tick only goes when a live one follows, so at least one always survives to
                    // give the entry position.
                    events[i].dropped = true;
                    dropped_any = true;
                }
            }
        }
    }

    // The position of the tick a deferred tick stands for.
    SourcePosition deferred_position(size_t at, SourcePosition last) const {
        if (!optimize) return last;
        // Looks ahead for the tick that will run next. For a loop body "{ a(); }" whose brace tick
        // was thinned away, it passes the scope and takes the position of a(). If other code comes
        // first, the last tick before still applies.
        for (size_t i = next_live(at + 1); i < events.size(); i = next_live(i + 1)) {
            const FlowKind kind = events[i].kind;
            if (kind == FlowKind::scope || kind == FlowKind::declare || kind == FlowKind::label ||
                kind == FlowKind::try_block)
                continue;
            return kind == FlowKind::tick ? events[i].position : last;
        }
        return last;
    }

    void record(const FlowEvent& event, SourcePosition position) {
        // Appends, because a slot can hold several positions; they stay in event order.
        ticks[{event.node, event.slot}].emplace_back(position.line, position.column);
    }

    void resolve() {
        SourcePosition last;
        // When optimising, a tick at the very front is not recorded, because the entry position
        // already reports it. swallow remembers that this happened, and pending then leaves out
        // the first tick after each catch as well. Without optimisation all of these stay false
        // and every tick is recorded.
        bool seen = false, pending = false, swallow = false, leading = optimize;
        for (size_t i = 0; i < events.size(); ++i) {
            const FlowEvent& event = events[i];
            if (event.dropped) continue;
            switch (event.kind) {
            case FlowKind::tick:
                last = event.position;
                if (!seen) first_tick = event.position;
                seen = true;
                if (pending || leading)
                    swallow = swallow || leading;
                else
                    record(event, event.position);
                pending = false;
                break;
            case FlowKind::catch_block:
                pending = swallow;
                break;
            case FlowKind::deferred_tick:
                record(event, deferred_position(i, last));
                break;
            case FlowKind::declaration_tick:
                record(event, event.position);
                break;
            default:
                break;
            }
            // Ends at the first live event other than a declare. In a function that opens with a
            // block, the scope event comes first, so the tick inside the block is recorded
            // although it also gives the entry position.
            leading = leading && event.kind == FlowKind::declare;
        }
    }

    void attach(ASTNode& declaration) {
        auto cues = std::make_shared<NativeStatementCues>();
        cues->entry_line = first_tick.line;
        cues->entry_column = first_tick.column;
        declaration.annotate().statement_cues = cues;
        // Seeded with the declaration, so that its slots 4 and 5 join the cues that hold the entry
        // position instead of replacing them.
        std::map<ASTNode*, std::shared_ptr<NativeStatementCues>> made{{&declaration, cues}};
        for (auto& [key, positions] : ticks) {
            auto& node_cues = made[key.first];
            if (!node_cues) node_cues = std::make_shared<NativeStatementCues>();
            // The positions are moved out, which leaves the collected ticks empty.
            node_cues->slots[static_cast<size_t>(key.second)] = std::move(positions);
            key.first->annotate().statement_cues = node_cues;
        }
    }
};

} // namespace

void walk_statement_flow(ASTNode& declaration, BlockStmt& body, SourcePosition end, bool optimize,
                         const FlowHooks& hooks) {
    StatementFlowWalker(optimize, hooks).walk(declaration, body, end);
}

SourcePosition binary_operator_position(const BinaryExpr& binary) {
    // A line of 0 means that the position was not set.
    if (binary.comparison_line > 0) return {binary.comparison_line, binary.comparison_column};
    if (binary.operator_line > 0) return {binary.operator_line, binary.operator_column};
    return {binary.line, binary.column};
}

SourcePosition expression_start_position(const Expr* expression) {
    if (!expression) return {};
    // A parenthesis comes before anything inside it, so it wins over the descent to the leftmost
    // operand. In "(a + b) * c" the product leads to its left side, whose parenthesis is the
    // start; "x.f(1) + d" leads through call and member access to x.
    if (expression->annotations().paren_position.line > 0) return expression->annotations().paren_position;
    if (const auto* binary = node_cast<const BinaryExpr>(expression))
        return expression_start_position(binary->left.get());
    if (const auto* call = node_cast<const CallExpr>(expression)) return expression_start_position(call->callee.get());
    if (const auto* postfix = node_cast<const PostfixExpr>(expression))
        return expression_start_position(postfix->operand.get());
    if (const auto* conditional = node_cast<const ConditionalExpr>(expression))
        return expression_start_position(conditional->condition.get());
    if (const auto* access = node_cast<const MemberAccessExpr>(expression))
        return expression_start_position(access->object.get());
    if (const auto* index = node_cast<const IndexExpr>(expression))
        return expression_start_position(index->object.get());
    return position_of(*expression);
}

std::string array_factory_text(const SemanticType& array_type, bool list_initializer, size_t argument_count) {
    const std::string element = array_type.element ? script_type_name(*array_type.element) : std::string();
    const std::string type = script_type_name(array_type);
    // A list initializer decides alone, whatever the argument count. Without one, two or more
    // arguments share the last form: "P@[]" gives "P@[]@ $fact(uint, const P@&in)".
    if (list_initializer) return type + "@ $list(int&in) { repeat " + element + " }";
    if (argument_count == 0) return type + "@ $fact()";
    if (argument_count == 1) return type + "@ $fact(uint)";
    return type + "@ $fact(uint, const " + element + "&in)";
}

} // namespace ZOQ::Compiler
