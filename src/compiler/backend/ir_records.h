#pragma once

// The lowered expression and statement records: plain values that own their
// operands and children, so a function body is one tree.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/ir_type.h"
#include "frontend/ast_expr.h"

namespace ZOQ::Compiler {

class Expr;
class Stmt;
struct NativeStatementCues;
struct IrStatement;

enum class IrExpressionKind : int32_t {
    ir_number = 0, // also "true", "false", "nullptr"
    ir_string = 1,
    ir_identifier = 2,
    ir_member_access = 3,
    ir_call = 4,
    ir_unary = 5,
    ir_binary = 6, // assignments and "is" included
    ir_index = 7,
    ir_array_literal = 8,
    ir_conditional = 9,
    ir_cast = 10,
    ir_postfix = 11,
    ir_no_expression = 12, // unsupported
    ir_lambda = 13,
    ir_list_default = 14,
    ir_void = 15,
};
using enum IrExpressionKind;

// A kind-specific part of a record, allocated only for the kinds that have
// it; copies are deep. Reading an absent part gives the empty one.
template <typename T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(Boxed other) noexcept {
        value_ = std::move(other.value_);
        return *this;
    }

    const T& operator*() const {
        static const T empty{};
        return value_ ? *value_ : empty;
    }
    const T* operator->() const { return &**this; }
    T& edit() {
        if (!value_) value_ = std::make_unique<T>();
        return *value_;
    }

private:
    std::unique_ptr<T> value_;
};

struct IrExpression;

// Of a call (kind 4): the analysis's resolution of the call.
struct CallDetails {
    std::vector<int64_t> argument_order; // per parameter, the written argument; empty in parameter order
    std::vector<std::string> default_texts;
    std::vector<int64_t> default_argument_positions;
    std::vector<IrExpression> default_arguments;
    std::string fixed_call_text;
    bool list_construction = false;
    std::string factory_declaration;
    bool handle_construction = false;
    std::string function_name;
    std::string method_pointer; // an object called: its opCall chosen beside one of the other constness
    std::vector<std::string> default_wrappers;
    std::vector<std::string> argument_wrappers;
    std::vector<bool> print_object_arguments;
    std::vector<EnumPrintDescription> print_enum_arguments;
    bool ordered_arguments = false;
    std::vector<bool> ordered_by_position;
    std::vector<bool> ordered_by_argument;
    std::vector<bool> out_parameters;
    bool init_explicit_fields = false;
    int32_t call_line = 0;
    int32_t call_column = 0;
    std::vector<IrExpression> discarded_operands; // evaluated and dropped before the call
};

// Of a number (kind 0): the literal's C++ suffix.
struct NumberDetails {
    bool unsigned_suffix = false;      // "u"
    bool long_unsigned_suffix = false; // "ULL"
};

// Of an array literal (kind 8): the analysis's two element-wrapping flags.
struct ListDetails {
    bool list_handles = false;
    bool list_copies = false;
};

// Of a conditional (kind 9).
struct ConditionalDetails {
    bool parenthesized_branches = false; // each branch in parentheses: the conditional is assigned to
    bool copied = false;                 // a const object assigned to: a copy of the chosen one takes it
    bool new_copy = false;               // the copy is a new object that a handle takes, not kept
};

// Of a binary operator (kind 6).
struct BinaryDetails {
    TokenKind operator_token = TokenKind::end_of_file;
    std::string operator_text;
    bool assign_through_handle = false;
    std::string operator_text2;
    bool operator_flags[2] = {false, false};
    bool has_declaration = false; // initialises a class field
    std::string declaration_name;
    std::string declaration_type_text;
    bool declaration_owned = false;
    bool declaration_adopt = false;
    bool ordered_operands = false;
    bool enum_left = false;              // the left operand is an enum value
    std::string const_operator_method;   // the method called directly on the object operand
    std::string operator_method_pointer; // its member pointer, for a non-const method
    bool operator_object_right = false;  // the object operand is the right one
    int32_t operator_line = 0;
    int32_t operator_column = 0;
};

// Of an index (kind 7).
struct IndexDetails {
    bool indexed_property = false;
    std::string getter_pointer; // member pointers of the accessor methods of an indexed property
    std::string setter_pointer;
    bool setter_writes_index = false; // the set accessor writes its index (&out, &inout)
    std::string index_text2;
    std::string index_type;
    std::string index_text4;
    std::string index_text5;
    std::string method_pointer; // the chosen opIndex of a script class beside its overloads
};

// Of an identifier (kind 2).
struct IdentifierDetails {
    std::string spelling;        // the C++ spelling (analysis)
    bool global_scope = false;   // written with a leading "::"
    bool local_variable = false; // names a local variable or parameter
};

// Of a member access (kind 3): the member access's flags (analysis).
struct MemberDetails {
    bool is_scope_access = false;       // written after "::" rather than after "."
    std::string spelling;               // the scope text of a member written after "::"
    bool field_prefix = false;          // the member's accessor names take the prefix "zoq_field_"
    bool field_value = false;           // read through "::zoq_field_value("
    bool global_variable = false;       // a script global named through its namespace
    std::string global_cpp_name;        // ... its C++ name in its namespace; empty: from its script name
    bool explicit_qualifier = false;    // the qualifier is written even when `spelling` is empty
    bool member_flag = false;           // names a property accessor
    bool setter_takes_variable = false; // ... whose set accessor takes a reference it may write
    bool field = false;                 // names a field of a script class
    bool method = false;                // names a method, bound as a delegate
    bool shared_field = false;          // an array field read as its holder, which a handle shares (analysis)
    std::string field_class;            // the C++ class that qualifies a field a derived class's method hides
};

// Of a lambda (kind 13).
struct LambdaDetails {
    std::vector<std::string> parameter_types;
    std::vector<std::string> parameter_names;
    std::vector<IrStatement> body; // one element
    bool internal = false;
};

struct IrExpression {
    IrExpressionKind kind = ir_no_expression;
    std::string text;
    std::vector<IrExpression> operands;
    IRTypeRef type;
    bool analysis_flag = false;
    std::string analysis_text;
    std::string analysis_text2;
    std::shared_ptr<NativeStatementCues> cues;
    std::string conversion;
    std::string conversion_type;
    bool conversion_through_handle = false;
    bool string_byte = false;       // a string element read as its byte value
    bool string_byte_slot = false;  // a string element written through an output parameter
    std::string property_slot_type; // a property written through an output parameter: the type written
    bool enum_step = false;         // a postfix "++" or "--" of an enum value
    std::string number_conversion;  // the number type the value converts to
    std::string conversion_method;  // ... or `conversion` converts to: the conversion method's member pointer
    std::string reference_cast_method;
    std::string constructed_handle; // the class of a new object the value is given to
    bool dereference = false;
    bool held_value = false;            // a script object that a call returns, built under a shared owner
    std::string adopting_owner;         // ... or a construction, taken over by this owned value's adopt
    bool reference_slot = false;        // a value that a reference parameter takes as a temporary variable
    bool copy_slot = false;             // ... as a temporary copy of it
    std::string output_conversion_type; // a variable written through a temporary of this type
    bool const_receiver = false;        // the object of a chosen const method, seen const
    std::string type_text;
    std::string accessor_call; // kinds 2, 3 and 7: the getter accessor text (analysis)
    std::string setter_call;   // kinds 2, 3 and 7: the setter accessor text (analysis)
    Boxed<IdentifierDetails> identifier;
    Boxed<MemberDetails> member;
    Boxed<NumberDetails> number;
    Boxed<ListDetails> list;
    Boxed<ConditionalDetails> conditional;
    Boxed<CallDetails> call;
    Boxed<BinaryDetails> binary;
    Boxed<IndexDetails> index;
    Boxed<LambdaDetails> lambda;
    const Expr* source = nullptr;
};

enum class IrStatementKind : int32_t {
    ir_empty = 0,
    ir_block = 1,
    ir_expression = 2,
    ir_if = 3,
    ir_while = 4,
    ir_return = 5,
    ir_break = 6,
    ir_continue = 7,
    ir_access_label = 8,
    ir_do_while = 9,
    ir_for = 10,
    ir_switch = 11,
    ir_switch_case = 12,
    ir_try_catch = 13,
    ir_variable = 14,
    ir_declaration_group = 15,
    ir_no_statement = 16, // unsupported
    ir_foreach = 17,
    ir_native_block = 18,
};
using enum IrStatementKind;

struct IrStatement {
    IrStatementKind kind = ir_no_statement;
    std::string text;     // native text, label, variable name
    std::string cpp_name; // a global: its C++ name in its namespace; empty: from its script name
    std::string type_text;
    IRTypeRef type;
    bool is_default = false; // switch case: the default; variable: has constructor arguments
    bool has_condition = false;
    bool has_increment = false;
    bool has_initializer = false;
    bool owned = false;
    bool assignment_initialize = false;
    bool assigned_from_other = false;       // an owned script-class value: default construction, then assignment
    bool default_constructed_first = false; // an owned script-class value default constructed before its initializer
    bool reference_initialize = false;
    std::string factory_declaration;
    std::vector<std::string> argument_wrappers;
    std::vector<std::string> default_arguments; // C++ texts passed after the constructor arguments
    bool is_global = false;
    bool direct_initialization = false;
    bool initializer_is_literal = false;
    std::string folded_initializer; // a const integer's initializer as a literal, when it folds
    bool adopt_initializer = false;
    bool variable_owned = false;
    bool provided_by_library = false;
    uint64_t initialization_order = 0;
    std::string declared_type_text;
    std::vector<IrExpression> expressions;
    std::vector<IrStatement> children;
    std::shared_ptr<NativeStatementCues> cues;
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
    const Stmt* source = nullptr;

    bool has_arguments() const { return is_default; }
};

} // namespace ZOQ::Compiler
