#pragma once

// Free functions, program imports, forward declarations and the out-of-class
// definitions of class methods, with the guards every script body gets at
// its entry and exit.

#include <string>
#include <vector>

#include "backend/generation_context.h"
#include "backend/ir_function.h"

namespace ZOQ::Compiler {

struct ClassDeclaration;

// Keeps a definition in the object file and tags it as written from script source.
inline constexpr const char* source_function_attribute =
    "__attribute__((used, retain, annotate(\"zoq.source_function\"))) ";

// The parameters without their parentheses; with defaults that compiled.
// The parameters' names as the arguments of a call that passes them on (values moved).
std::string forwarded_arguments(const std::vector<LoweredParameter>& parameters);
std::string emit_parameter_list(const std::vector<LoweredParameter>& parameters, bool with_defaults,
                                GenerationContext& context);

// "R name(parameters);" of a free function; empty for methods and main.
std::string emit_function_forward_declaration(const IrFunction& function, bool with_defaults,
                                              GenerationContext& context);

// The definition of a free function (main as "zoq_main"), the forwarding
// definition of a program import, or a declaration without body.
std::string emit_function_declaration(IrFunction& function, GenerationContext& context);

// The body with its scope guard, parameter release, output resets and
// entry and exit ticks. Computed once per main-unit run (the record keeps
// it); the text is returned as a copy.
std::string emit_function_body(IrFunction& function, GenerationContext& context);

// The out-of-class definition of a method, constructor or destructor.
std::string emit_method_definition(IrFunction& function, const ClassDeclaration& owner, GenerationContext& context);

// Every defined method of the class, each followed by an empty line.
std::string emit_class_method_definitions(const ClassDeclaration& owner, GenerationContext& context);

// A constructor's field initialisation lines of one phase.
std::string emit_constructor_field_init(const IrFunction& constructor, const ClassDeclaration& owner,
                                        bool explicit_fields, GenerationContext& context);

// Saves the per-body switches of the context (frame variable, line mapping,
// stack profile, forwarded parameters) and restores them, also when an exception passes.
class BodySwitches {
public:
    explicit BodySwitches(GenerationContext& context)
        : context_(context), frame_(context.frame_variable), line_mapping_(context.line_mapping),
          stack_profile_(context.stack_profile), forwarded_parameters_(context.forwarded_parameters) {}
    ~BodySwitches() {
        context_.frame_variable = frame_;
        context_.line_mapping = line_mapping_;
        context_.stack_profile = stack_profile_;
        context_.forwarded_parameters = forwarded_parameters_;
    }
    BodySwitches(const BodySwitches&) = delete;
    BodySwitches& operator=(const BodySwitches&) = delete;

private:
    GenerationContext& context_;
    std::string frame_;
    bool line_mapping_;
    bool stack_profile_;
    bool forwarded_parameters_;
};

// The position of the first "{" of native C++ text that is not inside a
// comment or a string or character literal; npos when there is none.
size_t first_code_brace(const std::string& text);

} // namespace ZOQ::Compiler
