#include <gtest/gtest.h>

#include <deque>

#include "backend/backend_test_support.h"
#include "backend/class_emitter.h"
#include "backend/class_member_emitter.h"
#include "backend/generation_context.h"

namespace ZOQ::Compiler {
namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ClassPass, CarriesBasesCollectionAndCopyFlagsFromTheAnalysis) {
    Passes passes("interface I { void f(); }\n"
                  "class A { ~A() {} void shared() {} }\n"
                  "class B : A, I { B() {} B(const B&in o) {} B& opAssign(const B&in o) { return this; } void f() {} "
                  "void shared() {} }");
    ASSERT_EQ(passes.classes.size(), 3u);
    const ClassDeclaration& face = passes.classes[0];
    EXPECT_TRUE(face.is_interface && face.declarations_only);
    const ClassDeclaration& derived = passes.classes[2];
    EXPECT_TRUE(derived.has_base_class);
    EXPECT_EQ(derived.base_name, "::A");
    EXPECT_EQ(derived.bases, (std::vector<std::string>{"::A", "::I"}));
    bool copies = false, assigns = false;
    for (const ClassMember& member : derived.members) {
        if (!member.method) continue;
        copies = copies || member.method->copies_from_const;
        assigns = assigns || member.method->assigns_from_const;
        EXPECT_FALSE(member.method->copies_from_mutable || member.method->assigns_from_mutable);
    }
    EXPECT_TRUE(copies && assigns);
    GenerationContext context;
    const std::string text = emit_script_class(derived, context);
    EXPECT_TRUE(text.starts_with("class B : public virtual ::zoq_managed_object, public ::A, public ::I {\npublic:\n"));
    EXPECT_NE(text.find("    explicit B(__zoq_base_construct_tag);\n"), std::string::npos);
    EXPECT_TRUE(
        emit_class_construction_definitions(derived, context)
            .starts_with("inline B::B(__zoq_base_construct_tag) : ::A(typename ::A::__zoq_base_construct_tag{}) "
                         "{}\n"));
    EXPECT_TRUE(text.ends_with("};"));
}

// Classes put together member by member, for the shapes the analysis
// rarely produces together.
class ClassShapes : public ::testing::Test {
protected:
    ClassShapes() { class_.name = class_.cpp_name = "N"; }

    struct Parameter {
        std::string type;
        std::string name;
        bool defaulted = false;
    };

    IrFunction& method(std::string name, std::string return_type = "void", std::vector<Parameter> parameters = {}) {
        IrFunction& record = methods_.emplace_back();
        record.name = std::move(name);
        record.return_type = std::move(return_type);
        for (Parameter& parameter : parameters) {
            LoweredParameter& lowered = record.parameters.emplace_back();
            lowered.cpp_type = std::move(parameter.type);
            lowered.name = std::move(parameter.name);
            lowered.has_default = parameter.defaulted;
        }
        record.is_constructor = record.name == "N";
        ClassMember& member = class_.members.emplace_back();
        member.method = &record;
        return record;
    }

    // The class text, then the definitions of what it only declares.
    std::string text() {
        GenerationContext context;
        class_.name = class_.cpp_name = "N";
        return emit_script_class(class_, context) + "\n" + emit_class_construction_definitions(class_, context);
    }

    ClassDeclaration class_;
    std::deque<IrFunction> methods_;
};

TEST_F(ClassShapes, OperatorMembersFollowTheDeclaredMethods) {
    method("opIndex", "int32", {{"int32", "i"}});
    method("get_opIndex", "int32", {{"int32", "i"}});
    method("opAdd", "N@", {{"int32", "x"}});
    method("opAdd", "N@", {{"double", "x"}});
    method("op");
    const std::string written = text();
    EXPECT_EQ(occurrences(written, "operator[]"), 2u);
    EXPECT_EQ(occurrences(written, "zoq_indexed_property"), 0u);
    EXPECT_EQ(occurrences(written, "operator+"), 2u);
}

TEST_F(ClassShapes, AssignmentOperatorsDependOnTheCopyFlags) {
    struct Case {
        bool mutable_copy, const_copy, implicit;
        std::vector<std::string> present, absent;
        int32_t reference = 0; // of the opAssign's parameter
    };
    const std::string forward = "    decltype(auto) operator=(N& other) { return opAssign(other); }\n";
    const std::string forward_const = "    decltype(auto) operator=(const N& other) { return opAssign(other); }\n";
    const std::string deleted = "    N& operator=(const N& other) = delete;\n";
    const std::string generic = "    template <typename ZoqOther> decltype(auto) operator=(const ZoqOther& other) { "
                                "return opAssign(other); }\n    using zoq_script_assignment = void;\n";
    const std::string forwarded =
        "    template <typename ZoqOther> requires (!std::is_same_v<std::remove_cvref_t<ZoqOther>, "
        "N>) decltype(auto) operator=(ZoqOther&& other) { return "
        "opAssign(std::forward<ZoqOther>(other)); }\n    using zoq_script_assignment = void;\n";
    const Case cases[] = {
        {true, false, false, {forward + deleted, generic}, {forward_const}},
        {false, true, false, {forward + forward_const, generic}, {deleted}},
        {false, false, false, {deleted, generic}, {forward}},
        {true, true, true, {generic}, {forward, deleted}},
        // An opAssign writing its argument is given the variable itself, the class's own objects aside.
        {false, false, false, {deleted, forwarded}, {generic}, 2},
        {false, false, true, {forwarded}, {generic}, 3},
    };
    for (const Case& c : cases) {
        class_ = {};
        class_.implicit_copy_assignment = c.implicit;
        IrFunction& assign = method("opAssign", "N&", {{"int32", "value"}});
        assign.assigns_from_mutable = c.mutable_copy;
        assign.assigns_from_const = c.const_copy;
        IrParameter& parameter = assign.model_parameters.emplace_back();
        parameter.type.name = "int32";
        parameter.type.reference = c.reference;
        const std::string written = text();
        for (const std::string& part : c.present) EXPECT_NE(written.find(part), std::string::npos) << part;
        for (const std::string& part : c.absent) EXPECT_EQ(written.find(part), std::string::npos) << part;
    }
}

TEST_F(ClassShapes, ConversionsAndTheirAlias) {
    method("opConv", "int32");
    method("opImplConv", "int32");
    method("opImplConv", "bool");
    method("opConv", "double", {{"int32", "unused"}});
    const std::string written = text();
    EXPECT_NE(written.find("    explicit operator int32() const { return const_cast<N*>(this)->opConv(); }\n"),
              std::string::npos);
    EXPECT_NE(written.find("    operator bool() const"), std::string::npos);
    EXPECT_NE(written.find("    using zoq_script_conversion_type = bool;\n"), std::string::npos);
    EXPECT_EQ(written.find("ZoqTarget"), std::string::npos);
    EXPECT_EQ(written.find("operator double"), std::string::npos);
}

TEST_F(ClassShapes, IntegerLiteralOverloads) {
    method("f", "void", {{"int64", "f"}, {"string", "s"}});
    method("f", "void", {{"double", "x"}, {"string", "s"}});
    method("g", "void", {{"::int64", "x"}});
    method("g", "void", {{"float", "x"}});
    method("g", "void", {{"int", "x"}});
    method("N", "void", {{"int64", "x"}});
    method("N", "void", {{"double", "x"}});
    const std::string written = text();
    EXPECT_NE(
        written.find(
            "    auto f(int zoq_argument_0, string zoq_argument_1) { return f(static_cast<int64>(zoq_argument_0), "
            "static_cast<string>(zoq_argument_1)); }\n"),
        std::string::npos);
    EXPECT_EQ(occurrences(written, "    auto "), 1u);
}

TEST_F(ClassShapes, ConstructionMembersFollowTheConstructors) {
    const std::string default_construct = "    void __zoq_construct() {\n";
    const std::string default_constructor =
        "inline N::N() : N(__zoq_base_construct_tag{}) { this->__zoq_construct(); }\n";
    const std::string by_assignment =
        "inline N::N(const N& zoq_copy_source) : N() { ::zoq_assign_members(*this, zoq_copy_source); }\n";
    class_.copy_by_assignment = true;
    class_.default_factory_profile = "factory_profile";
    method("N", "void", {{"int32", "x"}});
    std::string written = text();
    EXPECT_EQ(written.find(default_construct), std::string::npos);
    EXPECT_EQ(written.find(default_constructor), std::string::npos);
    EXPECT_EQ(written.find(by_assignment), std::string::npos);

    class_.implicit_default_construct = true;
    written = text();
    EXPECT_NE(written.find(default_construct), std::string::npos);
    EXPECT_NE(written.find(default_constructor), std::string::npos);
    EXPECT_NE(written.find(by_assignment), std::string::npos);
    EXPECT_EQ(written.find("__zoq_stack_construct"), std::string::npos); // one profile name only

    class_.implicit_default_construct = false;
    methods_.front().parameters.front().has_default = true;
    EXPECT_NE(text().find(by_assignment), std::string::npos);
}

// The class text only declares its constructors and destructor: a body there marks the class's
// vtable used in every unit that reads the text, and each such unit then loads every member of
// every class of the program header.
TEST_F(ClassShapes, ConstructionIsDefinedOutOfTheClassText) {
    class_.name = class_.cpp_name = "N";
    class_.has_base_class = true;
    class_.base_name = "::A";
    class_.bases = {"::A"};
    class_.copy_by_assignment = true;
    GenerationContext context;
    const std::string written = emit_script_class(class_, context);
    for (const char* declared : {"    explicit N(__zoq_base_construct_tag);\n", "    virtual ~N();\n", "    N();\n",
                                 "    N(const N& zoq_copy_source);\n"})
        EXPECT_NE(written.find(declared), std::string::npos) << declared;
    context.unit_definitions = true;
    EXPECT_EQ(emit_class_construction_definitions(class_, context),
              "N::N(__zoq_base_construct_tag) : ::A(typename ::A::__zoq_base_construct_tag{}) {}\n"
              "N::~N() { if (!this->zoq_source_finalized) { this->zoq_source_finalized = true; "
              "::ZOQ_NativeExecution::finalize_source_chain(*this); } }\n"
              "N::N() : N(__zoq_base_construct_tag{}) { this->__zoq_construct(); }\n"
              "N::N(const N& zoq_copy_source) : N() { ::zoq_assign_members(*this, zoq_copy_source); }\n\n");
    // The glue's classes, which the program and the scripting API library both define, stay inline.
    class_.is_internal = true;
    EXPECT_NE(emit_script_class(class_, context).find("    virtual ~N() { if (!this->zoq_source_finalized)"),
              std::string::npos);
    EXPECT_EQ(emit_class_construction_definitions(class_, context), "");
}

TEST_F(ClassShapes, ScriptDestructorAndInterfaceShapes) {
    method("~Other");
    std::string written = text();
    EXPECT_EQ(written.find("virtual ~N() {"), std::string::npos);
    EXPECT_EQ(written.find("N::~N()"), std::string::npos); // the script's destructor is defined with the methods
    EXPECT_NE(written.find("    virtual ~N();\n    void __zoq_finalize();\n"), std::string::npos);
    EXPECT_NE(written.find("void zoq_gc_finalize() override"), std::string::npos);

    class_ = {};
    class_.is_interface = class_.declarations_only = true;
    ClassMember& group = class_.members.emplace_back();
    group.group = true;
    written = text();
    EXPECT_TRUE(written.starts_with("struct N : public virtual ::zoq_managed_object {\npublic:\n"));
    EXPECT_NE(written.find("\n    \n"), std::string::npos);
    EXPECT_NE(written.find("zoq_script_gc = false;"), std::string::npos);
    EXPECT_EQ(written.find("__zoq_base_construct_tag"), std::string::npos);
    EXPECT_EQ(written.find("zoq_gc_finalize"), std::string::npos);
    EXPECT_EQ(written.find("zoq_engine_event"), std::string::npos);
}

TEST_F(ClassShapes, MemberDeclarations) {
    IrFunction& constructor = method("N", "void", {{"int32", "x"}});
    IrFunction& method_record = method("area", "double");
    GenerationContext context;
    const std::string plain = "void __zoq_construct(int32 x);\n    N(int32 x);";
    constructor.stack_profile = "constructor_profile";
    EXPECT_EQ(emit_member_declaration(constructor, class_, context), plain);
    constructor.factory_stack_profile = "factory_profile";
    EXPECT_EQ(
        emit_member_declaration(constructor, class_, context),
        "void __zoq_construct(int32 x);\n    static ::ZOQ_NativeExecution::stack_construction<&::factory_profile, "
        "&::constructor_profile> __zoq_stack_construct(int32 x);\n    N(int32 x);");
    LoweredParameter& count = method_record.parameters.emplace_back();
    count.name = "count";
    count.cpp_type = "int32";
    count.has_default = true;
    count.default_value.kind = ir_number;
    count.default_value.text = "3";
    EXPECT_EQ(emit_member_declaration(method_record, class_, context), "double area(int32 count = 3);");
    method_record.parameters.clear();
    method_record.is_const = method_record.is_abstract = method_record.is_virtual = true;
    EXPECT_EQ(emit_member_declaration(method_record, class_, context), "virtual double area() const = 0;");
    method_record.name = "~N";
    EXPECT_EQ(emit_member_declaration(method_record, class_, context), "virtual ~N();\n    void __zoq_finalize();");
}

} // namespace
} // namespace ZOQ::Compiler
