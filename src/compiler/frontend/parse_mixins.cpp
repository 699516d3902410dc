/*
 * Copies the members of mixin classes into the classes that list them as a base, then removes the
 * mixins from the program. include_mixins gathers the mixins, replaces each in a base list by its
 * own bases and calls include_mixin, which parses the mixin's body again for each class that
 * includes it. This needs the finished declarations as well as the token list, since mixin_bodies
 * gives the place of a body as a cursor value.
 */
#include <algorithm>

#include "frontend/parser.h"

namespace ZOQ::Compiler {
namespace {

using K = TokenKind;

// Reaches classes in nested namespaces too. visit is passed by value, so a callable has to share
// its results through references.
template <class Visit>
void for_each_class(StatementList& list, Visit visit) {
    for (std::unique_ptr<Stmt>& statement : list) {
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get())) for_each_class(space->members, visit);
        if (auto* type = node_cast<ClassDeclStmt>(statement.get())) visit(*type);
    }
}

void remove_mixins(StatementList& list) {
    std::erase_if(list, [](const std::unique_ptr<Stmt>& statement) {
        const auto* type = node_cast<ClassDeclStmt>(statement.get());
        return type && type->is_mixin;
    });
    for (std::unique_ptr<Stmt>& statement : list)
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get())) remove_mixins(space->members);
}

// "A::B" gives "B", and a name without "::" is returned whole, so mixins are matched whatever
// scope is written before them.
std::string last_name(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

// Parameter types alone tell overloads apart: f with an int and a float gives "f(int,float,)". The
// return type plays no part.
std::string signature(const FuncDeclStmt& function) {
    std::string text = function.name + "(";
    for (const Parameter& parameter : function.parameters) text += parameter.type_script.str() + ",";
    return text + ")";
}

// What the class declares itself, which the mixin's members of the same name or signature leave in place.
bool declared_by(const ClassDeclStmt& node, const Stmt& member) {
    const auto* field = node_cast<const VarDeclStmt>(&member);
    const auto* function = node_cast<const FuncDeclStmt>(&member);
    for (const std::unique_ptr<Stmt>& own : node.members) {
        if (field) {
            if (const auto* other = node_cast<const VarDeclStmt>(own.get()); other && other->name == field->name)
                return true;
            // Variables declared together sit in one group, so its entries have to be searched as
            // well.
            if (const auto* group = node_cast<const VarDeclGroupStmt>(own.get()))
                for (const auto& other : group->declarations)
                    if (other->name == field->name) return true;
        }
        if (const auto* other = node_cast<const FuncDeclStmt>(own.get());
            function && other && signature(*other) == signature(*function))
            return true;
    }
    return false;
}

} // namespace

void Parser::include_mixins(StatementList& program) {
    if (mixin_bodies.empty()) return;
    std::map<std::string, const ClassDeclStmt*> mixins;
    for_each_class(program, [&](ClassDeclStmt& type) {
        if (type.is_mixin && mixin_bodies.count(type.name)) mixins[type.name] = &type;
    });
    // A second pass, so that a class may stand before the mixin it uses.
    for_each_class(program, [&](ClassDeclStmt& type) {
        if (type.is_mixin) return;
        // i advances in the body because the list changes. With bases A, M, B and a mixin M based
        // on C and D, the list becomes A, C, D, B and i goes from 1 to 3.
        for (size_t i = 0; i < type.base_scripts.size();) {
            const auto found = mixins.find(last_name(type.base_scripts[i]));
            if (found == mixins.end()) {
                ++i;
                continue;
            }
            // The mixin's own bases take its place in the list.
            const ClassDeclStmt& mixin = *found->second;
            // The three lists run parallel, so each erase and insert must be done on all of them.
            type.base_types.erase(type.base_types.begin() + i);
            type.base_scripts.erase(type.base_scripts.begin() + i);
            type.base_positions.erase(type.base_positions.begin() + i);
            type.base_types.insert(type.base_types.begin() + i, mixin.base_types.begin(), mixin.base_types.end());
            type.base_scripts.insert(type.base_scripts.begin() + i, mixin.base_scripts.begin(),
                                     mixin.base_scripts.end());
            type.base_positions.insert(type.base_positions.begin() + i, mixin.base_positions.begin(),
                                       mixin.base_positions.end());
            i += mixin.base_scripts.size();
            include_mixin(type, mixin, mixin_bodies[mixin.name]);
        }
    });
    // Must come last, as mixins holds plain pointers to the nodes destroyed here.
    remove_mixins(program);
}

// The mixin's members come first (each member's access label is followed by "public" again).
void Parser::include_mixin(ClassDeclStmt& node, const ClassDeclStmt& mixin, uint64_t body) {
    const SavedState saved = save_state();
    cursor = body;
    ClassDeclStmt copy;
    // The body is read with the including class as the current one, while parse_class_member is
    // given the mixin's name.
    const std::string saved_class = std::exchange(current_class, node.name);
    while (!recovering && !check_token(K::right_brace) && !is_at_end() && parse_class_member(copy, mixin.name, false)) {
    }
    current_class = saved_class;
    restore_state(saved);
    StatementList included;
    for (std::unique_ptr<Stmt>& member : copy.members) {
        // Members taken from an earlier mixin already belong to node, so they win over later ones
        // too.
        if (declared_by(node, *member)) continue;
        mark_method(node, member.get());
        included.push_back(std::move(member));
    }
    node.members.insert(node.members.begin(), std::make_move_iterator(included.begin()),
                        std::make_move_iterator(included.end()));
}

} // namespace ZOQ::Compiler
