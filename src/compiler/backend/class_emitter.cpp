#include "backend/class_emitter.h"

#include <algorithm>

#include "backend/class_member_emitter.h"
#include "backend/class_operators.h"
#include "backend/generation_context.h"
#include "backend/type_emitter.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
namespace {

const char* const finalize_chain = "if (!this->zoq_source_finalized) { this->zoq_source_finalized = true; "
                                   "::ZOQ_NativeExecution::finalize_source_chain(*this); }";

template <typename Test>
bool any_method(const ClassDeclaration& declaration, const Test& test) {
    return std::any_of(declaration.members.begin(), declaration.members.end(),
                       [&](const ClassMember& member) { return member.method && test(*member.method); });
}

bool is_field_member(const ClassMember& member) { return !member.fields.empty() || member.group; }

bool all_defaulted(const IrFunction& method) {
    return std::all_of(method.parameters.begin(), method.parameters.end(),
                       [](const LoweredParameter& parameter) { return parameter.has_default; });
}

// One class text under way, with the field texts the construction members
// gather while the members are written.
class ClassWriter {
public:
    ClassWriter(const ClassDeclaration& declaration, GenerationContext& context)
        : c_(declaration), context_(context), name_(declaration.cpp_name), base_(declaration.base_name),
          script_base_(declaration.has_base_class && !declaration.base_name.empty()),
          class_mode_(!declaration.is_interface && !declaration.declarations_only),
          out_of_class_(class_mode_ && !declaration.is_internal),
          has_constructor_(any_method(declaration, [&](const IrFunction& m) { return m.name == declaration.name; })) {}

    std::string run() {
        head();
        if (class_mode_) tag_constructor();
        implicit_members();
        destructor();
        for (const ClassMember& member : c_.members) write_member(member);
        for (const IrFunction* method : c_.interface_methods_from_base)
            text_ += "    " + emit_base_forwarding_override(*method, base_, context_) + "\n";
        if (class_mode_) construction();
        text_ += emit_operator_members(c_);
        text_ += emit_conversion_members(c_);
        text_ += emit_integer_literal_overloads(c_);
        collector_hooks();
        if (class_mode_ && !c_.is_internal) member_assignment();
        if (copied_by_assignment())
            text_ +=
                member("", copy_declarator(), copy_body()) + "    using __zoq_copied_by_assignment = " + name_ + ";\n";
        return text_ + "};";
    }

    // The constructors and destructor that the class declares, defined out of it: a body in the class
    // text marks the class's vtable used in every unit that reads the text, through a precompiled
    // header too, and each such unit then loads every member of the class. The glue's classes keep
    // theirs inline: the program and the scripting API library both define them.
    std::string construction_definitions() const {
        if (!out_of_class_) return "";
        const std::string scope = (context_.unit_definitions ? "" : "inline ") + name_ + "::";
        std::string text = scope + tag_declarator() + tag_body() + "\n";
        if (!own_destructor()) text += scope + "~" + name_ + "()" + destructor_body() + "\n";
        if (default_construction_written()) text += scope + name_ + "()" + default_body() + "\n";
        if (copied_by_assignment()) text += scope + copy_declarator() + copy_body() + "\n";
        return text + "\n";
    }

private:
    void head() {
        text_ = (c_.is_interface ? "struct " : "class ") + name_ + " : public virtual ::zoq_managed_object";
        for (const std::string& base : c_.bases)
            text_ += (std::ranges::count(c_.virtual_bases, base) ? ", public virtual " : ", public ") + base;
        text_ += " {\npublic:\n";
        if (!c_.is_internal) text_ += "    using __zoq_script_type = " + name_ + ";\n";
        for (const std::string& inherited : c_.inherited_names)
            text_ += "    using " + c_.base_name + "::" + to_cpp_identifier(inherited) + ";\n";
    }

    // A constructor or destructor in the class text: declared, or defined where it stays inline.
    std::string member(const std::string& head, const std::string& declarator, const std::string& body) const {
        return "    " + head + declarator + (out_of_class_ ? ";" : body) + "\n";
    }

    // Creates the object only: fields start empty or value-initialised.
    void tag_constructor() {
        text_ += "    struct __zoq_base_construct_tag {};\n" + member("explicit ", tag_declarator(), tag_body());
    }

    std::string tag_declarator() const { return name_ + "(__zoq_base_construct_tag)"; }

    std::string tag_body() const {
        return (script_base_ ? " : " + base_ + "(typename " + base_ + "::__zoq_base_construct_tag{})" : "") + " {}";
    }

    std::string destructor_body() const { return std::string(" { ") + finalize_chain + " }"; }

    std::string default_body() const {
        return " : " + name_ + "(__zoq_base_construct_tag{}) { this->__zoq_construct(); }";
    }

    // A copy is a default object assigned the source, member by member where the class has no copy
    // assignment; no constructor of the class takes the source.
    std::string copy_declarator() const { return name_ + "(const " + name_ + "& zoq_copy_source)"; }

    std::string copy_body() const { return " : " + name_ + "() { ::zoq_assign_members(*this, zoq_copy_source); }"; }

    void implicit_members() {
        if (c_.implicit_copy_assignment)
            text_ += "    " + name_ + "& operator=(const " + name_ + "&) = default;\n    " + name_ +
                     "& opAssign(const " + name_ + "& value) { operator=(value); return *this; }\n";
        if (c_.implicit_default_alongside && (c_.is_interface || c_.declarations_only))
            text_ += "    " + name_ + "() = default;\n";
        const bool copy_from_const = !any_method(c_, [](const IrFunction& m) { return m.copies_from_mutable; }) ||
                                     any_method(c_, [](const IrFunction& m) { return m.copies_from_const; });
        if (!copy_from_const) text_ += "    " + name_ + "(const " + name_ + "&) = default;\n";
    }

    // The chain runs once, most derived class first, before any member is destroyed.
    void destructor() {
        if (own_destructor() || c_.is_interface) return;
        if (c_.declarations_only) {
            text_ += "    virtual ~" + name_ + "() = default;\n";
            return;
        }
        text_ += member("virtual ", "~" + name_ + "()", destructor_body()) + "    void __zoq_finalize() {";
        if (script_base_) text_ += " this->" + base_ + "::__zoq_finalize();";
        text_ += " }\n";
    }

    void write_member(const ClassMember& member) {
        if (member.method)
            text_ += "    " + emit_member_declaration(*member.method, c_, context_) + "\n";
        else if (is_field_member(member))
            class_mode_ ? field_storage(member) : interface_fields(member);
        else if (member.access_label)
            text_ += "    // access: " + member.label + "\n";
        else if (member.type_declaration)
            text_ += "    " + emit_type_declaration(*member.type_declaration, context_) + "\n";
        else if (member.empty)
            text_ += "    ;\n\n";
    }

    void field_storage(const ClassMember& member) {
        for (const IrStatement* field : member.fields) {
            text_ += "    " + emit_field_declaration(*field) + "\n";
            copies_ += "        " + emit_field_copy(*field) + "\n";
            assignments_ += "        this->" + to_cpp_identifier(field->text) + " = other." +
                            to_cpp_identifier(field->text) + ";\n";
            copy_requirements_ += std::string(" && ::std::is_copy_") +
                                  (field->owned ? "constructible_v<" : "assignable_v<") + field->type_text + ">";
            add_line(default_fields_, emit_field_initializer(*field, FieldPhase::default_phase, "ZoqPhase", context_));
            add_line(explicit_fields_,
                     emit_field_initializer(*field, FieldPhase::explicit_phase, "ZoqPhase", context_));
        }
    }

    static void add_line(std::string& list, const std::string& statement) {
        if (!statement.empty()) list += "        " + statement + "\n";
    }

    void interface_fields(const ClassMember& member) {
        std::string joined;
        for (size_t i = 0; i < member.fields.size(); ++i)
            joined += (i ? "\n" : "") + emit_global_definition(*member.fields[i], context_);
        text_ += "    " + joined + "\n";
    }

    // Default-phase fields, then the base class, then the explicit fields.
    void construction() {
        text_ += "    template <int ZoqPhase = 0> void __zoq_init_default_fields() {\n" + default_fields_ + "    }\n";
        text_ += "    void __zoq_init_explicit_fields() {\n" + explicit_fields_ + "    }\n";
        if (default_construction_written()) default_construction();
        if (c_.implicit_copy_construct) copy_construction();
    }

    void default_construction() {
        text_ += "    void __zoq_construct() {\n        this->__zoq_init_default_fields();\n";
        if (script_base_) text_ += "        this->" + base_ + "::__zoq_construct();\n";
        text_ += "        this->__zoq_init_explicit_fields();\n    }\n";
        text_ += member("", name_ + "()", default_body());
        if (!c_.default_factory_profile.empty() && !c_.default_constructor_profile.empty())
            text_ += "    static ::ZOQ_NativeExecution::stack_construction<&::" + c_.default_factory_profile +
                     ", &::" + c_.default_constructor_profile + "> __zoq_stack_construct();\n";
    }

    // The source may be the class or one derived from it; fields are copied
    // before the base.
    void copy_construction() {
        text_ += "    template <typename ZoqSource> requires (std::is_base_of_v<" + name_ + ", ZoqSource>";
        if (script_base_) text_ += " && ::ZOQ_NativeExecution::copyable_source_base<" + base_ + ">";
        text_ += copy_requirements_ + ")\n    void __zoq_construct(const ZoqSource& zoq_copy_source) {\n" +
                 "        const auto& other = static_cast<const ::std::conditional_t<(sizeof(ZoqSource) > 0), " +
                 name_ + ", " + name_ + ">&>(zoq_copy_source);\n" + copies_;
        if (script_base_)
            text_ += "        [](auto& zoq_base, const auto& zoq_source) {\n"
                     "            if constexpr (requires { zoq_base.__zoq_construct(zoq_source); }) "
                     "zoq_base.__zoq_construct(zoq_source);\n"
                     "            else { zoq_base.__zoq_construct(); zoq_base = zoq_source; }\n"
                     "        }(static_cast<" +
                     base_ + "&>(*this), static_cast<const " + base_ + "&>(other));\n";
        text_ += "    }\n";
        if (!c_.copy_factory_profile.empty() && !c_.copy_constructor_profile.empty())
            text_ +=
                "    template <typename ZoqSource> requires std::is_base_of_v<" + name_ +
                ", ZoqSource>\n    static ::ZOQ_NativeExecution::stack_construction<&::" + c_.copy_factory_profile +
                ", &::" + c_.copy_constructor_profile + "> __zoq_stack_construct(const ZoqSource&);\n";
    }

    // A class without a copy assignment is still copied member by member into a class that holds it
    // or derives from it and declares no opAssign: the base first, then the fields. So is the copy
    // that an opAssign taking its class by value is given.
    void member_assignment() {
        const bool own_assignment = any_method(c_, [](const IrFunction& m) { return m.name == "opAssign"; });
        const bool derived_copy = script_base_ && !own_assignment && !c_.implicit_copy_assignment;
        if (!derived_copy && !deletes_copy_assignment(c_) && !c_.assigns_from_value) return;
        text_ += "    void __zoq_assign_members(const " + name_ + "& other) {\n";
        if (script_base_)
            text_ += "        ::zoq_assign_members(static_cast<" + base_ + "&>(*this), static_cast<const " + base_ +
                     "&>(other));\n";
        text_ += assignments_ + "    }\n";
        if (derived_copy)
            text_ += "    " + name_ + "& operator=(const " + name_ +
                     "& other) { if (this != &other) this->__zoq_assign_members(other); return *this; }\n";
    }

    void collector_hooks() {
        text_ += std::string("    static constexpr bool zoq_script_gc = ") +
                 (c_.garbage_collected && !c_.declarations_only ? "true" : "false") + ";\n";
        text_ +=
            std::string("    static constexpr bool zoq_script_final = ") + (c_.is_final ? "true" : "false") + ";\n";
        if (class_mode_) text_ += std::string("    void zoq_gc_finalize() override { ") + finalize_chain + " }\n";
        // The glue's internal classes are never assigned through a handle, and may hold values that cannot be
        // copied.
        if (class_mode_ && !c_.is_internal)
            text_ += "    bool zoq_assign_value(const ::zoq_managed_object& zoq_source) override { return "
                     "::zoq_assign_dynamic(*this, zoq_source); }\n";
        if (class_mode_ && own_destructor()) text_ += "    bool zoq_has_destructor() const override { return true; }\n";
        text_ += "    void zoq_gc_references(::zoq_gc_visitor& zoq_gc_visitor_value) override {";
        for (const std::string& base : c_.bases)
            text_ += " ::zoq_gc_trace_base<" + base + ">(this, zoq_gc_visitor_value);";
        for (const ClassMember& member : c_.members)
            for (const IrStatement* field : member.fields)
                text_ += " ::zoq_gc_trace(zoq_gc_visitor_value, this->" + to_cpp_identifier(field->text) + ");";
        text_ += " }\n";
        if (!c_.bases.empty())
            text_ += "    int zoq_engine_event(int zoq_event_kind, const void* zoq_event_args, const char** "
                     "zoq_event_type) override { return ::zoq_engine_event_dispatch(*this, zoq_event_kind, "
                     "zoq_event_args, zoq_event_type); }\n";
    }

    bool own_destructor() const {
        return any_method(c_, [](const IrFunction& m) { return m.name.starts_with("~"); });
    }

    bool default_construction_written() const { return !has_constructor_ || c_.implicit_default_construct; }

    bool default_constructible() const {
        return default_construction_written() ||
               any_method(c_, [](const IrFunction& m) { return m.is_constructor && all_defaulted(m); });
    }

    bool copied_by_assignment() const { return class_mode_ && default_constructible() && c_.copy_by_assignment; }

    const ClassDeclaration& c_;
    GenerationContext& context_;
    const std::string& name_;
    const std::string& base_;
    const bool script_base_;
    const bool class_mode_;
    const bool out_of_class_; // the constructors and destructor are defined out of the class
    const bool has_constructor_;
    std::string text_;
    std::string default_fields_, explicit_fields_, copies_, copy_requirements_, assignments_;
};

} // namespace

std::string method_calling_name(const IrFunction& method) {
    return method.cpp_method_name.empty() ? to_cpp_identifier(method.name) : method.cpp_method_name;
}

std::string emit_script_class(const ClassDeclaration& declaration, GenerationContext& context) {
    return ClassWriter(declaration, context).run();
}

std::string emit_class_construction_definitions(const ClassDeclaration& declaration, GenerationContext& context) {
    return ClassWriter(declaration, context).construction_definitions();
}

} // namespace ZOQ::Compiler
