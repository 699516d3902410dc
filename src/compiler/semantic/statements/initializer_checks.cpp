/*
 * Checks and adjusts the value that initialises a variable, using results already stored in
 * model.expression_results instead of compiling anything. The steps look the initializer up there
 * by its node, so it has to be compiled first; where no typed result is stored, the conversion
 * steps return without a message. Refusals go out through report_error, while accepted values are
 * changed in place, in the node or in its stored result. An ambiguous enum name has to be settled
 * before the conversion check, because settling replaces the type which that check reads.
 */
#include "semantic/statements/initializer_checks.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/binary_operator_checks.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/string_operands.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {} // namespace

bool takes_no_list(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    // Tested before the names below: an array whose name field reads "int" would otherwise be
    // refused as a primitive.
    if (type.is_array) return false;
    if (is_primitive_type_name(type.name) || type.name == "string" || type.name == "ref" || type.name == "any")
        return true;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    // A name that finds no record gives false, so an unknown type gets no list message here. Of
    // the api records, enums and funcdefs refuse a list and the rest accept one.
    return record && (!record->is_api || record->is_enum || record->is_funcdef);
}

std::string list_refusal(const SemanticType& type) {
    SemanticType shown = type;
    shown.is_handle = shown.is_handle && type.name != "ref"; // a ref is a handle by itself
    return "Initialization lists cannot be used with '" + script_type_name(shown) + "'";
}

void check_list_target(const AnalysisContext& context, const VarDeclStmt& declaration, const SemanticType& type,
                       const std::string& scope, CompilationModel& model) {
    const auto* list = node_cast<const ArrayLiteralExpr>(declaration.initializer.get());
    if (!list || !takes_no_list(type, scope, model)) return;
    // A list node that carries no file is reported in the file being analysed.
    report_error(model, list->file.empty() ? context_file(context) : list->file.str(), list->open_position.line,
                 list->open_position.column, list_refusal(type));
}

void check_initializer_conversion(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                  CompilationModel& model) {
    Expr* initializer = declaration.initializer.get();
    if (!initializer) return;
    const ExprResult* found = model.expression_results.find(initializer);
    // Runs before the has_type test, so that a result without a type still reaches the overload
    // choice.
    if (found) choose_funcdef_overload(initializer, *found, type, model);
    if (!found || !found->has_type) return;
    // Held as a copy because the calls below take the model as mutable; through the pointer, a
    // change to expression_results could alter the value between two steps.
    const ExprResult value = *found;
    check_implicit_conversion(context, initializer, value, type, model);
    record_implicit_cast(initializer, value, type, model);
    construct_handle_target(initializer, value, type, model);
    read_string_elements_as_bytes(initializer, type, model);
    if (compiler_options().compiler_warnings != 0)
        check_constant_narrowing(context, initializer, value, type, model, true, 0, 0);
}

void compile_string_initializer(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                const std::string& scope, CompilationModel& model) {
    Expr* initializer = declaration.initializer.get();
    if (!initializer || type.name != "string" || type.is_handle || type.is_array) return;
    const ExprResult* found = model.expression_results.find(initializer);
    if (!found || !found->has_type) return;
    // A node whose line is 0 has no position of its own, so the current statement's position
    // stands in for it.
    const bool placed = initializer->line > 0;
    const std::string file = initializer->file.empty() ? context_file(context) : initializer->file.str();
    // True means a conversion to string was found and the declaration is done; otherwise the error
    // below is placed where the whole expression starts.
    if (select_string_construction(initializer, *found, scope, placed ? initializer->line : context.current_line,
                                   placed ? initializer->column : context.current_column, file, model))
        return;
    const SourcePosition at = expression_start_position(initializer);
    report_error(model, file, at.line, at.column,
                 "Can't implicitly convert from '" + object_operand_text(*found, initializer, scope, model) +
                     "' to 'string'.");
}

void settle_enum_value_to_type(Expr* expression, const SemanticType& type, CompilationModel& model) {
    if (auto* list = node_cast<ArrayLiteralExpr>(expression)) {
        if (!type.is_array) return;
        // Each nested list takes one array level off the type: for an array of arrays of E, {{A}}
        // is matched first to an array of E, then A to E. A list that meets a type with no level
        // left is not entered.
        const SemanticType element = element_type(type);
        for (auto& item : list->elements) settle_enum_value_to_type(item.get(), element, model);
        return;
    }
    auto* identifier = node_cast<IdentifierExpr>(expression);
    if (!identifier || type.is_handle || type.is_array) return;
    // A pending report is what marks the name as ambiguous. It is erased once the name is settled,
    // so a second call leaves the identifier alone.
    const auto report = model.ambiguity_reports.find(identifier);
    if (report == model.ambiguity_reports.end()) return;
    // The enum is looked up from the scope saved in the report, as the caller passes none.
    const ClassInfo* record = lookup_scoped_name(model, type.name, report->second.context);
    if (!record || !record->is_enum) return;
    for (const EnumValueInfo& value : record->enum_values) {
        if (value.name != identifier->name) continue;
        // A script enum Color with the value Red is spelled Color::Red; for an api enum the text
        // is left empty.
        identifier->texts.write().cpp_text =
            record->is_api ? std::string() : to_cpp_identifier(record->name) + "::" + to_cpp_identifier(value.name);
        identifier->texts.write().enum_type_text = scope_independent_name(model, record->name);
        ExprResult& result = model.expression_results[identifier];
        result.type = value.type;
        result.symbol = value.qualified_name;
        result.ambiguous_enum = false;
        // Reached when the enum has a value of that name. Otherwise the loop runs out and the
        // report stays pending.
        model.ambiguity_reports.erase(report);
        return;
    }
}

ExprResult resolve_ambiguous_enum_result(const ExprResult& value, Expr* expression, const SemanticType& target,
                                         CompilationModel& model) {
    if (!value.ambiguous_enum) return value;
    settle_enum_value_to_type(expression, target, model);
    // Read back from the model, because settling writes its outcome there and leaves the passed
    // value as it was.
    const ExprResult* settled = model.expression_results.find(expression);
    return settled ? *settled : value;
}

bool takes_handle_of_plain_value(const SemanticType& declared, const ExprResult& value) {
    const SemanticType& type = value.type;
    // With auto@, the value 5 gives true; an array, a handle or a value without a type gives
    // false.
    return declared.name == "auto" && declared.is_handle && !declared.is_array && value.has_type && !type.is_handle &&
           !type.is_array && (is_primitive_type_name(type.name) || type.name == "string");
}

void check_ref_variable(VarDeclStmt& declaration, CompilationModel& model) {
    const SemanticType type =
        resolve_type_text(declaration.type_script.empty() ? declaration.type_text : declaration.type_script);
    if (type.is_handle || type.name == "ref") adopt_constructed_value(declaration.initializer.get());
    // Set for a ref handle that has an initializer; the check of what a ref can hold below depends
    // on it.
    declaration.ref_handle_initialised = type.is_handle && type.name == "ref" && declaration.initializer;
    annotate_array_literal(type, declaration.initializer.get(), model);
    if (declaration.ref_handle_initialised && !type.is_array) {
        const ExprResult* value = model.expression_results.find(declaration.initializer.get());
        if (value && ref_cannot_hold(*value, model)) {
            const SourcePosition at = expression_start_position(declaration.initializer.get());
            report_error(model, declaration.file.str(), at.line, at.column,
                         "Object handle is not supported for this type");
        }
    }
    // From here on the type is a plain ref with an initializer, which is refused whatever the
    // value is.
    if (type.name != "ref" || type.is_handle || type.is_array || !declaration.initializer) return;
    const bool at_name = declaration.name_position.line != 0;
    report_error(model, declaration.file.str(), at_name ? declaration.name_position.line : declaration.line,
                 at_name ? declaration.name_position.column : declaration.column,
                 "No appropriate opAssign method found in 'ref' for value assignment");
}

} // namespace ZOQ::Compiler
