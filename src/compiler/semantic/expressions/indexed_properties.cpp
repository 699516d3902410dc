/*
 * Turns p[i] into calls of get_p(i) and set_p(i, v) when such accessors exist, for a bare name, a
 * scoped name, a member of an object, and an object whose class has get_opIndex or set_opIndex.
 * The compile functions return nullopt when their form does not apply, so a caller can go on to
 * another meaning of the expression. A bare name with accessors on `this` and the opIndex form are
 * rewritten into a member access and finish in the member path; free functions finish in
 * free_indexed_property. The outcome is split between the IndexExpr, which gets the accessor texts
 * and index flags, and the returned ExprResult. The index must be compiled first, then noted
 * against the setter, then checked, because each step reads what the one before recorded.
 */
#include "semantic/expressions/indexed_properties.h"

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/cpp_names.h"
#include "semantic/expression_names.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/member_access_checks.h"
#include "semantic/method_pointers.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

using Candidates = std::vector<const FunctionInfo*>;

// Methods of the owner with this name, cut down to accessors with the given parameter count: 1 for
// a getter (index), 2 for a setter (index, value). Callers rely on that count when they read
// parameters[0] and parameters[1] without a check.
Candidates accessors(const CompilationModel& model, const SemanticType& owner, const std::string& scope,
                     const std::string& name, size_t parameters) {
    Candidates found = collect_method_candidates(model, owner, scope, name, true);
    keep_accessors_with_arity(found, parameters);
    return found;
}

void error_at(const AnalysisContext& context, CompilationModel& model, const ASTNode& node, std::string message) {
    if (node.line > 0)
        report_error(model, context_file(context), node.line, node.column, std::move(message));
    else
        report_at_statement(context, model, std::move(message));
}

// A read of an indexed property without a get accessor, reported at `at`, unless an output parameter
// turns out to take the property.
void report_unread(AnalysisContext& context, CompilationModel& model, const IndexExpr& index, const ASTNode& at) {
    // Taken before the error is added, so the stored number is the position where this message
    // goes in the diagnostics; stored afterwards it would point past it.
    context.unread_properties[&index] = model.diagnostics.size();
    error_at(context, model, at, "The property has no get accessor");
}

// How an accessor takes an index it writes (&out, or a reference not const), else reference_none.
int32_t written_index_reference(const FunctionInfo& accessor) {
    const SemanticType& type = accessor.parameters[0].type;
    // For example, `int &out` and `int &inout` count as written, while `const int &inout` and a
    // plain `int` give reference_none.
    const bool written = type.reference == reference_out || (type.reference == reference_inout && !type.is_const);
    return written ? type.reference : reference_none;
}

// The index must convert to the accessor's index parameter; an accessor takes one index.
void check_accessor_index(const AnalysisContext& context, const IndexExpr& index, const FunctionInfo& used,
                          CompilationModel& model) {
    // An index that cannot be written gets that one error and no second message about its type.
    if (const int32_t written = written_index_reference(used);
        written != reference_none && report_unwritable_index(context, index, written, model))
        return;
    // An index without a recorded type is passed over here without a message.
    const ExprResult* key = model.expression_results.find(index.index.get());
    // A negative cost means no conversion exists. With p[i, j] the test fails even when i
    // converts, because more_indices is not empty, so the error below is given and shows the type
    // of i alone.
    if (!key || !key->has_type ||
        (conversion_cost(*key, used.parameters[0].type, model) >= 0 && index.more_indices.empty()))
        return;
    // Only the copy used for the message changes: a plain string value is shown as const, while
    // string handles and arrays keep their own constness.
    SemanticType shown = key->type;
    if (shown.name == "string" && !shown.is_handle && !shown.is_array) shown.is_const = true;
    error_at(context, model, index,
             "No matching signatures to '" + unqualified_name(used.name) + "(" + script_type_name(shown) + ")'");
}

// Whether the set accessor writes its index, and into a variable of another type; whether it takes
// an index it only reads.
void note_written_index(IndexExpr& index, const FunctionInfo& setter, const CompilationModel& model) {
    // The converted and refused flags exclude each other: the first needs an index the setter
    // writes, the second one it only reads. With `set_p(int &out i, int v)` and a uint variable as
    // index, converted is true and refused is false. An index without a type leaves both false.
    const SemanticType& parameter = setter.parameters[0].type;
    const ExprResult* key = model.expression_results.find(index.index.get());
    index.setter_index_reference = written_index_reference(setter);
    index.setter_index_converted = index.setter_index_reference != reference_none && key && key->has_type &&
                                   !types_equal(value_type_of(key->type), value_type_of(parameter));
    index.setter_index_refused = index.setter_index_reference == reference_none && key && key->has_type &&
                                 conversion_cost(*key, parameter, model) < 0;
}

// The checks of the one accessor used, then the accessor texts.
void bind_accessors(AnalysisContext& context, IndexExpr& index, const MemberAccessExpr& access,
                    const SemanticType& object, const FunctionInfo* getter, const FunctionInfo* setter,
                    const std::string& scope, CompilationModel& model, bool assign_target) {
    // Must come before check_accessor_index, which through report_unwritable_index reads
    // setter_index_converted. It runs for reads too, whenever a setter exists.
    if (setter) note_written_index(index, *setter, model);
    if (!assign_target && !getter) report_unread(context, model, index, *access.object);
    // Only the accessor that this use calls is checked. If it is missing, `used` is null and the
    // access, constness and index checks are skipped, but the texts of the other accessor are
    // still filled in below.
    if (const FunctionInfo* used = assign_target ? setter : getter) {
        check_method_access(*used, scope, model, context_file(context), index.line, index.column);
        if (object.is_const && !used->is_const)
            error_at(context, model, index, "Non-const method call on read-only object reference");
        check_accessor_index(context, index, *used, model);
    }
    // Both accessors leave their texts on the node whatever assign_target says, so a read also
    // carries the setter's texts.
    if (getter) {
        index.getter_text = method_pointer_text(*getter, model);
        index.getter_call_text = accessor_argument_text(*getter, 0, model);
    }
    if (setter) {
        index.setter_text = method_pointer_text(*setter, model);
        index.setter_call_text = accessor_argument_text(*setter, 0, model);
        index.setter_value_text = accessor_argument_text(*setter, 1, model);
    }
}

// The last free accessor of `functions` with the parameter count.
const FunctionInfo* last_free_accessor(const std::vector<const FunctionInfo*>& functions, size_t parameters) {
    const FunctionInfo* found = nullptr;
    // The loop does not stop at the first match, so a later function replaces an earlier one with
    // the same name and count. Methods are left out by the empty owner test.
    for (const FunctionInfo* function : functions)
        if (function->is_property_accessor && function->owner.empty() && function->parameters.size() == parameters)
            found = function;
    return found;
}

// The pointers refer to elements of model.functions and hold only while that container does not
// move them.
std::vector<const FunctionInfo*> functions_with_name(const CompilationModel& model, const std::string& name) {
    std::vector<const FunctionInfo*> found;
    for (size_t position : functions_named(model, name)) found.push_back(&model.functions[position]);
    return found;
}

// get_p(i) and set_p(i, v) as free functions: the property's value, with
// the accessors' names and argument texts on the node.
std::optional<ExprResult> free_indexed_property(AnalysisContext& context, IndexExpr& index, ScopeStack& scopes,
                                                const std::string& scope, CompilationModel& model,
                                                const FunctionInfo* getter, const FunctionInfo* setter) {
    // Leaves before the index is compiled, so a name without accessors causes no results or errors
    // here.
    if (!getter && !setter) return std::nullopt;
    compile_expression(context, index.index.get(), scopes, scope, model);
    if (setter) note_written_index(index, *setter, model);
    check_accessor_index(context, index, getter ? *getter : *setter, model);
    ExprResult result;
    result.kind = symbol_property;
    // Without a getter the type comes from the setter's value parameter: `set_p(int i, float v)`
    // alone makes p[i] a float. The reference is then dropped, since the property stands for a
    // value.
    result.type = getter ? getter->return_type : setter->parameters[1].type;
    result.type.reference = reference_none;
    result.has_type = true;
    result.assignable = setter != nullptr;
    result.symbol = getter ? getter->cpp_name : std::string();
    result.setter_symbol = setter ? setter->cpp_name : std::string();
    if (setter) result.setter_reference = setter->parameters.back().type.reference;
    index.indexed_property = true;
    if (getter) {
        index.getter_function_text = function_cpp_name(*getter, model);
        index.getter_call_text = accessor_argument_text(*getter, 0, model);
    }
    if (setter) {
        index.setter_function_text = function_cpp_name(*setter, model);
        index.setter_call_text = accessor_argument_text(*setter, 0, model);
        index.setter_value_text = accessor_argument_text(*setter, 1, model);
    }
    return result;
}

bool has_this_accessor(const AnalysisContext& context, const ScopeStack& scopes, const std::string& scope,
                       const CompilationModel& model, const std::string& name) {
    const auto self = make_identifier_expr("this");
    // Resolving a made-up `this` tells whether the code is inside a class: elsewhere it has no
    // type and the answer is false.
    const ExprResult object = resolve_identifier(context, *self, scopes, scope, model);
    if (!object.has_type) return false;
    SemanticType owner = object.type;
    // Handle, const and reference are stripped so that the lookup goes by the class alone; a const
    // `this` still finds its accessors, and constness is judged later in the member path.
    owner.is_handle = false;
    owner.is_const = false;
    owner.reference = reference_none;
    return !accessors(model, owner, scope, "get_" + name, 1).empty() ||
           !accessors(model, owner, scope, "set_" + name, 2).empty();
}

// The name p of p[i] when it names nothing.
IdentifierExpr* unresolved_index_name(const AnalysisContext& context, const IndexExpr& index, const ScopeStack& scopes,
                                      const std::string& scope, const CompilationModel& model) {
    auto* name = node_cast<IdentifierExpr>(index.object.get());
    if (!name) return nullptr;
    const ExprResult resolved = resolve_identifier(context, *name, scopes, scope, model);
    // A name that has a type or any symbol kind is taken, so a local variable p hides the property
    // p and p[i] stays ordinary indexing.
    return resolved.has_type || resolved.kind != symbol_none ? nullptr : name;
}

} // namespace

// Returns true when it has reported an error, which tells the caller to stop. The message sits at
// the start of the index expression, not at the bracket, and its wording depends on whether the
// parameter is &out or &inout. setter_index_converted must already be set on the node.
bool report_unwritable_index(const AnalysisContext& context, const IndexExpr& index, int32_t reference,
                             CompilationModel& model) {
    const ExprResult* key = model.expression_results.find(index.index.get());
    // Only a variable of the index's own type takes what the accessor writes into it.
    if (!key || !key->has_type || (is_writable(*key) && !index.setter_index_converted)) return false;
    const SourcePosition at = expression_start_position(index.index.get());
    report_error(model, context_file(context), at.line, at.column,
                 reference == reference_out ? "Output argument expression is not assignable" : "Not a valid reference");
    return true;
}

// Asks without changing the node or the model whether compile_bare_indexed_property would find
// accessors. Both use the same lookups in the same order and must be kept in step.
bool is_bare_indexed_property(const AnalysisContext& context, const IndexExpr& index, const ScopeStack& scopes,
                              const std::string& scope, const CompilationModel& model) {
    const IdentifierExpr* name = unresolved_index_name(context, index, scopes, scope, model);
    if (!name) return false;
    return has_this_accessor(context, scopes, scope, model, name->name) ||
           last_free_accessor(find_functions_by_name(model, scope, "get_" + name->name), 1) ||
           last_free_accessor(find_functions_by_name(model, scope, "set_" + name->name), 2);
}

std::optional<ExprResult> compile_bare_indexed_property(AnalysisContext& context, IndexExpr& index, ScopeStack& scopes,
                                                        const std::string& scope, CompilationModel& model,
                                                        bool assign_target) {
    IdentifierExpr* name = unresolved_index_name(context, index, scopes, scope, model);
    if (!name) return std::nullopt;
    // Accessors on `this` win over free functions of the same name.
    if (has_this_accessor(context, scopes, scope, model, name->name)) {
        // p[i] inside a class with the accessors is this.p[i].
        auto self = make_identifier_expr("this");
        // The new nodes take the position of p, so errors about them point at the source text.
        self->file = name->file;
        self->line = name->line;
        self->column = name->column;
        auto access = make_member_access_expr(std::move(self), name->name);
        access->file = name->file;
        access->line = name->line;
        access->column = name->column;
        // This replaces the node that `name` points to, so `name` must not be used from here on.
        // The node is now this.p[i], and a further compilation of it no longer counts as a bare
        // name.
        index.object = std::move(access);
        auto* member = static_cast<MemberAccessExpr*>(index.object.get());
        // The member path looks up the recorded result of the object and gives nullopt without
        // one, so `this` is compiled first.
        compile_expression(context, member->object.get(), scopes, scope, model);
        return compile_member_indexed_property(context, index, scopes, scope, model, assign_target);
    }
    const FunctionInfo* getter = last_free_accessor(find_functions_by_name(model, scope, "get_" + name->name), 1);
    const FunctionInfo* setter = last_free_accessor(find_functions_by_name(model, scope, "set_" + name->name), 2);
    std::optional<ExprResult> result = free_indexed_property(context, index, scopes, scope, model, getter, setter);
    if (result && !assign_target && !getter) report_unread(context, model, index, *name);
    return result;
}

std::optional<ExprResult> compile_scoped_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target) {
    const auto* access = node_cast<const MemberAccessExpr>(index.object.get());
    if (!access || !access->is_scope_access) return std::nullopt;
    const std::string qualifier = expression_scoped_name(access->object.get());
    // NS::p[i] looks for NS::get_p and NS::set_p; with an empty qualifier the names are plain
    // get_p and set_p, without leading colons.
    const std::string prefix = qualifier.empty() ? std::string() : qualifier + "::";
    const FunctionInfo* getter = last_free_accessor(functions_with_name(model, prefix + "get_" + access->member), 1);
    const FunctionInfo* setter = last_free_accessor(functions_with_name(model, prefix + "set_" + access->member), 2);
    std::optional<ExprResult> result = free_indexed_property(context, index, scopes, scope, model, getter, setter);
    if (result && !assign_target && !getter) report_unread(context, model, index, *access);
    return result;
}

std::optional<ExprResult> compile_member_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target) {
    auto* access = node_cast<MemberAccessExpr>(index.object.get());
    if (!access || access->is_scope_access) return std::nullopt;
    const ExprResult* object = model.expression_results.find(access->object.get());
    // An array has no properties of its elements' class.
    if (!object || !object->has_type || object->type.is_array) return std::nullopt;
    // A copy, because compiling the indices below records more results in the container that
    // `object` points into.
    const SemanticType object_type = object->type;
    SemanticType owner = object_type;
    owner.is_handle = false;
    owner.is_const = false;
    owner.reference = reference_none;
    // A real member of that name wins over accessors, and its value is then indexed in the
    // ordinary way.
    if (find_type_member(model, owner, scope, access->member)) return std::nullopt;
    Candidates getters = accessors(model, owner, scope, "get_" + access->member, 1);
    Candidates setters = accessors(model, owner, scope, "set_" + access->member, 2);
    if (getters.empty() && setters.empty()) return std::nullopt;

    // From here on the expression counts as an indexed property: every later return gives a
    // result, even after an error.
    index.indexed_property = true;
    compile_expression(context, index.index.get(), scopes, scope, model);
    for (auto& more : index.more_indices) compile_expression(context, more.get(), scopes, scope, model);
    keep_candidates_by_constness(object_type, getters);
    keep_candidates_by_constness(object_type, setters);

    ExprResult result;
    result.kind = symbol_property;
    result.symbol = getters.empty() ? std::string() : getters.front()->cpp_name;
    result.setter_symbol = setters.empty() ? std::string() : setters.front()->cpp_name;
    if (!setters.empty()) result.setter_reference = setters.front()->parameters.back().type.reference;
    ExprResult member = result;
    // The access node gets its result before the type is filled in: p without its index has
    // accessor names but no type of its own.
    model.expression_results[access] = member;
    if (!getters.empty() || !setters.empty()) {
        result.type = getters.empty() ? setters.front()->parameters[1].type : getters.front()->return_type;
        result.type.reference = reference_none;
        result.has_type = true;
    }
    result.assignable = !setters.empty();
    // Several accessors left after the constness filter are an error; the index type does not
    // choose between them, so get_p(int) beside get_p(string) is ambiguous. The result keeps its
    // type, but no accessor texts are set on the node.
    if (getters.size() > 1 || setters.size() > 1) {
        error_at(context, model, *access,
                 std::string("Found multiple ") + (getters.size() > 1 ? "get" : "set") + " accessors for property '" +
                     access->member + "'");
        return result;
    }
    bind_accessors(context, index, *access, object_type, getters.empty() ? nullptr : getters.front(),
                   setters.empty() ? nullptr : setters.front(), scope, model, assign_target);
    return result;
}

std::optional<ExprResult> compile_index_accessors(AnalysisContext& context, IndexExpr& index, const ExprResult& object,
                                                  ScopeStack& scopes, const std::string& scope, CompilationModel& model,
                                                  bool assign_target) {
    if (!object.has_type || object.type.is_array) return std::nullopt;
    SemanticType owner = object.type;
    owner.is_handle = false;
    owner.is_const = false;
    owner.reference = reference_none;
    const ClassInfo* record = lookup_scoped_name(model, owner.name, scope);
    // An opIndex method takes precedence over the accessors, and API classes are left to other
    // handling.
    if (!record || record->is_api || !collect_method_candidates(model, owner, scope, "opIndex", false).empty() ||
        (accessors(model, owner, scope, "get_opIndex", 1).empty() &&
         accessors(model, owner, scope, "set_opIndex", 2).empty()))
        return std::nullopt;
    // Keeps the address of the object node, since the move below empties index.object. The node
    // itself lives on, owned by the new access, so the result recorded under this address is the
    // one the member path finds.
    Expr* object_node = index.object.get();
    model.expression_results[object_node] = object;
    auto access = make_member_access_expr(std::move(index.object), "opIndex");
    access->file = object_node->file;
    access->line = object_node->line;
    access->column = object_node->column;
    index.object = std::move(access);
    return compile_member_indexed_property(context, index, scopes, scope, model, assign_target);
}

} // namespace ZOQ::Compiler
