#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

namespace {

struct TeardownState {
    bool active = false;
    std::vector<std::unique_ptr<ASTNode>> pending;
};

TeardownState& teardown_state() {
    thread_local TeardownState state;
    return state;
}

} // namespace

TreeTeardown::TreeTeardown() : outermost(!teardown_state().active) { teardown_state().active = true; }

TreeTeardown::~TreeTeardown() {
    if (!outermost) return;
    TeardownState& state = teardown_state();
    while (!state.pending.empty()) {
        std::unique_ptr<ASTNode> node = std::move(state.pending.back());
        state.pending.pop_back();
    }
    state.active = false;
}

void TreeTeardown::defer(ASTNode* node) { teardown_state().pending.emplace_back(node); }

} // namespace ZOQ::Compiler
