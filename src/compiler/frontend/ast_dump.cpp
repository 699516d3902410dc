/*
 * Turns a syntax tree, or a list of diagnostics, into indented text. dump_program sends the top
 * statements through one Dumper: node creates a Line, stmt or expr fills it, and the Line's
 * destructor prints it and then runs the queued child writers one level deeper. All of them share
 * one stream and one depth counter, so a level that is entered must be left again before the next
 * sibling is written. Absent children and empty lists leave no trace in the text.
 */
#include "frontend/ast_dump.h"

#include "frontend/operator_table.h"

#include <functional>
#include <sstream>

namespace ZOQ::Compiler {
namespace {

// Walks the tree depth first and keeps only raw pointers to its nodes, so the tree must stay alive
// and unchanged during a node call. Text is appended in visiting order and never rearranged, which
// is why a parent has to be printed before its child writers run.
class Dumper {
public:
    std::string text() const { return out.str(); }

    // The label goes to open, which streams it directly, so it must not be null here, unlike the
    // label of node. An empty list drops its label as well: an empty block shows as a lone
    // BlockStmt line.
    void statements(const char* label, const StatementList& list) {
        if (list.empty()) return;
        open(label);
        for (const auto& item : list) node(nullptr, item.get());
        close();
    }

    void expressions(const char* label, const ExpressionList& list) {
        if (list.empty()) return;
        open(label);
        for (const auto& item : list) node(nullptr, item.get());
        close();
    }

    // Accepts null so that callers can pass optional children, such as a missing else branch,
    // without a check. A null label leaves out the "label: " prefix, as for list items.
    void node(const char* label, const ASTNode* n) {
        if (!n) return;
        // Nothing is printed yet. The text appears when l goes out of scope, so the early return
        // and the fallback below both give one line for the node, followed by its children.
        Line l(*this, label, *n);
        if (stmt(l, n) || expr(l, n)) return;
        l.head("ASTNode");
    }

private:
    // One output line: collects attributes, writes on destruction, then the
    // children queued with `child` are written one level deeper.
    class Line {
    public:
        Line(Dumper& d, const char* label, const ASTNode& n) : d(d), label(label), n(n) {}
        // The order matters: the node's own line goes out first, then the children in the order
        // they were queued. Each child writer may create further Lines, which finish completely
        // before the next one starts, so the depth is back at this level by the end.
        ~Line() {
            d.write(label, name + position() + attributes);
            ++d.depth;
            for (auto& write_child : children) write_child();
            --d.depth;
        }
        // The class name is stored apart from the attributes, so it prints first even when an
        // attribute was added before head was called, as expr does.
        Line& head(const char* class_name) {
            name = class_name;
            return *this;
        }
        // An empty value leaves out the whole attribute. A StringExpr with an empty value
        // therefore prints no value key at all.
        Line& text(const char* key, const std::string& value) {
            if (!value.empty()) attributes += std::string(" ") + key + "=\"" + escape(value) + "\"";
            return *this;
        }
        Line& flag(const char* key, bool value) {
            if (value) attributes += std::string(" ") + key;
            return *this;
        }
        // Unlike text, flag and at, this writes its key for any value, zero included; a caller
        // that wants to leave out an unset number must test it first.
        Line& number(const char* key, int64_t value) {
            attributes += std::string(" ") + key + "=" + std::to_string(value);
            return *this;
        }
        // Only 0:0 counts as unset. A position with just one part at zero, such as 4:0, is still
        // printed.
        Line& at(const char* key, SourcePosition p) {
            if (p.line || p.column) attributes += std::string(" ") + key + "=" + pair(p.line, p.column);
            return *this;
        }
        Line& op(TokenKind kind) {
            attributes += std::string(" op=") + operator_spelling(kind);
            return *this;
        }
        // The writer runs in the destructor, after stmt or expr has returned. It may capture the
        // Dumper and node pointers by value, but not references to locals of those methods, which
        // are gone by then.
        template <class Write>
        Line& child(Write write) {
            children.push_back(write);
            return *this;
        }

    private:
        static std::string pair(int32_t a, int32_t b) { return std::to_string(a) + ":" + std::to_string(b); }
        // Keeps a value on one output line and its closing quote unambiguous. A quote becomes \"
        // and a backslash becomes \\, so a backslash followed by n in the source differs from a
        // real line feed, which becomes \n. Other bytes, carriage returns and multibyte characters
        // among them, pass through unchanged.
        static std::string escape(const std::string& value) {
            std::string escaped;
            for (char c : value) {
                if (c == '\n')
                    escaped += "\\n";
                else if (c == '"' || c == '\\')
                    escaped += std::string("\\") + c;
                else
                    escaped += c;
            }
            return escaped;
        }
        // Written for any node, even at 0:0, so the first pair after the class name is the node's
        // own position and not an attribute.
        std::string position() const { return " " + pair(n.line, n.column) + (n.internal ? " internal" : ""); }
        Dumper& d;
        // Not copied: the characters must outlive the Line. Literals do, and so do argument names
        // held in the tree.
        const char* label;
        const ASTNode& n;
        std::string name;
        std::string attributes;
        // Queued rather than run at once, because the line above them is not complete until the
        // attributes are all collected.
        std::vector<std::function<void()>> children;
    };

    // With depth 2, label "body" and a block at 3:5, this gives four spaces and "body: BlockStmt
    // 3:5".
    void write(const char* label, const std::string& line) {
        out << std::string(size_t(depth) * 2, ' ') << (label ? std::string(label) + ": " : "") << line << "\n";
    }
    // Leaves the depth raised for the items under the label; a matching close must follow on the
    // same path.
    void open(const char* label) {
        out << std::string(size_t(depth) * 2, ' ') << label << ":\n";
        ++depth;
    }
    void close() { --depth; }

    // A Parameter is written directly to the stream instead of through a Line, so its line has no
    // position and its type, script and name keys appear even when empty.
    void parameters(const std::vector<Parameter>& list) {
        if (list.empty()) return;
        open("parameters");
        for (const Parameter& p : list) {
            out << std::string(size_t(depth) * 2, ' ') << "Parameter type=\"" << p.type_text << "\" script=\""
                << p.type_script << "\" name=\"" << p.name << "\"";
            if (!p.default_text.empty()) out << " default_text=\"" << p.default_text.str() << "\"";
            out << "\n";
            ++depth;
            // The extra level puts the default value's tree under its own parameter rather than
            // beside it. A parameter without one adds no line.
            node("default", p.default_value.get());
            --depth;
        }
        close();
    }

    // Serves both the variables of a foreach and the parameters of a lambda, as both are lists of
    // ForeachVariable; the label tells them apart.
    void typed_names(const char* label, const std::vector<ForeachVariable>& list) {
        if (list.empty()) return;
        open(label);
        for (const ForeachVariable& v : list)
            out << std::string(size_t(depth) * 2, ' ') << "type=\"" << v.type_text << "\" script=\"" << v.type_script
                << "\" name=\"" << v.name << "\"\n";
        close();
    }

    // Both return true once they have recognized the node and filled the line, and false to let
    // node go on to the next choice.
    bool stmt(Line& l, const ASTNode* n);
    bool expr(Line& l, const ASTNode* n);

    std::ostringstream out;
    // Counts levels, not spaces. It returns to 0 between top statements.
    int depth = 0;
};

// Tests the statement kinds one by one. Simple kinds use the comma operator to fill the line and
// yield true in one return; kinds with children queue a single writer that prints them in a fixed
// order. A new statement kind needs a branch here, or it shows up only as "ASTNode".
bool Dumper::stmt(Line& l, const ASTNode* n) {
    if (node_cast<const EmptyStmt>(n)) return l.head("EmptyStmt"), true;
    if (node_cast<const BreakStmt>(n)) return l.head("BreakStmt"), true;
    if (node_cast<const ContinueStmt>(n)) return l.head("ContinueStmt"), true;
    if (auto* s = node_cast<const AccessLabelStmt>(n)) return l.head("AccessLabelStmt").text("label", s->label), true;
    if (auto* s = node_cast<const NativeCppBlockStmt>(n))
        return l.head("NativeCppBlockStmt").text("code", s->code), true;
    if (auto* s = node_cast<const BlockStmt>(n)) {
        l.head("BlockStmt").child([this, s] { statements("statements", s->statements); });
        return true;
    }
    if (auto* s = node_cast<const IfStmt>(n)) {
        l.head("IfStmt").child([this, s] {
            node("condition", s->condition.get());
            node("then", s->then_branch.get());
            node("else", s->else_branch.get());
        });
        return true;
    }
    if (auto* s = node_cast<const WhileStmt>(n)) {
        l.head("WhileStmt").child([this, s] {
            node("condition", s->condition.get());
            node("body", s->body.get());
        });
        return true;
    }
    if (auto* s = node_cast<const DoWhileStmt>(n)) {
        // The body comes before the condition, the reverse of WhileStmt, to follow the order in
        // which the loop is written and run.
        l.head("DoWhileStmt").child([this, s] {
            node("body", s->body.get());
            node("condition", s->condition.get());
        });
        return true;
    }
    if (auto* s = node_cast<const ForStmt>(n)) {
        // These positions are attributes of the loop itself, so they can be shown even when the
        // part they belong to is null and prints nothing.
        l.head("ForStmt")
            .at("initializer_at", s->initializer_position)
            .at("condition_at", s->condition_position)
            .at("increment_at", s->increment_position)
            .child([this, s] {
                node("initializer", s->initializer.get());
                node("condition", s->condition.get());
                node("increment", s->increment.get());
                expressions("more_increments", s->more_increments);
                node("body", s->body.get());
            });
        return true;
    }
    if (auto* s = node_cast<const ForeachStmt>(n)) {
        l.head("ForeachStmt").at("variables_at", s->variables_position).child([this, s] {
            typed_names("variables", s->variables);
            node("collection", s->collection.get());
            node("body", s->body.get());
        });
        return true;
    }
    if (auto* s = node_cast<const SwitchStmt>(n)) {
        l.head("SwitchStmt").child([this, s] {
            node("subject", s->subject.get());
            for (const SwitchCase& c : s->cases) {
                // A case is no node and has no line of its own, so a label opens its level. A null
                // value marks the default case, for which the value call below prints nothing.
                open(c.value ? "case" : "default");
                node("value", c.value.get());
                statements("statements", c.statements);
                close();
            }
        });
        return true;
    }
    if (auto* s = node_cast<const TryCatchStmt>(n)) {
        l.head("TryCatchStmt").child([this, s] {
            node("try", s->try_body.get());
            node("catch", s->catch_body.get());
        });
        return true;
    }
    if (auto* s = node_cast<const ReturnStmt>(n)) {
        // A return without a value prints its head line alone.
        l.head("ReturnStmt").child([this, s] { node("value", s->value.get()); });
        return true;
    }
    if (auto* s = node_cast<const ExprStmt>(n)) {
        l.head("ExprStmt").child([this, s] { node("expression", s->expression.get()); });
        return true;
    }
    if (auto* s = node_cast<const VarDeclStmt>(n)) {
        l.head("VarDeclStmt")
            .text("type", s->type_text)
            .text("script", s->type_script)
            .text("name", s->name)
            .at("name_at", s->name_position)
            .at("arguments_at", s->arguments_position)
            .child([this, s] {
                // Initializer and constructor arguments are separate fields, so their labels show
                // which form the declaration holds.
                node("initializer", s->initializer.get());
                expressions("arguments", s->constructor_arguments);
            });
        return true;
    }
    if (auto* s = node_cast<const VarDeclGroupStmt>(n)) {
        l.head("VarDeclGroupStmt").child([this, s] {
            for (const auto& v : s->declarations) node(nullptr, v.get());
        });
        return true;
    }
    if (auto* s = node_cast<const NamespaceDeclStmt>(n)) {
        l.head("NamespaceDeclStmt").text("name", s->name).child([this, s] { statements("members", s->members); });
        return true;
    }
    if (auto* s = node_cast<const TypedefDeclStmt>(n)) {
        l.head("TypedefDeclStmt")
            .text("type", s->type_text)
            .text("script", s->type_script)
            .text("alias", s->alias_name);
        return true;
    }
    if (auto* s = node_cast<const EnumDeclStmt>(n)) {
        l.head("EnumDeclStmt").text("name", s->name).at("name_at", s->name_position).flag("shared", s->is_shared);
        l.text("shared_source", s->shared_source).child([this, s] {
            for (const Enumerator& e : s->values) {
                // Enumerators are plain records, written by hand like parameters. Their position
                // uses "at=" without a test, so it appears even when it is 0:0.
                out << std::string(size_t(depth) * 2, ' ') << "Enumerator name=\"" << e.name
                    << "\" at=" << e.position.line << ":" << e.position.column << "\n";
                ++depth;
                node("value", e.value.get());
                --depth;
            }
        });
        return true;
    }
    if (auto* s = node_cast<const FuncdefDeclStmt>(n)) {
        l.head("FuncdefDeclStmt")
            .text("name", s->name)
            .text("return", s->return_type_text)
            .text("return_script", s->return_type_script)
            .at("return_at", s->return_type_position)
            .text("declaration_text", s->declaration_text)
            .child([this, s] { parameters(s->parameters); });
        return true;
    }
    if (auto* s = node_cast<const FuncDeclStmt>(n)) {
        // The flags print only when set, so an ordinary function keeps a short line. Their order
        // in the text is the order of these calls; moving one changes the dump of functions that
        // have several flags.
        l.head("FuncDeclStmt")
            .text("name", s->name)
            .text("return", s->return_type_text)
            .text("return_script", s->return_type_script)
            .at("return_at", s->return_type_position)
            .flag("body_has_errors", s->body_has_errors)
            .flag("import", s->is_import)
            .flag("shared", s->is_shared)
            .text("module", s->import_module)
            .text("import_source", s->import_source)
            .flag("const", s->is_const)
            .flag("virtual", s->is_virtual)
            .flag("abstract", s->is_abstract)
            .flag("method", s->is_method)
            .flag("property", s->is_property)
            .flag("override", s->is_override)
            .flag("final", s->is_final)
            .flag("constructor", s->is_constructor)
            .flag("destructor", s->is_destructor)
            .at("body_end", {s->body_end_line, s->body_end_column});
        // Zero is a real index and is printed; only a negative value means there is none.
        if (s->import_index >= 0) l.number("import_index", s->import_index);
        l.child([this, s] {
            parameters(s->parameters);
            node("body", s->body.get());
        });
        return true;
    }
    if (auto* s = node_cast<const ClassDeclStmt>(n)) {
        l.head("ClassDeclStmt")
            .text("name", s->name)
            .at("name_at", s->name_position)
            .flag("implicit_handle", s->is_implicit_handle)
            .flag("final", s->is_final)
            .flag("shared", s->is_shared)
            .flag("value_or_interface", s->is_value_or_interface)
            .flag("interface", s->is_interface)
            .flag("mixin", s->is_mixin)
            .text("shared_source", s->shared_source);
        // The three lists are parallel, so scripts and positions must be at least as long as
        // base_types. Two bases give base, base_script and base_at for the first and then the same
        // keys again for the second, with empty or unset values left out.
        for (size_t i = 0; i < s->base_types.size(); ++i)
            l.text("base", s->base_types[i])
                .text("base_script", s->base_scripts[i])
                .at("base_at", s->base_positions[i]);
        l.child([this, s] { statements("members", s->members); });
        return true;
    }
    // Not a statement known here: node tries expr next, and the line is still unfilled.
    return false;
}

// The general Expr test comes first, so any other node leaves at once with the line untouched. An
// expression that matches no branch below still returns false and prints as "ASTNode", possibly
// with its paren_at.
bool Dumper::expr(Line& l, const ASTNode* n) {
    auto* e = node_cast<const Expr>(n);
    if (!e) return false;
    // Added before the kind is known, so it leads the attributes of any expression that has it.
    l.at("paren_at", e->annotations().paren_position);
    if (node_cast<const VoidExpr>(n)) return l.head("VoidExpr"), true;
    if (node_cast<const ListDefaultExpr>(n)) return l.head("ListDefaultExpr"), true;
    if (auto* x = node_cast<const NumberExpr>(n))
        return l.head("NumberExpr").text("text", x->text).flag("character", x->is_character), true;
    if (auto* x = node_cast<const StringExpr>(n)) return l.head("StringExpr").text("value", x->value), true;
    if (auto* x = node_cast<const IdentifierExpr>(n)) {
        l.head("IdentifierExpr")
            .text("name", x->name)
            .text("type_script", x->texts->type_script)
            .text("type", x->texts->type_text);
        l.flag("global", x->is_global_scope);
        return true;
    }
    if (auto* x = node_cast<const MemberAccessExpr>(n)) {
        l.head("MemberAccessExpr").text("member", x->member).at("member_at", x->member_position);
        l.flag("scope", x->is_scope_access).child([this, x] { node("object", x->object.get()); });
        return true;
    }
    if (auto* x = node_cast<const CallExpr>(n)) {
        l.head("CallExpr").at("call_at", {x->call_line, x->call_column}).flag("list_construct", x->is_list_construct);
        l.child([this, x] {
            node("callee", x->callee.get());
            for (size_t i = 0; i < x->arguments.size(); ++i) {
                // argument_names may be shorter than arguments, or hold empty entries for unnamed
                // ones, so the index is checked before the name is read. Names {"", "size"} with
                // three arguments give the labels argument, size and argument.
                bool named = i < x->argument_names.size() && !x->argument_names[i].empty();
                node(named ? x->argument_names[i].c_str() : "argument", x->arguments[i].get());
            }
        });
        return true;
    }
    if (auto* x = node_cast<const UnaryExpr>(n)) {
        l.head("UnaryExpr").op(x->op).at("operator_at", {x->operator_line, x->operator_column});
        l.child([this, x] { node("operand", x->operand.get()); });
        return true;
    }
    if (auto* x = node_cast<const PostfixExpr>(n)) {
        l.head("PostfixExpr").op(x->op).child([this, x] { node("operand", x->operand.get()); });
        return true;
    }
    if (auto* x = node_cast<const BinaryExpr>(n)) {
        // Besides the operator's position, a comparison position is kept apart; either one
        // disappears when it is 0:0.
        l.head("BinaryExpr")
            .op(x->op)
            .at("comparison_at", {x->comparison_line, x->comparison_column})
            .at("operator_at", {x->operator_line, x->operator_column})
            .child([this, x] {
                node("left", x->left.get());
                node("right", x->right.get());
            });
        return true;
    }
    if (auto* x = node_cast<const ConditionalExpr>(n)) {
        l.head("ConditionalExpr").child([this, x] {
            node("condition", x->condition.get());
            node("true", x->when_true.get());
            node("false", x->when_false.get());
        });
        return true;
    }
    if (auto* x = node_cast<const IndexExpr>(n)) {
        l.head("IndexExpr").child([this, x] {
            node("object", x->object.get());
            node("index", x->index.get());
            // The first index has its own field; the further ones form a list that shows only when
            // an access has more than one.
            expressions("more_indices", x->more_indices);
        });
        return true;
    }
    if (auto* x = node_cast<const CastExpr>(n)) {
        l.head("CastExpr").text("type", x->target_type).text("script", x->target_script);
        l.child([this, x] { node("operand", x->operand.get()); });
        return true;
    }
    if (auto* x = node_cast<const LambdaExpr>(n)) {
        l.head("LambdaExpr").at("end", {x->end_line, x->end_column}).child([this, x] {
            typed_names("parameters", x->parameters);
            node("body", x->body.get());
        });
        return true;
    }
    if (auto* x = node_cast<const ArrayLiteralExpr>(n)) {
        l.head("ArrayLiteralExpr").child([this, x] { expressions("elements", x->elements); });
        return true;
    }
    return false;
}

} // namespace

// Starts with a fresh Dumper, so calls share no state. Top statements have no label and no
// indentation, and an empty program gives an empty string.
std::string dump_program(const StatementList& program) {
    Dumper dumper;
    for (const auto& statement : program) dumper.node(nullptr, statement.get());
    return dumper.text();
}

// Writes one entry after another in the given order, without sorting. A diagnostic at 3:7 in
// section "lib" at 2:1 gives "3:7: message [lib @2:1]"; with no section name the bracket is left
// out, whatever its line and column hold. The message is copied without escaping.
std::string dump_diagnostics(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        text += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
        if (!d.section.empty())
            text +=
                " [" + d.section + " @" + std::to_string(d.section_line) + ":" + std::to_string(d.section_column) + "]";
        text += "\n";
    }
    return text;
}

} // namespace ZOQ::Compiler
