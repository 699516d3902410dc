/*
 * Picks which of a class's implicit conversions is used when an object meets a string in an
 * assignment or a concatenation. The class and its bases are scanned for usable opImplConv
 * methods, the string overloads they can reach become candidates with a cost, and the single
 * cheapest one is written to the operand's annotation slots. A class with its own add operator for
 * strings needs no conversion and leaves the slots alone. String construction reuses the choice
 * made for "=" and then adjusts the recorded cast, while a returned value takes its conversion
 * from the general cost rules instead.
 */
#include "semantic/expressions/string_operands.h"

#include <algorithm>
#include <climits>
#include <map>
#include <unordered_set>
#include <vector>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/name_resolution.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

struct Candidate {
    std::string overload;   // the string overload's parameter type
    std::string conversion; // the class's conversion type
    // Lower is better. Two candidates sharing the lowest cost make the operand ambiguous.
    int32_t cost = 0;
};

struct ConversionMethods {
    std::map<std::string, const FunctionInfo*> by_type; // first opImplConv per return type name
    // Set in the two add modes alone, when the class has an add method that may take the string.
    // It outranks the conversions in by_type.
    bool handles_operator = false;
};

// The order in which a class's conversions are tried for one numeric overload; the first one the
// class offers is used. The four keys are the accepted arguments, since at() throws for others
// such as "string" or "bool".
const std::vector<std::string>& preference(const std::string& overload) {
    static const std::map<std::string, std::vector<std::string>> lists = {
        {"double", {"double", "float", "int64", "uint64", "int", "uint", "int16", "uint16", "int8", "uint8"}},
        {"float", {"float", "double", "int64", "uint64", "int", "uint", "int16", "uint16", "int8", "uint8"}},
        {"int64", {"int64", "uint64", "int", "uint", "int16", "uint16", "int8", "uint8", "double", "float"}},
        {"uint64", {"uint64", "int64", "uint", "int", "uint16", "int16", "uint8", "int8", "double", "float"}},
    };
    return lists.at(overload);
}

// Prices one conversion against one numeric overload. A class offering just int costs 20 for
// double, 20 for float, 16 for int64 and 18 for uint64, so int64 wins. With double offered as
// well, the double overload costs 12 and wins.
int32_t candidate_cost(const std::string& overload, const std::string& conversion) {
    if (conversion == overload) return 12;
    if (overload == "double") return conversion == "float" ? 16 : 20;
    if (overload == "float") return conversion == "double" ? 17 : 20;
    if (conversion == "double" || conversion == "float") return 21;
    // A change of sign is priced before the sizes are compared; otherwise int64 to uint64 would
    // count as an equal-size match at 12 instead of 18.
    if (overload == "uint64" && conversion[0] != 'u') return 18;
    if (overload == "int64" && conversion[0] == 'u') return 19;
    const int32_t a = primitive_type_size(overload), b = primitive_type_size(conversion);
    return a > b ? 16 : a == b ? 12 : 17;
}

// An add method whose one parameter may take a string: no number, array or script object.
bool takes_string(const FunctionInfo& method, const std::string& scope, const CompilationModel& model) {
    if (method.parameters.size() != 1) return false;
    const SemanticType& parameter = method.parameters[0].type;
    if (parameter.is_array || is_primitive_type_name(parameter.name)) return false;
    const ClassInfo* record = lookup_scoped_name(model, parameter.name, scope);
    // A name that finds no class is accepted as well as an engine class, so a script class or
    // interface is what gets refused here.
    return !record || record->is_api;
}

// Walks the class and its bases with an explicit stack, starting at the class itself. Because
// emplace keeps the entry already present, a method of the class hides one of a base with the same
// return type.
ConversionMethods conversion_methods(const ClassInfo& record, bool operand_const, StringOperandMode mode,
                                     const CompilationModel& model) {
    ConversionMethods found;
    std::vector<const ClassInfo*> pending{&record};
    std::unordered_set<const ClassInfo*> visited;
    while (!pending.empty()) {
        const ClassInfo* current = pending.back();
        pending.pop_back();
        // A base name may resolve to nothing, and a base may be reached by several paths or in a
        // cycle; both cases end here.
        if (!current || !visited.insert(current).second) continue;
        for (size_t position : functions_owned_by(model, current->name)) {
            const FunctionInfo& function = model.functions[position];
            const std::string name = unqualified_name(function.name);
            // Only a conversion to a string or a primitive meets one of the string's overloads.
            const std::string& returned = function.return_type.name;
            if (name == "opImplConv" && function.parameters.empty() && !function.return_type.is_handle &&
                !function.return_type.is_array && returned != "void" &&
                (returned == "string" || is_primitive_type_name(returned)) && (!operand_const || function.is_const)) {
                // The lists in preference() spell these types "int" and "uint", so a conversion
                // declared with the sized name would never be found without this renaming.
                std::string type = function.return_type.name;
                if (type == "int32") type = "int";
                if (type == "uint32") type = "uint";
                found.by_type.emplace(type, &function);
            }
            // The object is the right operand in string + object, so its reversed method answers;
            // in object + string it is the left one and opAdd does.
            if (((mode == string_add && name == "opAdd_r") || (mode == string_add_reversed && name == "opAdd")) &&
                takes_string(function, name_scope(current->name), model))
                found.handles_operator = true;
        }
        // Base names are looked up from the namespace of the class that lists them, which can
        // differ from the operand's scope.
        for (const std::string& base : current->bases)
            pending.push_back(lookup_scoped_name(model, base, name_scope(current->name)));
    }
    return found;
}

constexpr const char* joining_methods[] = {"opImplConv", "opConv", "opAdd", "opAdd_r"};

// An engine object joins a string through a conversion or an add method of its own.
bool api_joins_strings(const SemanticType& type, const CompilationModel& model) {
    return type.name == "var" || std::any_of(std::begin(joining_methods), std::end(joining_methods),
                                             [&](const char* name) { return find_api_method(model, type, name); });
}

// Spells the overload for the note that follows an ambiguity error, such as "string&
// string::opAssign(uint64 value)". The heads are indexed by the mode's numeric value, so their
// order must match StringOperandMode.
std::string overload_text(StringOperandMode mode, const std::string& overload) {
    static const char* const heads[] = {"string& string::opAssign(", "string& string::opAddAssign(",
                                        "string string::opAdd(", "string string::opAdd_r("};
    const std::string parameter = overload == "string" ? "const string&in other" : overload + " value";
    return heads[mode] + parameter + (mode >= string_add ? ") const" : ")");
}

} // namespace

// True also covers operands that need no conversion and a tie that has already been reported; in
// those cases the slots are not written. A caller that needs to know whether a conversion was
// chosen must look at string_operand_type.
bool select_string_operand_conversion(Expr* operand, const ExprResult& value, StringOperandMode mode,
                                      const std::string& scope, int32_t line, int32_t column, const std::string& file,
                                      CompilationModel& model) {
    const SemanticType& type = value.type;
    if (!operand || type.is_array || type.name == "string" || is_primitive_type_name(type.name)) return true;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    if (!record || !(record->is_class || record->is_interface)) return true;
    // Assigning an engine object is accepted without a look at its methods; adding one requires a
    // joining method or the type var.
    if (record->is_api) return mode < string_add || api_joins_strings(type, model);
    const ConversionMethods methods = conversion_methods(*record, type.is_const, mode, model);
    if (methods.handles_operator) return true;
    const auto& offered = methods.by_type;
    // One number or bool conversion is enough to bring in the cost comparison. Without one, a
    // string conversion is taken directly.
    const bool numeric = offered.count("bool") || std::any_of(offered.begin(), offered.end(), [](const auto& entry) {
                             return entry.first != "string" && is_primitive_type_name(entry.first);
                         });
    if (!numeric) {
        if (!offered.count("string")) return false;
        // This marker stands in the type slot in place of a C++ type name. The other two slots are
        // reset so that no earlier cast or handle flag stays beside it.
        operand->annotate().string_operand_type = "zoq_string_operand";
        operand->annotate().string_operand_cast.clear();
        operand->annotate().string_operand_is_handle = false;
        return true;
    }
    std::vector<Candidate> candidates;
    // At 14 a string conversion loses to an exact number or bool at 12 but beats a widened integer
    // at 16. For object + string it is no candidate once the class also offers a number or bool.
    if (mode != string_add_reversed && offered.count("string")) candidates.push_back({"string", "string", 14});
    for (const char* overload : {"double", "float", "int64", "uint64"})
        for (const std::string& conversion : preference(overload))
            if (offered.count(conversion)) {
                candidates.push_back({overload, conversion, candidate_cost(overload, conversion)});
                // An overload enters the comparison once, with its preferred conversion, so a
                // class with many conversions cannot tie with itself on one overload.
                break;
            }
    if (offered.count("bool")) candidates.push_back({"bool", "bool", 12});
    int32_t lowest = INT32_MAX;
    for (const Candidate& candidate : candidates) lowest = std::min(lowest, candidate.cost);
    std::vector<const Candidate*> best;
    for (const Candidate& candidate : candidates)
        if (candidate.cost == lowest) best.push_back(&candidate);
    // A class offering int64 and uint64 scores 12 on both overloads and ends here. The note names
    // the last tied candidate in the order they were added, uint64 in this case. The result is
    // true because the error is already out.
    if (best.size() > 1) {
        report_error(model, file, line, column, "Found more than one matching operator");
        Diagnostic note;
        note.severity = Diagnostic::information;
        note.file = file;
        note.line = line;
        note.column = column;
        note.message = overload_text(mode, best.back()->overload);
        model.diagnostics.push_back(std::move(note));
        return true;
    }
    const Candidate& chosen = *best.front();
    // The conversion operator the class declares for the method, by its C++ return type.
    const SemanticType& returned = offered.at(chosen.conversion)->return_type;
    std::string text =
        returned.reference == reference_none ? returned.text : scoped_cpp_type_text(returned, "", model) + "&";
    if (text.empty()) text = chosen.conversion;
    operand->annotate().string_operand_type = text == "string" ? "::string" : text;
    // No cast is needed when the conversion already yields the overload's type. For an int
    // conversion reaching the int64 overload the slot holds "::int64".
    operand->annotate().string_operand_cast =
        chosen.overload == chosen.conversion ? std::string() : "::" + chosen.overload;
    operand->annotate().string_operand_is_handle = type.is_handle;
    return true;
}

bool select_string_construction(Expr* operand, const ExprResult& value, const std::string& scope, int32_t line,
                                int32_t column, const std::string& file, CompilationModel& model) {
    if (!select_string_operand_conversion(operand, value, string_assign, scope, line, column, file, model))
        return false;
    // An empty type means no conversion was recorded, and the two string spellings already produce
    // a string. What remains is a number or bool, whose overload cast is replaced: an int that "="
    // would cast to "::int64" gets "::string".
    const std::string& type = operand->annotations().string_operand_type;
    if (!type.empty() && type != "::string" && type != "zoq_string_operand")
        operand->annotate().string_operand_cast = "::string";
    return true;
}

void convert_object_to_string_text(Expr* operand, const ExprResult& value, const SemanticType& target,
                                   const CompilationModel& model) {
    if (!operand || !value.has_type || value.type.is_array || target.name != "string" || target.is_handle ||
        target.is_array)
        return;
    const auto conversion = conversion_method(value.type, target, model);
    if (!conversion) return;
    const SemanticType& type = conversion->method->return_type;
    const bool text = type.name == "string" && !type.is_handle && !type.is_array;
    // A conversion giving neither a plain string nor a primitive that can become one leaves the
    // slots as they were.
    if (!text && !primitive_becomes_string(type, target)) return;
    operand->annotate().string_operand_type = text ? "::string" : type.text.empty() ? type.name : type.text;
    operand->annotate().string_operand_cast = text ? "" : "::string";
    operand->annotate().string_operand_is_handle = value.type.is_handle;
}

} // namespace ZOQ::Compiler
