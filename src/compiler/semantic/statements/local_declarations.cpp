/*
 * Compiles one local variable declaration: the entry function binds the node and its surroundings
 * into a Declaration, whose run method drives the other steps. The steps share the node's type
 * texts, the expression results stored in the model and the scope stack. The initializer is
 * compiled early, since type inference, copy checks and conversion read its stored result. The
 * variable enters the innermost scope last, so its own initializer and constructor arguments
 * cannot find it there. Errors are reported without stopping the run, so one declaration can give
 * several messages and its name is still declared for the statements after it.
 */
#include "semantic/statements/local_declarations.h"

#include <optional>
#include <regex>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/declaration_branches.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/model_index.h"
#include "semantic/numeric_types.h"
#include "semantic/overload_selection.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

bool is_builtin_template_name(const CompilationModel& model, const std::string& scope, const std::string& name) {
    // These four names count in the empty scope alone; inside a namespace a name is tested solely
    // against the api classes.
    if (scope.empty() && (name == "array" || name == "grid" || name == "weakref" || name == "const_weakref"))
        return true;
    const ClassInfo* record = first_class_named(model, join_scoped_name(scope, name));
    return record && record->is_api;
}

NodePosition name_position(const VarDeclStmt& declaration) {
    if (declaration.name_position.line == 0) return {declaration.line, declaration.column};
    return {declaration.name_position.line, declaration.name_position.column};
}

bool is_data_type_name(const std::string& name) {
    // The whole name has to match: "Foo" and "Foo@" pass, while "A::B" and "array<int>" do not.
    // The pattern is static so that it is built once.
    static const std::regex pattern("[A-Za-z_][A-Za-z0-9_]*@?");
    return std::regex_match(name, pattern);
}

// Works on the caller's objects through references, so it must not outlive them; it is made as a
// temporary for a single run call.
struct Declaration {
    AnalysisContext& context;
    VarDeclStmt& node;
    ScopeStack& scopes;
    const std::string& scope;
    CompilationModel& model;

    void error_at_name(std::string message) {
        const NodePosition at = name_position(node);
        report_error(model, context_file(context), at.line, at.column, std::move(message));
    }

    // The script spelling wins when there is one. chosen_function_type rewrites it, so the text
    // can differ before and after compile_initializer.
    const std::string& effective_text() const { return node.type_script.empty() ? node.type_text : node.type_script; }

    // False when the initializer names a method without calling it (reported).
    bool compile_initializer() {
        Expr* value = node.initializer.get();
        if (!value) return true;
        const SemanticType declared = resolve_type_text(effective_text());
        // Has to be set before compile_expression, which gets the same context and may meet a
        // lambda that needs its funcdef.
        context.lambda_target = lambda_target_funcdef(value, declared, model);
        // Neither a lambda nor an initialisation list gives an auto variable its type.
        if ((node_cast<LambdaExpr>(value) && effective_text() == "auto") ||
            (node_cast<ArrayLiteralExpr>(value) && declared.name == "auto" && !declared.is_array))
            error_at_name("Unable to resolve auto type");
        const ExprResult compiled = compile_expression(context, value, scopes, scope, model);
        settle_enum_value_to_type(value, declared, model);
        check_list_target(context, node, declared, scope, model);
        // The returned copy was made before the enum name was settled, so for an ambiguous name
        // the stored result is read again.
        const ExprResult* stored = compiled.ambiguous_enum ? model.expression_results.find(value) : nullptr;
        const ExprResult result = stored ? *stored : compiled;
        // A method named without a call, also with "@", is no value: a funcdef handle sees its object.
        if (const Expr* method = without_handle_mark(value); names_method_value(method, result)) {
            if (declared.name == "auto") {
                error_at_name("Unable to resolve auto type");
                // False makes run skip the conversion check, which would judge a value that does
                // not exist.
                return false;
            }
            const SourcePosition start = expression_start_position(value);
            // The cast relies on names_method_value accepting member accesses and nothing else.
            const ExprResult* owner =
                model.expression_results.find(static_cast<const MemberAccessExpr*>(method)->object.get());
            SemanticType object = owner && owner->has_type ? owner->type : SemanticType();
            // Stripped so that the comparison and the message deal with the bare object type,
            // however the object was reached.
            object.is_handle = object.is_const = false;
            object.reference = reference_none;
            // A string target is shown as 'string'; other targets get a trailing "&".
            const bool text = type_is_named(declared, "string");
            report_error(model, context_file(context), start.line, start.column,
                         !owner || !owner->has_type || !converts_method_object(declared, object)
                             ? "Invalid operation on method"
                             : "Can't implicitly convert from '" + script_type_name(object) + "' to '" +
                                   (text ? "string" : script_type_name(declared) + "&") + "'.");
            return false;
        }
        // "@f" names the function f as well.
        auto* identifier = node_cast<IdentifierExpr>(
            is_handle_expression(value) ? static_cast<UnaryExpr*>(value)->operand.get() : value);
        // A call can carry the symbol of the function it calls, so call nodes are excluded from
        // the first test. The second catches a name that compiled to no symbol but matches a free
        // function.
        const bool function_name = (result.kind == symbol_function && !node_cast<CallExpr>(value)) ||
                                   (result.kind == symbol_none && identifier && names_free_function(identifier->name));
        // A bare function name is exempt, as check_function_value deals with it; a call to a void
        // function is caught here.
        if (result.has_type && result.type.name == "void" && !result.type.is_handle && !result.type.is_array &&
            !function_name) {
            const SourcePosition start = expression_start_position(value);
            report_error(model, context_file(context), start.line, start.column, "Data type can't be 'void'");
        }
        // An empty result means the missing funcdef was already reported, so no second message
        // follows.
        if (function_name)
            if (const std::optional<SemanticType> target = chosen_function_type(*value, result, declared))
                check_function_value(*value, identifier, result, *target);
        // auto@ takes the initializer's type, which must be one that has handles.
        if (!function_name && takes_handle_of_plain_value(declared, result))
            error_at_name("Object handle is not supported for this type");
        const SemanticType inferred = inferred_type(declared);
        // Covers plain auto that turned out to be a handle, such as auto x = Foo() for a script
        // class Foo. With auto@ the declared type is a handle already, and check_ref_variable does
        // the adopting.
        share_value_into_handle(value, inferred, model);
        // An object constructed for an auto handle is built as the handle's object.
        if (inferred.is_handle && declared.name == "auto" && !declared.is_handle) adopt_constructed_value(value);
        return true;
    }

    // An auto variable that a conditional of a function and null initialises holds a handle to a
    // function of its signature: the variable is declared a handle of the first funcdef (of the program,
    // else of the engine) that has the signature. None when no funcdef has it (reported).
    std::optional<SemanticType> chosen_function_type(const Expr& value, const ExprResult& result,
                                                     const SemanticType& declared) {
        if (declared.name != "auto" || declared.is_array || !node_cast<const ConditionalExpr>(&value)) return declared;
        const PositionList& named = functions_named(model, result.symbol);
        // An overloaded or unknown name gives no single signature to search with. The declared
        // type is then returned unchanged, and for plain auto check_function_value reports that
        // the type cannot be resolved.
        if (named.size() != 1) return declared;
        const FunctionInfo& function = model.functions[named.front()];
        const ClassInfo* found = nullptr;
        // With matching funcdefs A (api), B (script) and C (script) in that order, A is taken
        // first, B replaces it because a script funcdef outranks an api one, and C changes
        // nothing.
        for (const ClassInfo& record : model.classes)
            if (record.is_funcdef && function_matches_funcdef(function, record) &&
                (!found || (found->is_api && !record.is_api)))
                found = &record;
        if (!found) {
            error_at_name("ZOQ does not yet support an auto variable of a function handle whose signature no "
                          "funcdef declares");
            return std::nullopt;
        }
        SemanticType handle = resolve_type_text(scope_independent_name(model, found->name) + "@");
        handle.is_const = declared.is_const;
        // Both spellings are rewritten because run resolves the effective text again after this;
        // without that the rest of the declaration would still see auto.
        node.type_script = SharedName(script_type_name(handle));
        node.type_text = SharedName(scoped_cpp_type_text(handle, scope, model));
        return handle;
    }

    // A method named without a call stands for its object where a handle, array or object of
    // another type is declared; a number or enum takes no method.
    bool converts_method_object(const SemanticType& declared, const SemanticType& object) const {
        if (declared.is_handle || declared.is_array) return true;
        if (is_primitive_type_name(declared.name) || is_enum_type(declared, model)) return false;
        const ClassInfo* target = lookup_scoped_name(model, declared.name, scope);
        // A target with no record counts as convertible, so the conversion message is used. When
        // both names lead to the same record the answer is false, and the caller reports an
        // invalid operation on the method instead.
        return !target || target != lookup_scoped_name(model, object.name, scope);
    }

    bool names_free_function(const std::string& name) const {
        for (const FunctionInfo& function : model.functions)
            if (function.owner.empty() && function.name == name) return true;
        return false;
    }

    // A function name (also scoped, or a conditional of one beside null) initialising a funcdef
    // handle: one overload must match the funcdef; an engine function is passed as a forwarding lambda.
    void check_function_value(Expr& value, IdentifierExpr* identifier, const ExprResult& result,
                              const SemanticType& declared) {
        // Stays null unless the target is a plain handle, which sends values and arrays into the
        // error branch below.
        const ClassInfo* funcdef =
            declared.is_handle && !declared.is_array ? lookup_scoped_name(model, declared.name, scope) : nullptr;
        if (!funcdef || !funcdef->is_funcdef) {
            const SourcePosition start = expression_start_position(&value);
            const Expr* operand = is_handle_expression(&value) ? static_cast<UnaryExpr&>(value).operand.get() : &value;
            if (declared.name == "auto")
                error_at_name("Unable to resolve auto type");
            else if ((!identifier && !node_cast<CallExpr>(operand)) ||
                     (identifier &&
                      (result.kind != symbol_function ||
                       unqualified_name(result.symbol) == unqualified_name(std::string(identifier->name)))))
                report_error(model, context_file(context), start.line, start.column,
                             "Can't implicitly convert from '$func@const' to '" + script_type_name(declared) + "'.");
            return;
        }
        const auto named = [&](const FunctionInfo& function) {
            return function.name == result.symbol || (identifier && function.name == identifier->name);
        };
        bool candidate = false, matched = false;
        // Candidates are functions with a body and free api functions. With no candidate at all
        // nothing is reported below, as there is no signature to compare.
        for (const FunctionInfo& function : model.functions)
            if (named(function) && (function.has_body || (function.is_api && function.owner.empty()))) {
                candidate = true;
                matched = matched || function_matches_funcdef(function, *funcdef);
            }
        // The function a conditional chose is a handle of it, shown by its name where the choice starts.
        const bool chosen = node_cast<const ConditionalExpr>(&value);
        // The error points at the start of the whole conditional when one chose the function, else
        // at the node's own position.
        const SourcePosition at = chosen ? expression_start_position(&value) : SourcePosition{value.line, value.column};
        if (candidate && !matched)
            report_error(model, context_file(context), at.line, at.column,
                         "Can't implicitly convert from '" +
                             (chosen ? result.symbol + "@&" : std::string("$func@const")) + "' to '" +
                             unqualified_name(funcdef->name) + "@&'.");
        // Text that an earlier step has already given the identifier is kept.
        if (!identifier || !identifier->texts->cpp_text.empty()) return;
        bool engine = false, scripted = false;
        for (const FunctionInfo& function : model.functions)
            if (function.owner.empty() && named(function)) (function.has_body ? scripted : engine) = true;
        // The forwarding lambda is used when the name stands for engine functions alone; one
        // script function of that name is enough to keep the plain text.
        if (engine && !scripted)
            identifier->texts.write().cpp_text = forwarding_lambda_text(emit_expression_text(identifier));
    }

    // Engine types without copy constructor or opAssign: no copies, and
    // constructor arguments must fit a constructor.
    void check_uncopyable(const SemanticType& type) {
        if (type.is_handle || type.is_array) return;
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        if (!record || !record->no_value_assignment) return;
        // T x = T(1) is let through, because the object is built in place and no copy is needed.
        if (node.initializer && !is_in_place_construction(*record))
            report_at_statement(context, model,
                                "variable '" + node.name + "' of type '" + record->name +
                                    "' cannot be copy-initialized; the type has no copy constructor or opAssign");
        if (node.constructor_arguments.empty()) return;
        std::vector<const FunctionInfo*> candidates;
        for (const FunctionInfo& function : model.functions)
            if (function.is_constructor && function.owner == record->name) candidates.push_back(&function);
        std::vector<ExprResult> arguments;
        std::string listed;
        for (const auto& argument : node.constructor_arguments) {
            const ExprResult* value = model.expression_results.find(argument.get());
            // An argument without a stored result is left out here but still shows as "?" in the
            // list, which makes the counts differ below.
            if (value) arguments.push_back(*value);
            listed += (listed.empty() ? "" : ", ") + argument_text(argument.get(), value);
        }
        // Choosing an overload from a shortened argument list would compare values with the wrong
        // parameters, so the check ends here.
        if (arguments.size() != node.constructor_arguments.size()) return;
        const OverloadChoice choice = select_overload(candidates, arguments, model);
        if (choice.function && !choice.ambiguous) return;
        const std::string message = std::string(choice.ambiguous ? "Multiple" : "No") + " matching signatures to '" +
                                    record->name + "(" + listed + ")'";
        if (node.arguments_position.line)
            report_error(model, context_file(context), node.arguments_position.line, node.arguments_position.column,
                         message);
        else
            report_at_statement(context, model, message);
    }

    bool is_in_place_construction(const ClassInfo& record) const {
        const auto* call = node_cast<const CallExpr>(node.initializer.get());
        // The callee has to be a plain identifier, so a constructor call reached through any other
        // expression does not count as in-place construction.
        if (!call || !call->constructor_call || !node_cast<const IdentifierExpr>(call->callee.get())) return false;
        const ExprResult* value = model.expression_results.find(call);
        return value && !value->type.is_handle && value->type.name == record.name;
    }

    static std::string argument_text(const Expr* argument, const ExprResult* value) {
        const auto* identifier = node_cast<const IdentifierExpr>(argument);
        if (identifier && value && value->kind == symbol_function) return "::" + identifier->name;
        if (!value || !value->has_type) return "?";
        SemanticType type = value->type;
        // Literals are listed as const in the message, although their stored type need not say so;
        // the change is made on a copy.
        if (is_numeric_constant_expression(argument) || node_cast<const StringExpr>(argument)) type.is_const = true;
        return script_type_name(type);
    }

    // An array of const values (a handle to a const object is a handle, not read-only), a grid of
    // them or a weak reference to a const object, reported at the "const" as written.
    void check_read_only_subtype(SemanticType type) {
        bool read_only = read_only_template_subtype(type);
        // Peels one array level at a time: for an array of arrays of const int, the first pass
        // reaches an array and goes on, and the second reaches const int and stops with read_only
        // set. The type is passed by value because the loop consumes it.
        while (type.is_array && !read_only) {
            type = element_type(type);
            read_only = type.is_const && !type.is_handle && !type.is_array;
        }
        if (read_only) {
            // For "array<const int>" starting at column 5, "const" is found at offset 6 and the
            // error lands on column 11. If the text lacks the word, the start of the declaration
            // is used.
            const size_t offset = effective_text().find("const");
            report_error(model, context_file(context), node.line,
                         node.column + (offset == std::string::npos ? 0 : static_cast<int32_t>(offset)),
                         "Template subtype must not be read-only");
        }
    }

    // A qualified type that names nothing: a missing namespace when the type is found in another,
    // else the type, at its last name.
    void check_qualified_type(const SemanticType& type) {
        const size_t cut = type.name.rfind("::");
        // A name with no "::" or with a leading one as its last separator, such as "::Foo", is not
        // handled here.
        if (cut == std::string::npos || cut == 0 || names_data_type(model, type, scope)) return;
        // "A::B::C" splits into the space "A::B" and the last name "C".
        const std::string space = type.name.substr(0, cut), last = type.name.substr(cut + 2);
        const bool elsewhere = std::any_of(model.type_names.begin(), model.type_names.end(), [&](const auto& name) {
            // The "::" in the suffix keeps "Foo" from matching a type called "A::MyFoo".
            return name == last || name.ends_with("::" + last);
        });
        // The namespace is blamed when the type exists elsewhere and the prefix is neither a known
        // namespace nor a class; otherwise the type name itself is.
        if (elsewhere && !model.namespace_names.count(space) && !lookup_scoped_name(model, space, scope))
            return report_error(model, context_file(context), node.line, node.column,
                                "Namespace '" + space + "' doesn't exist.");
        // Searched from the end so that an equal name earlier in the path is not hit: "A::A" at
        // column 3 gives offset 3, hence column 6.
        const size_t at = effective_text().rfind(last);
        report_error(model, context_file(context), node.line,
                     node.column + (at == std::string::npos ? 0 : static_cast<int32_t>(at)),
                     "Identifier '" + last + "' is not a data type");
    }

    // Runs before the variable is put in its scope; the redeclaration test would otherwise find
    // the variable itself.
    void check_in_body(const SemanticType& type) {
        const bool plain = !type.is_handle && !type.is_array;
        if (plain && type.name == "void") error_at_name("Data type can't be 'void'");
        const NodePosition name = name_position(node);
        check_not_funcdef_value(type, scope, context_file(context), node, {name.line, name.column}, model);
        const size_t nested_auto = auto_subtype_position(effective_text());
        if (nested_auto != std::string::npos)
            report_error(model, context_file(context), node.line, node.column + static_cast<int32_t>(nested_auto),
                         "Auto is not allowed here");
        else if (type.is_array && type.name == "auto")
            error_at_name("Auto is not allowed here");
        const ExprResult* value = node.initializer ? model.expression_results.find(node.initializer.get()) : nullptr;
        // Both auto x; and auto x = null; count as untyped, since neither offers a type to take
        // over.
        const bool untyped = !node.initializer || (value && value->has_type && value->type.name == "null");
        if (!type.is_array && type.name == "auto" && untyped && node.constructor_arguments.empty())
            error_at_name("Unable to resolve auto type");
        check_read_only_subtype(type);
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        // The tests form one chain, so a type gets at most one message from it. A local, global or
        // function name used as a type is refused first, then a simple or template name that leads
        // to no type. Other names without a record, mainly qualified ones, go to
        // check_qualified_type, which points at the exact part.
        if (const std::string refused = instantiation_refusal(record, type); !refused.empty())
            error_at_name(refused);
        else if (!record && !type.is_array &&
                 (scopes_declare(scopes, type.name, scopes.size()) ||
                  !globals_named(model, join_scoped_name(scope, type.name)).empty() ||
                  !functions_named(model, join_scoped_name(scope, type.name)).empty() ||
                  ((is_data_type_name(type.name) || type.name.find('<') != std::string::npos) &&
                   !names_data_type(model, type, scope))))
            report_error(model, context_file(context), node.line, node.column,
                         "Identifier '" + type.name + "' is not a data type");
        else if (!record && !type.is_array)
            check_qualified_type(type);
        if (scopes.size() > 1 && !node.name.empty()) {
            const auto found = scopes.back().find(node.name);
            const bool here = found != scopes.back().end() &&
                              (found->second.kind == symbol_local || found->second.kind == symbol_parameter);
            const auto outer = scopes.front().find(node.name);
            // The front scope holds the parameters, so two scopes mean the outermost block of the
            // body. There int a; after a parameter a is an error; one block deeper it hides the
            // parameter, which is a warning.
            const bool parameter =
                scopes.size() == 2 && outer != scopes.front().end() && outer->second.kind == symbol_parameter;
            if (here || parameter)
                error_at_name("'" + node.name + "' is already declared");
            else if (outer_scope_declares(scopes, node.name)) {
                const NodePosition at = name_position(node);
                report_warning(model, context_file(context), at.line, at.column,
                               "Variable '" + node.name + "' hides another variable of same name in outer scope");
            }
        }
    }

    // An auto variable has its initializer's type, const for const auto and a handle for auto@; an
    // object of a reference type (a script class, an array, a dictionary) is taken as a handle too.
    SemanticType inferred_type(const SemanticType& declared) const {
        if (declared.name != "auto" || declared.is_array || !node.initializer) return declared;
        // A function name, type name, void, null or list has no type a variable could take over,
        // so the declared auto comes back and other checks report it.
        const ExprResult* value = model.expression_results.find(node.initializer.get());
        if (!value || !value->has_type || !function_operand_name(node.initializer.get(), *value).empty() ||
            value->kind == symbol_type_name || value->type.name == "void" || value->type.name == "null" ||
            value->is_list)
            return declared;
        SemanticType type = value->type;
        type.reference = reference_none;
        // Under auto, the value 5 stays a plain number, while an array or a script object becomes
        // a handle even though no "@" was written.
        type.is_handle = type.is_handle || declared.is_handle || type.is_array || is_builtin_object_name(type.name) ||
                         is_script_class(lookup_scoped_name(model, type.name, scope));
        // A handle to a const object stays one.
        type.is_const = declared.is_const || (type.is_handle && type.is_const);
        return type;
    }

    // C++ deduces the other auto types alike; a handle, a number or bool (which C++ would take from the
    // operation's C++ type) and a script object (which is held under an owner, so that handles to it
    // can share it) are spelled as the language gives them.
    bool spell_inferred_type(const SemanticType& declared, const SemanticType& inferred) {
        if (declared.name != "auto" || inferred.name == "auto") return false;
        const bool number = !inferred.is_handle && !inferred.is_array &&
                            (is_numeric_type(inferred) || inferred.name == "bool") && !is_enum_type(inferred, model);
        const bool script_object =
            !inferred.is_array && is_script_class(lookup_scoped_name(model, inferred.name, scope));
        if (!number && !script_object && !inferred.is_handle) return false;
        // The script spelling is left alone, so effective_text still reads as written whenever
        // that spelling is filled.
        node.type_text = SharedName(scoped_cpp_type_text(inferred, scope, model));
        return true;
    }

    void run() {
        if (!node.internal && is_builtin_template_name(model, scope, node.name))
            error_at_name("Illegal variable name '" + node.name + "'.");
        // Comes before the first use of effective_text, because it is handed both of the spellings
        // that method reads.
        resolve_type_symbol(node.type_text, node.type_script, scope, model);
        check_shared_type_use(context, resolve_type_text(effective_text()), scope, {node.line, node.column}, model);
        const bool initializer_value = compile_initializer();
        // Needs the compiled initializer, whose stored result decides whether a ref can hold the
        // value.
        check_ref_variable(node, model);
        // From the last argument to the first, as a call's.
        for (auto argument = node.constructor_arguments.rbegin(); argument != node.constructor_arguments.rend();
             ++argument)
            compile_expression(context, argument->get(), scopes, scope, model);
        place_named_arguments(node, scope, model, context_file(context));
        resolve_call(node, scope, model, context_file(context));
        // The code below uses scopes.back(), which needs at least one scope on the stack.
        if (scopes.empty()) scopes.emplace_back();
        // Resolved afresh, since compiling the initializer may have replaced auto with a funcdef
        // handle in the node's texts.
        const SemanticType declared = resolve_type_text(effective_text());
        const SemanticType inferred = inferred_type(declared);
        const SemanticType type = spell_inferred_type(declared, inferred) ? inferred : declared;
        // A plain type that names nothing was reported by its declaration.
        if (type.is_array || names_data_type(model, type, scope))
            resolve_data_type_identifier(context, type, model, node.line, node.column, true);
        node.is_reference_value = is_object_value_type(type, scope, model);
        LocalSymbol symbol;
        // The symbol gets the inferred type even when the spelling stays auto. After auto e = Red;
        // later uses of e see the enum, while type here is still auto.
        symbol.type = qualify_class_funcdefs(inferred, scope, model);
        symbol.declaration = &node;
        // Restricted to a plain const bool because its value cannot change after the declaration,
        // so a value known here holds for later uses. A const auto that was inferred as bool
        // qualifies too.
        if (type.is_const && type.name == "bool" && !type.is_handle && !type.is_array &&
            type.reference == reference_none && node.initializer)
            if (const ExprResult* value = model.expression_results.find(node.initializer.get())) {
                symbol.bool_value = value->bool_value;
                symbol.bool_known = value->bool_known;
            }
        compile_string_initializer(context, node, type, scope, model);
        // Placed after the constructor arguments are compiled, as it reads their stored results.
        check_uncopyable(type);
        if (initializer_value) check_initializer_conversion(context, node, type, model);
        if (context.in_function_body) {
            if (!node.internal) check_in_body(type);
            const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
            // int n; and a plain enum variable are recorded as uninitialised. Handles, arrays and
            // other objects are not, nor is a variable given constructor arguments.
            if (!node.initializer && node.constructor_arguments.empty() && !type.is_handle && !type.is_array &&
                type.reference == reference_none && (is_primitive_type_name(type.name) || (record && record->is_enum)))
                context.uninitialised_locals.insert(&node);
        }
        // Replaces an entry of the same name, so after a redeclaration error the later variable is
        // the one that following statements see.
        scopes.back()[node.name] = symbol;
    }
};

} // namespace

void compile_local_declaration(AnalysisContext& context, VarDeclStmt& declaration, ScopeStack& scopes,
                               const std::string& scope, CompilationModel& model) {
    Declaration{context, declaration, scopes, scope, model}.run();
}

} // namespace ZOQ::Compiler
