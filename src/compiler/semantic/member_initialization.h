#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZOQ::Compiler {

class Expr;
class Stmt;
class VarDeclStmt;
struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;

struct MemberUse {
    std::string name;
    const Expr* expression = nullptr;
};

// What the walk of one constructor body collects: base-constructor calls and
// the first initialisation of the class's own members.
struct MemberInitState {
    std::vector<MemberUse> early_member_uses;     // inherited fields used before the base constructor
    std::vector<std::string> initialized_members; // in order of first initialisation
    bool after_return = false;                    // a return lies on the current path
    CompilationModel* model = nullptr;
    std::unordered_set<std::string> inherited_fields; // of the base chain, less the class's own names
    std::unordered_map<std::string, VarDeclStmt*> member_declarations;
    std::unordered_map<std::string, int32_t> access_counts;
    bool tracking_enabled = false; // member_init_mode 1
    int32_t loop_depth = 0;
    int32_t switch_depth = 0;
};

// The state for a constructor of `owner` whose class declares `members`.
MemberInitState make_member_init_state(const ClassInfo& owner, const std::vector<VarDeclStmt*>& members,
                                       CompilationModel& model);

// Walks a statement (null allowed) with the called flag: true once a
// base-constructor call lies on the path. Returns the flag after it.
bool check_member_initialization(MemberInitState& state, Stmt* statement, bool called);
bool check_member_init_expression(MemberInitState& state, Expr* expression, bool called);

// Whether the class declares (or is given) a constructor without parameters.
bool has_parameterless_constructor(const CompilationModel& model, const std::string& owner);

// A constructor of the class whose every parameter has a default.
bool is_default_constructor_of(const ClassInfo& record, const FunctionInfo& function);

} // namespace ZOQ::Compiler
