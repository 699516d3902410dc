/*
 * Finds the conversion and cast methods of script classes and gives the C++ names and member
 * pointers by which they are reached. Number conversions are collected from a class and its bases
 * and ranked by result type, while casts need a method that returns a handle of the wanted type.
 * Both searches return pointers into model.functions, so the model must not change while a result
 * is in use. C++ cannot overload on return type alone, so conversion_method_name adds a suffix
 * where methods of one name differ in their written return type.
 */
#include "semantic/conversion_operators.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <set>
#include <vector>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/declaration_branches.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/class_bases.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// Looks at the class's own methods only; find_bool_conversion_method walks the bases.
bool has_conversion_to_bool(const ClassInfo& record, const CompilationModel& model, const char* method) {
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& function = model.functions[position];
        const SemanticType& type = function.return_type;
        if (unqualified_name(function.name) == method && type.name == "bool" && !type.is_handle && !type.is_array)
            return true;
    }
    return false;
}

// A free function or a method with parameters may carry the same name but is no conversion.
bool is_conversion_named(const FunctionInfo& function, std::string_view name) {
    return unqualified_name(function.name) == name && function.parameters.empty() && !function.owner.empty();
}

// Uses the text as written rather than the resolved type, since C++ names are built from it; empty
// for a function without a declaration node.
std::string declared_return_text(const FunctionInfo& function) {
    const FuncDeclStmt* node = function.declaration_node;
    return node ? written_type(node->return_type_text, node->return_type_script) : std::string();
}

// How late the target takes a conversion's result of the type `given` (0 first), none when it takes
// no such result.
std::optional<int32_t> conversion_rank(const std::string& given, const std::string& target) {
    if (given == target) return 0;
    int32_t given_width = 0, target_width = 0;
    bool given_unsigned = false, target_unsigned = false;
    const bool given_integer = integer_type_range(given, given_width, given_unsigned);
    const bool target_integer = integer_type_range(target, target_width, target_unsigned);
    const bool given_real = given == "float" || given == "double";
    const bool target_real = target == "float" || target == "double";
    // Names other than integers, float and double can only match exactly, through the first check.
    if (!(given_integer || given_real) || !(target_integer || target_real)) return std::nullopt;
    // Turns a width of 8, 16, 32 or 64 into 0, 1, 2 or 3.
    const auto steps = [](int32_t width) { return std::countr_zero(static_cast<uint32_t>(width)) - 3; };
    // For a real target the other real type comes first, then integers from wide to narrow, signed
    // before unsigned: int64 is 2, uint64 3, int 4 and uint 5.
    if (target_real) return given_real ? 1 : 2 + 2 * (3 - steps(given_width)) + given_unsigned;
    // Integer results rank at most 13 for an integer target, so 16 for double and 17 for float
    // place reals last.
    if (given_real) return 16 + (given == "float");
    // Equal or wider results come before narrower ones, the nearest first. For an int target, uint
    // gives 1, int64 2, uint64 3, int16 8 and int8 10.
    const int32_t distance = steps(given_width) - steps(target_width);
    return 2 * (distance >= 0 ? distance : 3 - distance) + (given_unsigned != target_unsigned);
}

} // namespace

bool is_conversion_operator_name(std::string_view name) {
    return name == "opConv" || name == "opImplConv" || name == "opCast" || name == "opImplCast";
}

// Pass an empty second name to ask for one method only. Bases and parameters are not looked at.
bool owns_method_named(const ClassInfo& record, const CompilationModel& model, std::string_view first,
                       std::string_view second) {
    for (size_t position : functions_owned_by(model, record.name)) {
        const std::string name = unqualified_name(model.functions[position].name);
        if (name == first || (!second.empty() && name == second)) return true;
    }
    return false;
}

bool find_bool_conversion_method(const ClassInfo& record, const CompilationModel& model, int32_t depth,
                                 bool ignore_mode_setting) {
    // The depth limit ends the recursion when base classes form a cycle; the comparison with
    // record below catches only a class that names itself.
    if (depth > 32) return false;
    if (!ignore_mode_setting && compiler_options().disable_bool_conversion_mode) return false;
    if (has_conversion_to_bool(record, model, "opImplConv") || has_conversion_to_bool(record, model, "opConv"))
        return true;
    for (const std::string& base : record.bases) {
        // A base is looked up from the scope of the class that names it, so an unqualified base in
        // a namespace resolves there.
        const ClassInfo* found = lookup_scoped_name(model, base, name_scope(record.name));
        if (found && found != &record && find_bool_conversion_method(*found, model, depth + 1, ignore_mode_setting))
            return true;
    }
    return false;
}

const FunctionInfo* find_implicit_cast_method(const SemanticType& source, const SemanticType& target,
                                              const CompilationModel& model, std::string* cpp_name) {
    return find_cast_method(source, target, model, false, cpp_name);
}

const FunctionInfo* find_cast_method(const SemanticType& source, const SemanticType& target,
                                     const CompilationModel& model, bool explicit_cast, std::string* cpp_name) {
    if (source.is_array || source.name == "null" || target.name.empty()) return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, source.name, std::string());
    if (!record || !record->is_class || record->is_api) return nullptr;
    // The same class or a base is reached without a method, so nothing is reported for it.
    if (!target.is_array && (target.name == source.name || derives_from(model, target.name, source.name)))
        return nullptr;
    // Handle, const and reference mode of the target are replaced, so Target, Target@ and const
    // Target&in all look for a method that returns Target@.
    SemanticType wanted = target;
    wanted.is_handle = true;
    wanted.is_const = false;
    wanted.reference = reference_none;
    // An explicit cast prefers opCast.
    for (const char* name : {"opCast", "opImplCast"}) {
        // An implicit cast must not use opCast. An explicit one tries each opCast before the first
        // opImplCast.
        if (!explicit_cast && std::string_view(name) == "opCast") continue;
        for (size_t position : functions_with_last_component(model, name)) {
            const FunctionInfo& function = model.functions[position];
            if (!is_conversion_named(function, name) || !function.return_type.is_handle) continue;
            // The list covers methods of this name from all classes; this keeps those owned by the
            // source's class or one of its bases.
            if (!derives_from(model, function.owner, source.name)) continue;
            // A const object can only call const methods; a non-const one may use either kind, and
            // the first match wins.
            if (source.is_const && !function.is_const) continue;
            if (!types_equal(function.return_type, wanted)) continue;
            // Written only on success, so the caller's string stays as it was when nothing is
            // found.
            if (cpp_name) *cpp_name = conversion_method_name(function, model);
            return &function;
        }
    }
    return nullptr;
}

std::string conversion_method_name(const FunctionInfo& chosen, const CompilationModel& model) {
    const std::string method = unqualified_name(chosen.name);
    std::vector<const ClassInfo*> chain;
    // Collects the owner and its bases, derived class first; the size limit ends a cycle.
    for (const ClassInfo* record = lookup_scoped_name(model, chosen.owner, std::string()); record && chain.size() <= 32;
         record = find_script_base_class(model, *record, name_scope(record->name)))
        chain.push_back(record);
    std::string first;
    // Walks from the root base down, so the earliest method in the topmost class that declares one
    // keeps the plain name. If a base returns int and a derived class double from opImplConv, the
    // derived method becomes opImplConv__zoq_double.
    for (auto record = chain.rbegin(); record != chain.rend() && first.empty(); ++record)
        for (size_t position : functions_owned_by(model, (*record)->name)) {
            const FunctionInfo& function = model.functions[position];
            if (is_conversion_named(function, method) && function.declaration_node) {
                first = declared_return_text(function);
                break;
            }
        }
    const std::string own = declared_return_text(chosen);
    // Methods with the same return text share the plain name, as an override or a const variant
    // needs.
    if (first.empty() || first == own) return method;
    std::string name = method + "__zoq_";
    // The cast to unsigned char is required because isalnum is undefined for negative char values.
    for (char c : own) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<const FunctionInfo*> conversion_methods_named(const ClassInfo& record,
                                                          const std::vector<std::string_view>& names,
                                                          const CompilationModel& model) {
    std::vector<const FunctionInfo*> found;
    std::vector<const ClassInfo*> pending = {&record};
    // Breadth-first, so a class's own methods precede inherited ones. At most 33 classes are
    // visited, which also ends a cycle.
    for (size_t next = 0; next < pending.size() && next <= 32; ++next) {
        for (size_t position : functions_owned_by(model, pending[next]->name))
            if (std::any_of(names.begin(), names.end(), [&](std::string_view name) {
                    return is_conversion_named(model.functions[position], name);
                }))
                found.push_back(&model.functions[position]);
        // push_back may reallocate pending, but this loop iterates over the bases inside the
        // ClassInfo, which do not move.
        for (const std::string& base : pending[next]->bases)
            if (const ClassInfo* base_record = lookup_scoped_name(model, base, name_scope(pending[next]->name)))
                pending.push_back(base_record);
    }
    return found;
}

const FunctionInfo* number_conversion_method(const ClassInfo& record, const std::string& target, bool explicit_cast,
                                             const CompilationModel& model) {
    const FunctionInfo* best = nullptr;
    int32_t best_rank = 0;
    const std::vector<std::string_view> names = explicit_cast ? std::vector<std::string_view>{"opImplConv", "opConv"}
                                                              : std::vector<std::string_view>{"opImplConv"};
    for (const FunctionInfo* function : conversion_methods_named(record, names, model)) {
        const SemanticType& type = function->return_type;
        // The rank sees only the type's name, so handle and array results must be dropped first.
        if (type.is_handle || type.is_array) continue;
        const std::optional<int32_t> rank = conversion_rank(type.name, target);
        // The strict comparison keeps the first of equal ranks, so a derived class's method wins
        // over an equal one of its base. For an int target, int64 at rank 2 beats double at 16.
        if (rank && (!best || *rank < best_rank)) {
            best = function;
            best_rank = *rank;
        }
    }
    return best;
}

std::string conversion_method_pointer(const FunctionInfo& method, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, method.owner, std::string());
    // When the class is not found, its owner name is used as a global C++ name.
    const std::string owner = record ? global_cpp_name(*record) : "::" + method.owner;
    // Typed, since a const and a non-const method of one name can both be in the class's scope.
    const std::string pointer = cpp_type_spelling(method.return_type, model, std::string()) + " (" + owner + "::*)()" +
                                (method.is_const ? " const" : "");
    // The name comes from conversion_method_name, so the pointer also reaches a method that
    // carries a return type suffix.
    return "static_cast<" + pointer + ">(&" + owner + "::" + conversion_method_name(method, model) + ")";
}

} // namespace ZOQ::Compiler
