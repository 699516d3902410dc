#pragma once

#include <string>
#include <vector>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class CallExpr;
class Expr;
class IdentifierExpr;
struct AnalysisContext;
struct CompilationModel;
struct FunctionInfo;
struct OverloadChoice;

// One call being compiled: its node, its compiled arguments and what the
// callee turned out to be.
struct CallSite {
    AnalysisContext& context;
    CallExpr& call;
    ScopeStack& scopes;
    const std::string& scope;
    CompilationModel& model;
    std::vector<ExprResult> arguments;
    std::string name;                   // the callee's own name, without scope
    const ExprResult* object = nullptr; // of a member call through "."
    bool super_call = false;
    bool object_call = false; // an object called through its opCall methods
};

// A call, given its callee's compiled value: its arguments, the function
// or type it reaches, and the texts the back end writes it from.
ExprResult compile_call(AnalysisContext& context, CallExpr& call, const ExprResult& callee, ScopeStack& scopes,
                        const std::string& scope, CompilationModel& model);

// Arguments that need their own evaluation step when one of them has effects, or when
// `converted` (an object converted to its parameter's type); the call then orders them. An
// argument marked in `constructed` runs a constructor of its parameter's class: it takes a
// step of its own, also as a literal.
void order_arguments(CallSite& site, bool converted = false, const std::vector<bool>& constructed = {});

// Completes a call whose function the overload selection chose: callee and
// argument texts, defaults, result.
ExprResult complete_call(CallSite& site, const OverloadChoice& choice);

// An overloaded function named as an argument (bare or "@f") that a candidate takes as a value of
// any type: nothing chooses among its overloads. Null when there is none.
const IdentifierExpr* overloaded_function_argument(const std::vector<const Expr*>& nodes,
                                                   const std::vector<ExprResult>& values,
                                                   const std::vector<const FunctionInfo*>& candidates,
                                                   const std::string& scope, const CompilationModel& model);

// The arguments as overload selection sees them: the name of overloaded functions (bare or "@f")
// is a function, which only a funcdef of one of their signatures, or a value of any type, takes.
std::vector<ExprResult> selection_values(const std::vector<const Expr*>& nodes, std::vector<ExprResult> values,
                                         const std::string& scope, const CompilationModel& model);

// The argument list of the matching-signatures messages: "int, const string".
// `literal_const` spells string literals const; `call_forms` writes lambdas
// and function names as written.
std::string argument_list_text(const CallSite& site, bool literal_const, bool call_forms);

} // namespace ZOQ::Compiler
