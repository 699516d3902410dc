// Prints a C++ unit made of emitted script classes, type declarations and
// accessor forms, one of each shape, for the golden comparison and the
// compile-and-run check against the SDK (tests/backend/class_samples_main.cpp
// defines the methods the classes declare).
#include <deque>
#include <iostream>
#include <optional>

#include "backend/class_emitter.h"
#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/ir_builders.h"
#include "backend/statement_emitter.h"
#include "backend/type_emitter.h"
#include "frontend/ast_stmt.h"
#include "frontend/token.h"

using namespace ZOQ::Compiler;

namespace {

// Shared by the field records and the printed statements, which keep only a pointer to it, so it
// has to outlive them all.
const EmptyStmt source_statement;

// Records the classes point into; stable addresses.
std::deque<IrFunction> methods;
// Appending to a deque leaves references to its elements valid, whereas a growing vector would
// move them and leave the class members pointing at freed storage. Nothing is removed from these
// three, so the pointers hold until the program ends.
std::deque<IrStatement> fields;
std::deque<TypeDeclaration> nested_types;

// The type comes first so that a braced pair such as {"int32", "start"} reads like a C++
// parameter.
struct Parameter {
    std::string type;
    std::string name;
};

// Each flag is a bit of its own, so they combine with "|": a const, virtual and abstract method
// passes 1 + 2 + 4 = 7. The enum is unscoped because the combined value must convert to unsigned
// without a cast.
enum MethodFlag : unsigned { is_const = 1, is_virtual = 2, is_abstract = 4, copies_const = 8, assigns_const = 16 };

// The record is stored in the deque and the returned member only points to it, so copies of the
// member share one record. That is also how the constructor and destructor helpers can still set
// their flag after this call.
ClassMember method(std::string name, std::string return_type, std::vector<Parameter> parameters = {},
                   unsigned flags = 0, std::string cpp_method_name = "") {
    IrFunction& record = methods.emplace_back();
    record.name = std::move(name);
    record.return_type = std::move(return_type);
    record.cpp_method_name = std::move(cpp_method_name);
    record.is_method = true;
    record.is_const = flags & is_const;
    record.is_virtual = flags & is_virtual;
    record.is_abstract = flags & is_abstract;
    record.copies_from_const = flags & copies_const;
    record.assigns_from_const = flags & assigns_const;
    for (Parameter& parameter : parameters) {
        LoweredParameter& lowered = record.parameters.emplace_back();
        lowered.name = std::move(parameter.name);
        lowered.cpp_type = std::move(parameter.type);
    }
    ClassMember member;
    member.method = &record;
    return member;
}

// Built as a method named after its class with "void" for the return type; the flag set afterwards
// is what marks it as a constructor.
ClassMember constructor(const std::string& owner, std::vector<Parameter> parameters = {}) {
    ClassMember member = method(owner, "void", std::move(parameters));
    member.method->is_constructor = true;
    return member;
}

ClassMember destructor(const std::string& owner) {
    ClassMember member = method("~" + owner, "void");
    member.method->is_destructor = true;
    return member;
}

using ir_build::expression;
using ir_build::name;
using ir_build::number;

// An identifier written as the given C++ text.
IrExpression spelled(std::string text) {
    IrExpression result = name("zoq_sample");
    result.identifier.edit().spelling = std::move(text);
    return result;
}

// Returns a reference into the deque so that callers can take its address for a member's field
// list. An initializer left at its default has no expression kind, and the record then holds no
// expressions.
IrStatement& field(std::string script_name, std::string type, bool owned = false, IrExpression initializer = {}) {
    IrStatement& record = fields.emplace_back();
    record.kind = ir_variable;
    record.source = &source_statement;
    record.text = std::move(script_name);
    record.type_text = std::move(type);
    record.owned = record.variable_owned = owned;
    // The kind is read before the initializer is moved into the list, as a moved-from expression
    // should not be examined.
    record.has_initializer = initializer.kind != ir_no_expression;
    if (record.has_initializer) record.expressions.push_back(std::move(initializer));
    return record;
}

// One member can carry several fields declared together. The group flag is passed separately
// rather than derived from the count, so an empty group, as in Named, can be built too.
ClassMember fields_member(std::vector<IrStatement*> declared, bool group = false) {
    ClassMember member;
    member.fields = std::move(declared);
    member.group = group;
    return member;
}

// The script name and the C++ name are the same in these samples. The name is copied into the
// first before being moved into the second, and swapping the two lines would leave one of them
// without its text.
ClassDeclaration script_class(std::string name, std::vector<ClassMember> members, std::vector<std::string> bases = {}) {
    ClassDeclaration record;
    record.name = name;
    record.cpp_name = std::move(name);
    record.bases = std::move(bases);
    record.members = std::move(members);
    return record;
}

// The base is recorded twice, in the list of bases and as the base class name. The list takes a
// copy, so the parameter still has its text when it is moved into base_name.
ClassDeclaration derived(std::string name, std::string base, std::vector<ClassMember> members) {
    ClassDeclaration record = script_class(std::move(name), std::move(members), {base});
    record.has_base_class = true;
    record.base_name = std::move(base);
    return record;
}

ClassDeclaration interface(std::string name, std::vector<ClassMember> members) {
    ClassDeclaration record = script_class(std::move(name), std::move(members));
    record.is_interface = record.declarations_only = true;
    return record;
}

// The shapes of the golden text: nothing, an interface, two bases, a class
// the compiler wrote.
std::vector<ClassDeclaration> shape_classes() {
    // The access label is a member of its own, placed between two methods of Pair, so its position
    // in the member list decides which members come after it.
    ClassMember label;
    label.access_label = true;
    label.label = "private";
    ClassMember empty;
    empty.empty = true;
    ClassDeclaration internal = script_class("ZoqWritten", {method("run", "void")});
    internal.is_internal = true;
    internal.garbage_collected = false;
    // Kept in the deque because the nested member holds a pointer to it, and a local record would
    // be gone once this function returns.
    TypeDeclaration& kind = nested_types.emplace_back();
    kind.kind = type_typedef;
    kind.name = "count_type";
    kind.type_text = "int32";
    ClassMember nested;
    nested.type_declaration = &kind;
    return {
        script_class("Empty", {}),
        interface("Shape", {method("area", "double", {}, is_const | is_virtual | is_abstract)}),
        interface("Named",
                  {method("label", "string", {}, is_const | is_virtual | is_abstract), fields_member({}, true)}),
        script_class("Pair",
                     {method("area", "double", {}, is_const | is_virtual), label,
                      method("label", "string", {}, is_const | is_virtual), empty, nested},
                     {"Shape", "Named"}),
        internal,
    };
}

// Two-phase construction: default-phase fields, the base, explicit fields;
// destructor chains; operator, conversion and accessor members.
std::vector<ClassDeclaration> run_classes() {
    // The numbers 1 to 4 tell the traced fields apart: 1 and 2 belong to Base, 3 and 4 to Built.
    // In each class the lower number is on an object without an initializer and the higher one on
    // an explicit initializer. Built lists d1 before d0, so initialization in plain declaration
    // order would give a different trace from one that takes fields without initializers first.
    ClassDeclaration base = script_class("Base", {fields_member({&field("b0", "Trace<1>", true)}),
                                                  fields_member({&field("b1", "int32", false, spelled("trace(2)"))})});
    ClassDeclaration built = derived(
        "Built", "Base",
        {fields_member({&field("d1", "int32", false, spelled("trace(4)")), &field("d0", "Trace<3>", true)}, true),
         fields_member({&field("items", "zoq_array<int32>", true)})});
    built.implicit_copy_construct = true;
    // Root and Leaf declare destructors and Middle between them does not, so the chain has to pass
    // through a class that adds nothing of its own.
    ClassDeclaration root = script_class("Root", {destructor("Root")});
    ClassDeclaration middle = derived("Middle", "Root", {});
    ClassDeclaration leaf = derived("Leaf", "Middle", {destructor("Leaf")});
    // Mixes the shapes of operator methods: const and non-const, parameters by value and by
    // reference, a right-hand form, a unary one and results that are either a value or the object
    // itself.
    ClassDeclaration counted = script_class(
        "Counted",
        {constructor("Counted", {{"int32", "start"}}), fields_member({&field("value", "int32")}),
         method("opEquals", "bool", {{"int64", "other"}}),
         method("opCmp", "int32", {{"const Counted&", "other"}}, is_const),
         method("opIndex", "int32", {{"int32", "position"}}),
         method("opAddAssign", "Counted&", {{"const Counted&", "other"}}),
         method("opSub_r", "int32", {{"int32", "other"}}, is_const), method("opNeg", "int32", {}, is_const),
         method("opPreInc", "Counted&"), method("opAssign", "Counted&", {{"const Counted&", "other"}}, assigns_const),
         method("opShl", "int32", {{"int32", "count"}})});
    // C++ cannot overload on the return type alone, so the second opImplConv needs a C++ name of
    // its own. The two scale methods differ in their parameter: for an int argument the
    // conversions to int64 and to double rank equally, so a call with a plain literal would be
    // ambiguous between them.
    ClassDeclaration amount = script_class(
        "Amount", {fields_member({&field("cents", "int64")}), method("opImplConv", "int32", {}, is_const),
                   method("opImplConv", "double", {}, is_const, "opImplConv__zoq_double"),
                   method("opConv", "string", {}, is_const), method("scale", "double", {{"int64", "factor"}}),
                   method("scale", "double", {{"double", "factor"}})});
    // The accessor samples refer to these names. There is no field called value or slot, only get
    // and set methods, while plain has no accessors and twice is an ordinary method, so each kind
    // of member access has a target. Renaming one here means renaming it there.
    ClassDeclaration holder = script_class(
        "Holder", {fields_member({&field("plain", "int32"), &field("calls", "int32"), &field("stored", "int32")}),
                   fields_member({&field("text", "string"), &field("list", "zoq_array<int32>", true)}),
                   method("get_value", "int32"), method("set_value", "void", {{"int32", "value"}}),
                   method("twice", "int32", {{"int32", "value"}}), method("get_slot", "int32", {{"int32", "index"}}),
                   method("set_slot", "void", {{"int32", "index"}, {"int32", "value"}})});
    // Classes are printed in list order without being sorted, so a base has to stand before the
    // classes derived from it: Base before Built, and Root before Middle before Leaf.
    return {base, built, root, middle, leaf, counted, amount, holder};
}

// Whether a constant was given is kept apart from its value, since a missing constant is stored as
// 0 and would otherwise look like an explicit 0.
EnumValue enumerator(std::string name, std::optional<int64_t> constant = std::nullopt) {
    EnumValue value;
    value.name = std::move(name);
    value.has_constant = constant.has_value();
    value.constant = constant.value_or(0);
    return value;
}

std::vector<TypeDeclaration> type_declarations() {
    TypeDeclaration color;
    color.name = "Color";
    // By the C++ rule for enumerators without a value, Red counts from 0 and Blue follows Green's
    // 5 as 6. Low is the smallest int32, the edge of the range, and High takes its value from an
    // expression instead of a constant.
    const EnumValue red = enumerator("Red");
    const EnumValue green = enumerator("Green", 5);
    const EnumValue blue = enumerator("Blue");
    const EnumValue low = enumerator("Low", -2147483648LL);
    EnumValue high = enumerator("High");
    high.has_expression = true;
    high.expression = spelled("7 + 1");
    color.values = {red, green, blue, low, high};
    // Leaving the name empty makes this an enum without a name, while the next one has a name but
    // no values.
    TypeDeclaration unnamed;
    unnamed.values = {enumerator("FIRST_FLAG", 1)};
    TypeDeclaration nothing;
    nothing.name = "Nothing";
    TypeDeclaration alias;
    alias.kind = type_typedef;
    alias.name = "real";
    alias.type_text = "double";
    // For a function type, type_text holds the return type and the parameters are listed
    // separately. Action covers the other end, with no result and an empty parameter list.
    TypeDeclaration callback;
    callback.kind = type_funcdef;
    callback.name = "Callback";
    callback.type_text = "int32";
    callback.parameter_types = {"int32", "const string&"};
    TypeDeclaration action;
    action.kind = type_funcdef;
    action.name = "Action";
    action.type_text = "void";
    return {color, unnamed, nothing, alias, callback, action};
}

// Says nothing about what the member is, a field, a property or a method. The known and
// known_method helpers add that, so the same access can be sampled with and without the analysis
// result.
IrExpression member(std::string object, std::string text, bool prefixed = false) {
    IrExpression result = expression(ir_member_access, std::move(text), {name(std::move(object))});
    result.member.edit().field_prefix = prefixed;
    return result;
}

// A member as the analysis found it: a property (through its accessors) or a field.
IrExpression known(IrExpression target, bool property) {
    (property ? target.member.edit().member_flag : target.member.edit().field) = true;
    return target;
}

IrExpression known_method(IrExpression target) {
    target.member.edit().method = true;
    return target;
}

// The operator travels as an int32 and is turned back into a token here, so callers have to pass
// the numeric value of a TokenKind.
IrExpression binary(int32_t op, IrExpression left, IrExpression right) {
    IrExpression result = expression(ir_binary, "", {std::move(left), std::move(right)});
    result.binary.edit().operator_token = TokenKind(op);
    return result;
}

// The property flag separates an index that is an accessor's argument, as in h.slot with get_slot
// and set_slot, from one that selects an element of a real object, as in h.list.
IrExpression index(IrExpression object, IrExpression position, bool property = false) {
    IrExpression result = expression(ir_index, "", {std::move(object), std::move(position)});
    result.index.edit().indexed_property = property;
    return result;
}

// Marks the member itself as a string, so an index applied to it is on a known string rather than
// on an object of unknown type.
IrExpression string_member(std::string object, std::string text) {
    IrExpression result = member(std::move(object), std::move(text));
    result.type.name = "string";
    result.analysis_flag = true;
    return result;
}

// A plain assignment needs only the setter. A compound one also reads the old value, so
// multiply_level and shift_level wrap the target in both this and with_getter.
IrExpression with_setter(IrExpression target, std::string setter) {
    target.setter_call = std::move(setter);
    return target;
}

IrExpression with_getter(IrExpression target, std::string getter) {
    target.accessor_call = std::move(getter);
    return target;
}

// The name is a plain pointer and is not owned, so whatever text it points to must live until the
// sample is printed. In the signature, "%" marks the place of the function name.
struct Sample {
    const char* name;
    const char* signature; // return type and parameters around the name
    IrExpression body;
};

std::vector<Sample> accessor_samples() {
    const int32_t assign = int32_t(TokenKind::assign);
    // The setter is attached to the index expression as a whole, not to the object being indexed,
    // which sets it apart from the slot samples, where the accessors are found through the member.
    IrExpression element_setter = index(name("levels"), number("1"));
    element_setter.setter_call = "set_level_at";
    element_setter.index.edit().index_text2 = "int32";
    element_setter.index.edit().index_type = "uint";
    IrExpression string_element = index(name("word"), number("0"));
    // The first operand is the indexed object, so this types word as a string and leaves the type
    // of the element itself unset.
    string_element.operands[0].type.name = "string";
    // The return type in each signature also picks the statement form: a "void" sample prints its
    // expression as a statement, and the others return it. The "known" samples repeat earlier
    // forms with the analysis flags set, so the two spellings can be compared, as in
    // assign_setter, which returns int32, and assign_known_setter, which is void.
    return {
        {"read_getter", "int32 %(Holder& h)", member("h", "value")},
        {"read_field", "int32 %(Holder& h)", member("h", "plain")},
        {"read_method", "auto %(Holder& h)", member("h", "twice")},
        {"assign_setter", "int32 %(Holder& h)", binary(assign, member("h", "value"), number("5"))},
        {"assign_field", "int32 %(Holder& h)", binary(assign, member("h", "plain"), number("6"))},
        {"add_setter", "int32 %(Holder& h)",
         binary(int32_t(TokenKind::plus_assign), member("h", "value"), number("3"))},
        {"add_field", "int32 %(Holder& h)", binary(int32_t(TokenKind::plus_assign), member("h", "plain"), number("2"))},
        {"divide_field", "int32 %(Holder& h)",
         binary(int32_t(TokenKind::slash_assign), member("h", "plain"), number("4"))},
        {"power_setter", "int32 %(Holder& h)",
         binary(int32_t(TokenKind::star_star_assign), member("h", "value"), number("2"))},
        {"increment_setter", "int32 %(Holder& h)", expression(ir_postfix, "++", {member("h", "value")})},
        {"increment_field", "int32 %(Holder& h)", expression(ir_unary, "++", {member("h", "plain")})},
        {"read_slot", "int32 %(Holder& h)", index(member("h", "slot"), number("2"), true)},
        {"assign_slot", "void %(Holder& h)",
         binary(assign, index(member("h", "slot"), number("2"), true), number("7"))},
        {"read_list", "int32 %(Holder& h)", index(member("h", "list"), number("1"))},
        {"assign_list", "int32 %(Holder& h)", binary(assign, index(member("h", "list"), number("0")), number("9"))},
        {"read_letter", "string %(Holder& h)", index(string_member("h", "text"), number("1"))},
        {"assign_letter", "void %(Holder& h)",
         binary(assign, index(string_member("h", "text"), number("0")), expression(ir_string, "J"))},
        {"read_known_getter", "int32 %(Holder& h)", known(member("h", "value"), true)},
        {"read_known_field", "int32 %(Holder& h)", known(member("h", "plain"), false)},
        {"read_known_method", "auto %(Holder& h)", known_method(member("h", "twice"))},
        {"assign_known_setter", "void %(Holder& h)", binary(assign, known(member("h", "value"), true), number("5"))},
        {"assign_known_field", "int32 %(Holder& h)", binary(assign, known(member("h", "plain"), false), number("6"))},
        {"add_known_setter", "void %(Holder& h)",
         binary(int32_t(TokenKind::plus_assign), known(member("h", "value"), true), number("3"))},
        {"divide_known_field", "int32 %(Holder& h)",
         binary(int32_t(TokenKind::slash_assign), known(member("h", "plain"), false), number("4"))},
        {"increment_known_field", "int32 %(Holder& h)",
         expression(ir_postfix, "++", {known(member("h", "plain"), false)})},
        {"read_known_list", "int32 %(Holder& h)", index(known(member("h", "list"), false), number("1"))},
        {"assign_known_list", "int32 %(Holder& h)",
         binary(assign, index(known(member("h", "list"), false), number("0")), number("9"))},
        {"assign_word_letter", "void %(string& word)", binary(assign, string_element, expression(ir_string, "M"))},
        {"assign_level_at", "void %(zoq_array<int32>& levels)", binary(assign, element_setter, number("8"))},
        {"assign_level", "void %()", binary(assign, with_setter(name("level"), "set_level"), number("4"))},
        {"multiply_level", "void %()",
         binary(int32_t(TokenKind::star_assign), with_getter(with_setter(name("level"), "set_level"), "get_level"),
                number("3"))},
        {"shift_level", "void %()",
         binary(int32_t(TokenKind::shift_right_assign),
                with_getter(with_setter(name("level"), "set_level"), "get_level"), number("1"))},
    };
}

// Every assignment operator on a member behind accessors, a field and a
// statically qualified member: each form compiles.
std::vector<std::pair<std::string, IrExpression>> operator_samples() {
    // With 13 operators and 5 targets this gives 65 samples. An assignment operator missing from
    // this list is not covered for any target.
    const TokenKind operators[] = {TokenKind::assign,
                                   TokenKind::plus_assign,
                                   TokenKind::minus_assign,
                                   TokenKind::star_assign,
                                   TokenKind::slash_assign,
                                   TokenKind::percent_assign,
                                   TokenKind::star_star_assign,
                                   TokenKind::amp_assign,
                                   TokenKind::pipe_assign,
                                   TokenKind::caret_assign,
                                   TokenKind::shift_left_assign,
                                   TokenKind::shift_right_assign,
                                   TokenKind::shift_right_unsigned_assign};
    IrExpression qualified = member("zoq_sample_space", "total");
    qualified.member.edit().is_scope_access = true;
    qualified.member.edit().spelling = "zoq_sample_space";
    const std::pair<const char*, IrExpression> targets[] = {{"accessor", member("h", "value")},
                                                            {"field", member("h", "plain")},
                                                            {"qualified", qualified},
                                                            {"known_accessor", known(member("h", "value"), true)},
                                                            {"known_field", known(member("h", "plain"), false)}};
    // The second half of each name is the token's numeric value, so changing the order of
    // TokenKind renames these functions in the printed text even when their bodies stay the same.
    std::vector<std::pair<std::string, IrExpression>> out;
    for (const auto& [target_name, target] : targets)
        for (TokenKind op : operators)
            out.emplace_back(std::string(target_name) + "_" + std::to_string(int(op)),
                             binary(int32_t(op), target, number("2")));
    return out;
}

void print_sample(const Sample& sample, GenerationContext& context) {
    std::string signature = sample.signature;
    // "int32 %(Holder& h)" for read_field becomes "int32 zoq_sample_read_field(Holder& h)". The
    // signature must contain a "%": without one, find returns npos and replace throws.
    signature.replace(signature.find('%'), 1, std::string("zoq_sample_") + sample.name);
    // The blank after "void" belongs to the test, so only a return type of exactly void counts,
    // not a longer type name that starts with those letters.
    const bool returns = !signature.starts_with("void ");
    IrStatement statement;
    statement.kind = returns ? ir_return : ir_expression;
    statement.source = &source_statement;
    statement.expressions.push_back(sample.body);
    std::cout << "inline " << signature << " {\n" << emit_statement(statement, context) << "\n}\n";
}

} // namespace

int main() {
    // One context serves every emit call, so the calls share whatever state it holds. The printing
    // order matters to C++ as well: type declarations come first, then classes, and the samples
    // last because they take Holder by reference.
    GenerationContext context;
    std::cout << "#include \"api/zoq.hpp\"\n\n";
    for (const TypeDeclaration& type : type_declarations()) std::cout << emit_type_declaration(type, context) << "\n";
    std::cout << "\n";
    for (const std::vector<ClassDeclaration>& classes : {shape_classes(), run_classes()})
        for (const ClassDeclaration& sample : classes)
            std::cout << emit_script_class(sample, context) << "\n\n"
                      << emit_class_construction_definitions(sample, context);
    for (const Sample& sample : accessor_samples()) print_sample(sample, context);
    // The list returned by the call lives for the whole loop, so the pointer from c_str() stays
    // valid while its sample is printed. All are declared void because only the assignment matters
    // here, not its result.
    for (const auto& [name, body] : operator_samples())
        print_sample({name.c_str(), "void %(Holder& h)", body}, context);
    return 0;
}
