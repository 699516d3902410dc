#pragma once

#include <string>

#include "frontend/token.h"

namespace ZOQ::Compiler {

// How an operator binds. The two-operand classes run from the loosest to the
// tightest; an operator with only one-operand forms is `unary`.
enum class OperatorClass {
    assignment,
    logical_or,
    logical_and,
    logical_xor,
    equality,
    relational,
    bit_or,
    bit_xor,
    bit_and,
    shift,
    additive,
    multiplicative,
    power,
    unary,
};

// One row of the operator table: what the dump, the analysis, the lowering
// and the emitters know of an operator token.
struct OperatorFacts {
    TokenKind kind;
    const char* spelling; // in scripts
    OperatorClass precedence;
    // A compound assignment's two-operand operator ("+" of "+="); end_of_file
    // for every other operator.
    TokenKind applies;
    bool comparison; // == != < <= > >=
    // The C++ text of a two-operand or assignment operator as the lowering
    // records it; empty where C++ has none ("**", "^^") and for unary ones.
    const char* cpp;
    // The same operator in C++, written as it stands in an expression's text.
    bool same_in_cpp;
    // The script class method that serves the two-operand operator or the
    // assignment; null where there is none (a compound one appends "Assign"
    // to its operator's).
    const char* method;
};

// The row of an operator token; null for a token that is no operator.
const OperatorFacts* operator_facts(TokenKind kind);

// The script spelling of an operator token ("+=", ">>>", "is"); "?" for a
// kind that is no operator.
const char* operator_spelling(TokenKind kind);

// "=" and every compound assignment.
bool is_assignment_operator(TokenKind kind);

// == != < <= > >=
bool is_comparison_operator(TokenKind kind);

// The operator's class; unary for a token that is no operator.
OperatorClass operator_class(TokenKind kind);

// The two-operand operator a compound assignment applies ("+" of "+="); the
// kind itself for every other token.
TokenKind applied_operator(TokenKind kind);

// The script class method that serves the operator ("opAdd" for "+",
// "opAddAssign" for "+="); empty where there is none.
std::string class_method_of(TokenKind kind);

} // namespace ZOQ::Compiler
