// Arrays and grids must be able to create their elements: no interfaces, no
// script classes without a constructor that takes no parameters.

#include <algorithm>
#include <set>
#include <tuple>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/function_sections.h"
#include "semantic/member_initialization.h"
#include "semantic/program_checks.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// Each use once, by position and file.
class SeenUses {
public:
    // The set refuses a key it already holds, so a second use at 4:10 of the same file gives
    // false.
    bool first_time(const ArrayTypeUse& use) {
        return keys.emplace(use.position.line, use.position.column, use.file).second;
    }

private:
    std::set<std::tuple<int32_t, int32_t, std::string>> keys;
};

// Lets through script classes and real interfaces; a record of interface kind that is not an
// interface is turned away, as are API, mixin and implicit-handle records.
bool may_be_element_class(const ClassInfo& record) {
    return !record.is_api && !record.is_mixin && !record.implicit_handle &&
           !(record.interface_kind && !record.is_interface) && (record.is_interface || record.is_class);
}

void report_use(CompilationModel& model, const ArrayTypeUse& use, const SubtypeProblem& problem) {
    report_error(model, use.file, use.position.line, use.position.column, array_subtype_message(use, problem));
}

} // namespace

// An empty name in the result means that there is no problem, which also covers text that matches
// no class.
SubtypeProblem find_array_subtype_class(const std::string& subtype_text, const CompilationModel& model) {
    std::string text = subtype_text;
    if (text.starts_with("const ")) text.erase(0, 6);
    // Handles and nested arrays are not judged here: "Foo@" and "Foo[]" return at once.
    if (text.empty() || text.ends_with("@") || text.ends_with("]") || text.starts_with("array<")) return {};
    const ClassInfo* found = nullptr;
    for (size_t index : classes_named(model, text))
        if (may_be_element_class(model.classes[index])) {
            found = &model.classes[index];
            break;
        }
    // Without an exact match, a class whose qualified name ends in the text is taken. "b::C" finds
    // "a::b::C", as 7 > 4 + 2 and the ending "::b::C" fits, but not "x::C".
    if (!found)
        for (size_t index : classes_with_last_component(model, unqualified_name(text))) {
            const ClassInfo& record = model.classes[index];
            if (may_be_element_class(record) && record.name.size() > text.size() + 2 &&
                record.name.ends_with("::" + text)) {
                found = &record;
                break;
            }
        }
    // An interface is a problem in any case, a class only if it lacks a constructor without
    // parameters.
    if (!found || (!found->is_interface && has_parameterless_constructor(model, found->name))) return {};
    return {unqualified_name(found->name), found->is_interface};
}

std::string array_subtype_message(const ArrayTypeUse& use, const SubtypeProblem& problem) {
    if (!use.template_name.empty())
        return "Attempting to instantiate invalid template '" + use.template_name + "<" + problem.name + ">'";
    if (problem.is_interface) return "Interface '" + problem.name + "' cannot be instantiated";
    return "Can't form arrays of subtype '" + problem.name + "'";
}

// Covers the uses outside function bodies. Returning true ends the program passes, so no body is
// compiled after such an error.
bool check_array_subtypes(AnalysisContext& context, CompilationModel& model) {
    SeenUses seen;
    bool reported = false;
    std::vector<std::string> without_factory;
    for (const ArrayTypeUse& use : context.array_type_uses) {
        if (use.in_function_body || !seen.first_time(use)) continue;
        const SubtypeProblem problem = find_array_subtype_class(use.element_script_text, model);
        if (problem.name.empty()) continue;
        if (!use.template_name.empty() || problem.is_interface) {
            report_use(model, use, problem);
            reported = true;
        } else if (std::find(without_factory.begin(), without_factory.end(), problem.name) == without_factory.end()) {
            without_factory.push_back(problem.name);
        }
    }
    if (without_factory.empty()) return reported;
    for (const std::string& name : without_factory) {
        report_error(model, "array", 0, 0, "The subtype '" + name + "' has no default factory");
        report_error(model, "array", 0, 0, "Attempting to instantiate invalid template 'array<" + name + ">'");
    }
    // Added only for classes without a factory; template and interface errors alone skip it
    // through the return above.
    report_error(model, context.file_name, 0, 0, "Script failed to build");
    return true;
}

// Reports each use at its own position and, unlike check_array_subtypes, neither groups by class
// nor stops the analysis.
void check_array_subtypes_in_functions(AnalysisContext& context, StatementList& program, CompilationModel& model) {
    SeenUses seen;
    for (const ArrayTypeUse& use : context.array_type_uses) {
        if (!use.in_function_body || !seen.first_time(use)) continue;
        const SubtypeProblem problem = find_array_subtype_class(use.element_script_text, model);
        if (problem.name.empty()) continue;
        // Marks where the new error begins, so that only it is labelled with the enclosing
        // function.
        const size_t first = model.diagnostics.size();
        report_use(model, use, problem);
        if (const FuncDeclStmt* function = find_enclosing_function(program, use.file, use.position.line))
            label_new_diagnostics(model, first, *function);
    }
}

} // namespace ZOQ::Compiler
