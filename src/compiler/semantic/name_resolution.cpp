/*
 * Decides what a bare name in a script means and finds the functions, methods and fields a name
 * can refer to. resolve_identifier tries the kinds of symbol in a fixed order and returns the
 * first that fits, described as an ExprResult with type, kind and C++ or script symbol. Most steps
 * search outwards from the current scope, so the nearest declaration of a kind wins. Member
 * searches go through the class hierarchy with a visited set made for each search.
 */
#include "semantic/name_resolution.h"

#include <algorithm>
#include <unordered_set>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/cpp_names.h"
#include "semantic/member_lookup.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Calls `visit` with the namespace and each enclosing one, ending with the
// global namespace, until it gives true.
template <class Visit>
bool walk_namespaces(std::string scope, Visit visit) {
    // For "a::b" the visits are "a::b", "a" and then the empty global scope, which is visited even
    // when the walk starts there.
    while (true) {
        if (visit(scope)) return true;
        if (scope.empty()) return false;
        scope = name_scope(scope);
    }
}

// Builds on a new ExprResult, so no flag of an earlier attempt survives when a caller assigns it
// over its result.
ExprResult typed_result(const SemanticType& type, int32_t kind, std::string symbol) {
    ExprResult result;
    result.type = type;
    result.kind = kind;
    result.symbol = std::move(symbol);
    result.has_type = true;
    return result;
}

bool resolve_local(const IdentifierExpr& identifier, const ScopeStack& scopes, const std::string& scope,
                   const CompilationModel& model, ExprResult& result) {
    // The innermost scope is last in the stack, so walking backwards lets an inner variable hide
    // an outer one.
    for (auto level = scopes.rbegin(); level != scopes.rend(); ++level) {
        const auto found = level->find(identifier.name);
        if (found == level->end()) continue;
        const LocalSymbol& local = found->second;
        result = typed_result(local.type, local.kind, identifier.name);
        // A field is known here by its bare name. Its qualified name, which may be that of a base
        // class, is found through the type of "this".
        if (local.kind == symbol_member_field) {
            for (auto inner = scopes.rbegin(); inner != scopes.rend(); ++inner) {
                const auto self = inner->find("this");
                if (self == inner->end()) continue;
                if (const FieldInfo* field = find_type_member(model, self->second.type, scope, identifier.name))
                    result.symbol = field->qualified_name;
                // Only the innermost "this" counts; if its type has no such field, the symbol
                // stays the bare name.
                break;
            }
        }
        // A variable still typed "auto" has no known type yet, unless it is an array.
        result.has_type = local.type.name != "auto" || local.type.is_array;
        result.assignable = true;
        result.bool_value = local.bool_value;
        result.bool_known = local.bool_known;
        result.declaration = local.declaration;
        return true;
    }
    return false;
}

bool resolve_global(const std::string& name, const std::string& scope, const CompilationModel& model,
                    ExprResult& result) {
    return walk_namespaces(scope, [&](const std::string& space) {
        const std::string qualified = join_scoped_name(space, name);
        const PositionList& found = globals_named(model, qualified);
        if (found.empty()) return false;
        // Of several records with one qualified name, the first is used.
        const GlobalInfo& global = model.globals[found.front()];
        result = typed_result(global.type, symbol_global, qualified);
        result.assignable = true;
        // Engine globals are reported without a declaration.
        result.declaration = global.is_api ? nullptr : global.declaration_node;
        return true;
    });
}

// Takes only accessors without an owner and with exactly the given parameter count: 0 for a
// getter, 1 for a setter. If several fit, the one declared last wins.
const FunctionInfo* last_accessor(const CompilationModel& model, const std::string& name, size_t parameters) {
    const FunctionInfo* last = nullptr;
    for (size_t position : functions_named(model, name)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_property_accessor && function.owner.empty() && function.parameters.size() == parameters)
            last = &function;
    }
    return last;
}

// In its own accessors a property's name alone names what it would without them (a field, say).
bool is_own_accessor(const AnalysisContext& context, const FunctionInfo* getter, const FunctionInfo* setter) {
    // Compares declaration nodes, so it holds only for the very function being analysed; outside a
    // function it is false.
    const auto current = [&](const FunctionInfo* accessor) {
        return accessor && context.current_function && accessor->declaration_node == context.current_function;
    };
    return current(getter) || current(setter);
}

bool resolve_property(const AnalysisContext& context, const std::string& name, const std::string& scope,
                      const CompilationModel& model, ExprResult& result) {
    return walk_namespaces(scope, [&](const std::string& space) {
        const FunctionInfo* getter = last_accessor(model, join_scoped_name(space, "get_" + name), 0);
        const FunctionInfo* setter = last_accessor(model, join_scoped_name(space, "set_" + name), 1);
        // Giving false continues the walk, so an accessor can still use a property of the same
        // name in an enclosing namespace.
        if (is_own_accessor(context, getter, setter)) return false;
        if (getter) {
            // With a getter the type is what it returns, even if the setter takes another type.
            result = typed_result(getter->return_type, symbol_property, function_cpp_name(*getter, model));
            result.assignable = setter != nullptr;
        } else if (setter) {
            // A property that can only be set has no symbol to read, and its type is that of the
            // setter's single parameter.
            result = typed_result(setter->parameters[0].type, symbol_property, std::string());
            result.assignable = true;
        } else {
            return false;
        }
        if (setter) result.setter_symbol = function_cpp_name(*setter, model);
        if (setter) result.setter_reference = setter->parameters.back().type.reference;
        return true;
    });
}

// The enum value a bare name denotes from the scope outwards, or the type of its name that a namespace on the
// way declares first.
bool resolve_enum_value_or_type(const std::string& name, const std::string& scope, const CompilationModel& model,
                                ExprResult& result) {
    return walk_namespaces(scope, [&](const std::string& space) {
        const std::string qualified = join_scoped_name(space, name);
        // The type is tested before the enum values of the same namespace, so it wins over a value
        // with the same qualified name.
        if (model.type_names.count(qualified)) {
            result = typed_result(resolve_type_text(name), symbol_type_name, qualified);
            return true;
        }
        const EnumValueInfo* first = nullptr;
        int count = 0;
        bool script_enum = false;
        // Script enums are searched before engine enums, so the value kept in first is a script's
        // whenever one matches. The search goes on after a match because the count decides on
        // ambiguity.
        for (bool engine : {false, true}) {
            for (size_t position : classes_in_namespace(model, space)) {
                const ClassInfo& record = model.classes[position];
                if (!record.is_enum || record.is_api != engine) continue;
                for (const EnumValueInfo& value : record.enum_values) {
                    // The namespace of the enum, not the enum's own name, qualifies its values
                    // here.
                    if (value.qualified_name != qualified) continue;
                    if (!first) first = &value;
                    ++count;
                    script_enum = script_enum || !engine;
                }
            }
        }
        if (!first) return false;
        result = typed_result(first->type, symbol_enum_value, qualified);
        // One script value and one engine value of the same name are ambiguous, as are two script
        // values. Two engine values are not: the first is taken.
        result.ambiguous_enum = count >= 2 && script_enum;
        return true;
    });
}

// The accessor of a method's class (or its bases) with the given name and parameter count; of two
// that differ in constness, the one of the method's.
const FunctionInfo* member_accessor(const CompilationModel& model, const std::string& scope, const std::string& name,
                                    size_t parameters, bool const_method) {
    // The first accessor that fits is kept until one with the method's constness turns up. In a
    // const method, a non-const getter followed by a const one gives the const one; with only the
    // non-const one, that is returned and the caller marks it read-only.
    const FunctionInfo* found = nullptr;
    for (const FunctionInfo* function : find_functions_by_name(model, scope, name))
        if (function->is_property_accessor && !function->owner.empty() && function->parameters.size() == parameters &&
            (!found || (found->is_const != const_method && function->is_const == const_method)))
            found = function;
    return found;
}

// A virtual property of the method's own class read or assigned without `this`.
bool resolve_member_property(const AnalysisContext& context, const std::string& name, const std::string& scope,
                             const CompilationModel& model, ExprResult& result) {
    // A default argument sees no members of the method's class.
    if (model.current_default_argument) return false;
    // const_method_class is non-empty only while a const method is analysed, as this test takes
    // it.
    const bool const_method = !context.const_method_class.empty();
    const FunctionInfo* getter = member_accessor(model, scope, "get_" + name, 0, const_method);
    const FunctionInfo* setter = member_accessor(model, scope, "set_" + name, 1, const_method);
    // The result is still untouched at this point, which resolve_identifier needs: it falls back
    // to the field found before.
    if ((!getter && !setter) || is_own_accessor(context, getter, setter)) return false;
    // Reads the setter's parameter for a property without a getter, so this must come before the
    // setter may be set to null below.
    result = typed_result(getter ? getter->return_type : setter->parameters[0].type, symbol_property,
                          getter ? "this->" + to_cpp_identifier("get_" + name) : std::string());
    // In a const method the object is read-only, as a const object's.
    result.read_only_getter = const_method && getter && !getter->is_const;
    result.read_only_setter = const_method && setter && !setter->is_const;
    // Dropped only after its flag was stored. The property is then not assignable and gets no
    // setter symbol, but the flag still tells why.
    if (result.read_only_setter) setter = nullptr;
    result.assignable = setter != nullptr;
    if (setter) result.setter_symbol = "this->" + to_cpp_identifier("set_" + name);
    if (setter) result.setter_reference = setter->parameters.back().type.reference;
    return true;
}

} // namespace

ExprResult resolve_identifier(const AnalysisContext& context, const IdentifierExpr& identifier,
                              const ScopeStack& scopes, const std::string& scope, const CompilationModel& model) {
    // Starts again with no locals and the global scope for a name written with a leading "::". The
    // condition is false in that second call, since both are empty, so it recurses only once.
    if (identifier.is_global_scope && (!scopes.empty() || !scope.empty()))
        return resolve_identifier(context, identifier, {}, std::string(), model);
    const std::string& name = identifier.name;
    ExprResult result;
    // A field gives way to the property accessors of its name.
    const bool local = resolve_local(identifier, scopes, scope, model, result);
    // The order of these tests is the order of precedence. A local variable ends the search at
    // once; a field first lets the accessors of its name try, and stands if they decline. Globals
    // and then namespace properties follow.
    if ((local && result.kind != symbol_member_field) || resolve_member_property(context, name, scope, model, result) ||
        local || resolve_global(name, scope, model, result) || resolve_property(context, name, scope, model, result))
        return result;
    // From here on the name is no variable or property. Two or more overloads yield no function
    // result, as the name alone doesn't select one; such a name can still turn out to be a type.
    const std::vector<const FunctionInfo*> functions = find_functions_by_name(model, scope, name);
    if (functions.size() == 1 && functions[0]->is_api && functions[0]->parameters.empty())
        // An engine value that is both a function and a getter ("DATE_YEAR") is read through its getter.
        for (const FunctionInfo* getter : find_functions_by_name(model, scope, "get_" + name))
            if (getter->is_api && getter->parameters.empty())
                return typed_result(getter->return_type, symbol_property, function_cpp_name(*getter, model));
    // The class's name in its own methods names the class, not its constructor.
    if (functions.size() == 1 && !functions[0]->is_constructor)
        return typed_result(functions[0]->return_type, symbol_function, functions[0]->name);
    if (functions.empty()) {
        // Searched only when no function has the plain name, so such a function takes precedence
        // over a getter reached this way.
        const std::vector<const FunctionInfo*> getters = find_functions_by_name(model, scope, "get_" + name);
        // A default argument sees no members of the method's class.
        const bool member_in_default = model.current_default_argument && !getters.empty() && !getters[0]->owner.empty();
        // A script's get_ function without `property` is no accessor: its name alone names nothing.
        if (getters.size() == 1 && getters[0]->parameters.empty() && !member_in_default &&
            (getters[0]->is_api || getters[0]->is_property_accessor) && !is_own_accessor(context, getters[0], nullptr))
            return typed_result(getters[0]->return_type, symbol_function, getters[0]->name);
        // When the options require enum values to be written with their enum, a bare name is not
        // looked up among them.
        if (!compiler_options().require_enum_scope && resolve_enum_value_or_type(name, scope, model, result))
            return result;
    }
    const std::string qualified = join_scoped_name(scope, name);
    if (model.type_names.count(qualified) || model.type_names.count(name))
        return typed_result(resolve_type_text(name), symbol_type_name, qualified);
    // A result with default contents tells the caller that the name was not resolved to one thing.
    return ExprResult{};
}

// Scope may name a class as well as a namespace, since a method's scope ends in its class. The
// walk from "ns::C" tries the methods of C and its bases, then functions named "ns::C::f", then
// "ns::f" and at last "f".
std::vector<const FunctionInfo*> find_functions_by_name(const CompilationModel& model, const std::string& scope,
                                                        const std::string& name) {
    std::vector<const FunctionInfo*> found;
    walk_namespaces(scope, [&](const std::string& space) {
        // The global scope can't be a class, so no lookup is made for it.
        const ClassInfo* record = space.empty() ? nullptr : lookup_scoped_name(model, space, std::string());
        if (record && record->is_class) {
            SemanticType type;
            type.name = record->name;
            // Constness is compared here, so a const and a non-const method with the same
            // parameters are both returned.
            for (const FunctionInfo* method : collect_method_candidates(model, type, space, name, true))
                if (!method->is_constructor && !method->is_destructor) found.push_back(method);
            if (!found.empty()) return true;
        }
        // A constructor is reached through its type, never by a scoped name ("T::T").
        for (size_t position : functions_named(model, join_scoped_name(space, name)))
            if (!model.functions[position].is_constructor) found.push_back(&model.functions[position]);
        // The first scope with a match ends the walk, so an inner function hides outer ones of
        // that name even when their parameters differ.
        return !found.empty();
    });
    // A script function hides the engine function of the same signature.
    std::erase_if(found, [&](const FunctionInfo* function) {
        return function->is_api && std::any_of(found.begin(), found.end(), [&](const FunctionInfo* script) {
                   return is_same_free_function(*function, *script);
               });
    });
    return found;
}

// Scope is where the type's name is looked up, not where the method is declared. Methods of the
// class come before those of its bases.
std::vector<const FunctionInfo*> collect_method_candidates(const CompilationModel& model, const SemanticType& type,
                                                           const std::string& scope, const std::string& method,
                                                           bool compare_const) {
    std::vector<const FunctionInfo*> out;
    std::unordered_set<std::string> visited;
    collect_function_candidates(model, lookup_scoped_name(model, type.name, scope), method, out, visited,
                                compare_const);
    return out;
}

const FieldInfo* find_type_member(const CompilationModel& model, const SemanticType& type, const std::string& scope,
                                  const std::string& member) {
    // An array has no fields, whatever its elements have.
    if (type.is_array) return nullptr;
    // Shared by the whole search, so a base reached by two paths is looked through once.
    std::unordered_set<std::string> visited;
    return find_member_in_class_hierarchy(model, lookup_scoped_name(model, type.name, scope), member, visited);
}

// Tells whether the class or a base has a method of that name, whatever its parameters, constness
// or access. The class name is looked up from the global scope, so it should be qualified; an
// unknown class gives false.
bool class_has_method(const CompilationModel& model, const std::string& class_name, const std::string& method) {
    const ClassInfo* start = lookup_scoped_name(model, class_name, std::string());
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending;
    if (start) pending.push_back(start);
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        // Keeps a cycle of bases from looping for ever.
        if (!visited.insert(record).second) continue;
        for (size_t position : functions_owned_by(model, record->name))
            if (unqualified_name(model.functions[position].name) == method) return true;
        // A base that can't be found is passed over, and its methods count as absent.
        for (const std::string& base : record->bases)
            if (const ClassInfo* found = lookup_scoped_name(model, base, name_scope(record->name)))
                pending.push_back(found);
    }
    return false;
}

// Searches only functions whose owner is exactly the type's name; bases are not followed. Of
// several overloads the first in record order is returned, so the result shows that the method
// exists but doesn't select an overload.
const FunctionInfo* find_api_method(const CompilationModel& model, const SemanticType& type,
                                    const std::string& method) {
    if (type.is_array) return nullptr;
    for (size_t position : functions_owned_by(model, type.name)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_api && unqualified_name(function.name) == method) return &function;
    }
    return nullptr;
}

} // namespace ZOQ::Compiler
