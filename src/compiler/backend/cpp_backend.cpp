#include "backend/cpp_backend.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/main_unit_emitter.h"
#include "backend/number_bodies.h"
#include "backend/program_declarations.h"
#include "frontend/declared_names.h"
#include "semantic/cpp_names.h"

namespace ZOQ::Compiler {
namespace {

void add_error(GeneratedProgram& result, std::string message) {
    Diagnostic& error = result.diagnostics.emplace_back();
    error.severity = Diagnostic::error;
    error.message = std::move(message);
}

// The first implemented, non-imported function without a usable body.
bool check_bodies(const DeclarationIndex& index, GeneratedProgram& result) {
    for (const IrFunction& function : index.functions) {
        if (!function.implemented || function.is_import) continue;
        if (!function.body_lowered) {
            add_error(result, "ZOQ IR body was not lowered for '" + function.qualified_name + "'");
            return false;
        }
        if (!is_supported_body(function.body)) {
            add_error(result, "ZOQ IR contains an unsupported node in '" + function.qualified_name + "'");
            return false;
        }
    }
    return true;
}

// A native C++ block written in the script makes the program one text.
bool needs_single_text(const DeclarationIndex& index) {
    for (const IrFunction& function : index.functions)
        if (!function.added && function.body.kind == ir_native_block && !function.internal) return true;
    return false;
}

// The declared names that a header of the C or C++ library may define as a
// macro. Names of the libraries and of the engine keep their meaning (the SDK
// defines some on purpose), and so do the SDK's own macros.
std::set<std::string> script_macro_names(const std::set<std::string>& declared) {
    std::set<std::string> names;
    for (const std::string& name : declared) {
        const bool identifier =
            std::all_of(name.begin(), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }) &&
            !std::isdigit(static_cast<unsigned char>(name[0]));
        if (identifier && !name.starts_with("ZOQ_") && !name.starts_with("zoq_") && !collides_with_c_library_name(name))
            names.insert(name);
    }
    return names;
}

void emit(const BackendRequest& request, const std::vector<ProgramDeclaration>& tree, GenerationContext& context,
          bool single_text, const std::set<std::string>& declared, GeneratedProgram& result) {
    if (!request.emitter) throw std::logic_error("internal compiler error: no main-unit emitter");
    const ProgramEmission emission{tree, request.auto_chdir, request.console, context, script_macro_names(declared)};
    if (single_text) {
        result.main_text = request.emitter->emit_program_text(emission);
        return;
    }
    const std::string header = request.scripting_api ? "zoq_scripting_api.hpp" : "zoq_program.hpp";
    ProgramUnits units = request.emitter->emit_program_units(emission, header, request.units);
    result.main_text = std::move(units.main_text);
    if (units.units.size() <= 1) return;
    result.header_text = std::move(units.header_text);
    result.unit_texts.push_back(std::move(units.first_unit));
    for (std::string& unit : units.units) result.unit_texts.push_back(std::move(unit));
}

// Writes the measured tables' names into the records the emitters read.
void attach_stack_profiles(const DeclarationStackProfiles& profiles, DeclarationIndex& index,
                           std::deque<ClassDeclaration>& classes) {
    for (IrFunction& function : index.functions)
        if (const auto found = profiles.functions.find(function.declaration); found != profiles.functions.end()) {
            function.stack_profile = found->second.stack_profile;
            function.factory_stack_profile = found->second.factory_profile;
        }
    for (ClassDeclaration& record : classes)
        if (const auto found = profiles.classes.find(record.declaration); found != profiles.classes.end()) {
            record.default_constructor_profile = found->second.default_constructor;
            record.default_factory_profile = found->second.default_factory;
            record.copy_constructor_profile = found->second.copy_constructor;
            record.copy_factory_profile = found->second.copy_factory;
        }
}

} // namespace

bool is_supported_expression(const IrExpression& expression) {
    if (expression.kind == ir_no_expression) return false;
    for (const IrExpression& operand : expression.operands)
        if (!is_supported_expression(operand)) return false;
    for (const IrExpression& argument : expression.call->default_arguments)
        if (!is_supported_expression(argument)) return false;
    return true;
}

bool is_supported_body(const IrStatement& body) {
    if (body.kind == ir_no_statement) return false;
    for (const IrExpression& expression : body.expressions)
        if (!is_supported_expression(expression)) return false;
    for (const IrStatement& child : body.children)
        if (!is_supported_body(child)) return false;
    return true;
}

GeneratedProgram CppBackend::generate_program(const BackendRequest& request) {
    GeneratedProgram result;
    const DeclarationIndex& index = *request.index;
    if (!index.has_main && !request.scripting_api) {
        add_error(result, "native backend cannot compile a module without an executable entry point");
        return result;
    }
    if (!check_bodies(index, result)) return result;

    GenerationContext context;
    context.release = request.release;
    context.scripting_api = request.scripting_api;
    context.dynamic_scripting = request.dynamic_scripting;
    context.random = LiteralRandomSource(request.literal_seed, request.literal_keys_by_text);
    context.lambda_stack_profiles = request.lambda_stack_profiles;
    context.stack_profile_text = request.stack_profile_text;
    // With script modules, code this analysis does not see may reach the program's objects.
    const KeepFreeMethods keep_free = request.dynamic_scripting ? KeepFreeMethods{} : find_keep_free_methods(index);
    context.keep_free_methods = &keep_free;
    NumericRecursions recursions;
    try {
        GlobalInitializationPlan plan;
        if (request.order_global_initializers)
            plan = request.order_global_initializers(*request.program, index, result.diagnostics);
        if (!result.diagnostics.empty()) return result;
        std::deque<IrStatement> variables = collect_variable_declarations(*request.program, *request.model, plan);
        std::deque<TypeDeclaration> types = collect_type_declarations(*request.program, *request.model);
        std::deque<ClassDeclaration> classes =
            collect_class_declarations(*request.program, *request.index, variables, types);
        if (request.stack_profiles) attach_stack_profiles(*request.stack_profiles, *request.index, classes);
        // Measured functions keep their frames: the recursions are found once the profiles are attached.
        const std::set<std::string> declared = declared_names(*request.program);
        recursions = find_numeric_recursions(index, declared);
        context.numeric_recursions = &recursions;
        const std::vector<ProgramDeclaration> tree =
            build_declaration_tree(*request.program, *request.index, variables, classes, types);
        emit(request, tree, context, needs_single_text(index), declared, result);
    } catch (const std::logic_error& error) {
        result.main_text.clear();
        result.header_text.clear();
        result.unit_texts.clear();
        add_error(result, error.what());
        if (const auto* deep = dynamic_cast<const ExpressionDepthError*>(&error)) {
            result.diagnostics.back().file = deep->file;
            result.diagnostics.back().line = deep->line;
            result.diagnostics.back().column = deep->column;
        }
        return result;
    }
    result.ok = !result.main_text.empty();
    if (!result.ok) add_error(result, "C++ compatibility backend produced no source");
    return result;
}

} // namespace ZOQ::Compiler
