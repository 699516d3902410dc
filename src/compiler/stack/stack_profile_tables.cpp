/*
 * Ties measured stack records to the declarations of a program, checks the depths recorded for
 * their calls and writes the records as C++ constants. The record id holds these steps together:
 * the table name made from it is stored with the declaration and written in the generated text, so
 * ids must be unique within one measurement. The mapping marks each record it hands out as used,
 * and the search for generated constructors skips marked ones, so records have to arrive unmarked.
 * Profiles are keyed by the address of the syntax node, which ties them to the lifetime of the
 * tree.
 */
#include "stack/stack_profile_tables.h"

#include <cctype>
#include <tuple>

namespace ZOQ::Compiler {

namespace {

// Bytes from 0x80 up keep UTF-8 names whole and '~' keeps a destructor's name, while ':' ends a
// name and so cuts off its scope. The parameter is unsigned because isalnum is undefined for
// negative values other than EOF.
bool name_byte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '~' || c >= 0x80; }

// The first key, in key order, under which calls were measured at several offsets.
template <typename Key>
const Key* first_ambiguous(const std::map<Key, std::set<int32_t>>& offsets, const std::set<Key>& considered) {
    // Equal offsets collapse in the set, so a call measured twice at offset 1 passes, while
    // offsets 1 and 2 give size 2 and are ambiguous. The result points into the map and is valid
    // as long as the map is.
    for (const auto& [key, found] : offsets)
        if (found.size() > 1 && considered.count(key)) return &key;
    return nullptr;
}

void add_error(std::vector<Diagnostic>& diagnostics, std::string message, const std::string& file, int32_t line,
               int32_t column) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.file = file;
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    diagnostics.push_back(std::move(diagnostic));
}

using CalleeKey = std::tuple<int32_t, int32_t, std::string>;

// The offsets of a function's calls per call position and callee and per
// statement. System calls are told apart by their callee too: a foreach
// loop calls its container's iteration methods from the one position.
struct CallOffsets {
    // The first two maps are keyed by the position of the call token, the third by the position of
    // the statement, and the third takes source calls only.
    std::map<CalleeKey, std::set<int32_t>> system, source, statement;
    // These sets choose which keys are checked. The first two repeat all keys of their maps, but
    // conditional_keys names only statements with at least one conditional call.
    std::set<CalleeKey> system_keys, source_keys, conditional_keys;
};

CallOffsets call_offsets(const MeasuredFunction& function) {
    CallOffsets offsets;
    for (const MeasuredCall& call : function.calls) {
        if (!call.source_call && call.call_line >= 1) {
            CalleeKey key{call.call_line, call.call_column, call.callee};
            offsets.system[key].insert(call.offset);
            offsets.system_keys.insert(key);
        }
        if (!call.source_call) continue;
        if (call.call_line >= 1) {
            CalleeKey key{call.call_line, call.call_column, call.callee};
            offsets.source[key].insert(call.offset);
            offsets.source_keys.insert(key);
        }
        // Source calls are collected by statement even when their call position is unknown.
        CalleeKey key{call.line, call.column, call.callee};
        offsets.statement[key].insert(call.offset);
        // One conditional call is enough to have the whole statement checked. With a conditional
        // call at offset 1 and a plain one at offset 3 to the same callee, the set is {1, 3} and
        // the statement is rejected; without the conditional call the same offsets are accepted.
        if (call.conditional) offsets.conditional_keys.insert(key);
    }
    return offsets;
}

// Checks one kind of call (0 system calls, 1 source calls, 2 conditional
// statements) of one function.
bool check_calls(int check, const MeasuredFunction& function, const CallOffsets& offsets,
                 std::vector<Diagnostic>& diagnostics) {
    const char prefix[] = "scripting.max_stack_size: ";
    // The system check reports the position of the call token, as the source check does; the
    // conditional check reports that of the statement.
    if (check == 0) {
        const CalleeKey* at = first_ambiguous(offsets.system, offsets.system_keys);
        if (!at) return true;
        add_error(diagnostics,
                  std::string(prefix) +
                      "the reference compiler measured ambiguous system calls at this source position",
                  function.section, std::get<0>(*at), std::get<1>(*at));
        return false;
    }
    // The statement map is searched only under the conditional keys, so differing depths in an
    // unconditional statement are no error here.
    const CalleeKey* at = check == 1 ? first_ambiguous(offsets.source, offsets.source_keys)
                                     : first_ambiguous(offsets.statement, offsets.conditional_keys);
    if (!at) return true;
    std::string message =
        check == 1 ? "the reference compiler measured ambiguous source calls at this source position"
                   : "calls of '" + std::get<2>(*at) + "' in this conditional statement use different stack depths";
    add_error(diagnostics, prefix + message, function.section, std::get<0>(*at), std::get<1>(*at));
    return false;
}

std::string site_entries(const std::vector<const MeasuredCall*>& calls,
                         const std::map<std::string, const MeasuredFunction*>& declarations) {
    std::string entries;
    for (const MeasuredCall* call : calls) {
        // A callee is found by its full declaration text. One without a record, such as a system
        // function, gets id 0 and 0 arguments; 0 is free for this because record ids start at 1.
        auto found = declarations.find(call->callee);
        uint32_t id = found == declarations.end() ? 0 : found->second->id;
        int32_t arguments = found == declarations.end() ? 0 : found->second->arguments;
        // The values are written by position, so their order has to match the members of
        // stack_site. A call at 3:3, occurrence 0, to record 1 with 1 argument, offset 1 and token
        // at 3:7 becomes {3, 3, 0, 1, 1, 1, 3, 7}. The comma after each entry is allowed in a C++
        // initialiser, even the last.
        entries += "{" + std::to_string(call->line) + ", " + std::to_string(call->column) + ", " +
                   std::to_string(call->occurrence) + ", " + std::to_string(id) + ", " + std::to_string(arguments) +
                   ", " + std::to_string(call->offset) + ", " + std::to_string(call->call_line) + ", " +
                   std::to_string(call->call_column) + "},";
    }
    return entries;
}

// Walks the declarations and gives each its record. A failed lookup clears ok and the walk goes
// on, so one run reports all declarations that lack a record. It keeps references to the caller's
// vectors, and these must outlive it.
class DeclarationWalk {
public:
    DeclarationWalk(std::vector<MeasuredFunction>& functions, DeclarationStackProfiles& profiles,
                    std::vector<Diagnostic>& diagnostics)
        : functions(functions), profiles(profiles), diagnostics(diagnostics) {}

    // The prefix is the scope gathered so far: class A inside namespace ns is passed on as
    // "ns::A", the form compared with a record's object. Global functions need no prefix, because
    // they are looked up by their bare name, file and line.
    void statements(const StatementList& list, const std::string& prefix) {
        for (const std::unique_ptr<Stmt>& statement : list) {
            // An internal statement is skipped with all that it contains.
            if (statement->internal) continue;
            if (auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
                statements(space->members, prefix.empty() ? space->name : prefix + "::" + space->name);
            else if (auto* function = node_cast<const FuncDeclStmt>(statement.get()))
                global_function(*function);
            else if (auto* type = node_cast<const ClassDeclStmt>(statement.get()))
                class_declaration(*type, prefix.empty() ? type->name : prefix + "::" + type->name);
        }
    }

    bool ok = true;

private:
    static int32_t first_line(const FuncDeclStmt& function) {
        return function.return_type_position.line ? function.return_type_position.line : function.line;
    }
    // The test is on the line here too, so that line and column come from the same token.
    static int32_t first_column(const FuncDeclStmt& function) {
        return function.return_type_position.line ? function.return_type_position.column : function.column;
    }

    MeasuredFunction* find(const FuncDeclStmt& function, const std::string& name, const std::string& owner,
                           const std::set<std::string>& kinds) {
        return find_measured_function(functions, function.file.str(), first_line(function), name, owner, kinds);
    }

    void fail(const FuncDeclStmt& function, const std::string& message) {
        add_error(diagnostics, "scripting.max_stack_size: " + message, function.file.str(), first_line(function),
                  first_column(function));
        ok = false;
    }

    std::string candidates(const std::string& name) const {
        std::string list;
        for (const MeasuredFunction& f : functions)
            if (declared_function_name(f.declaration) == name)
                list += (list.empty() ? " (measured: " : "; ") + f.section + " line " + std::to_string(f.row) + " " +
                        f.kind;
        return list.empty() ? " (not measured)" : list + ")";
    }

    // The mark keeps class_declaration from giving the same record out again.
    std::string take(MeasuredFunction& record) {
        record.used = true;
        return stack_profile_name(record.id);
    }

    void global_function(const FuncDeclStmt& function) {
        if (!function.body) return;
        if (MeasuredFunction* record = find(function, function.name, "", {"global"})) {
            profiles.functions[&function].stack_profile = take(*record);
            return;
        }
        fail(function, "the reference compiler measured no single function '" + function.name + "' here" +
                           candidates(function.name) + " [" + function.file.str() + " line " +
                           std::to_string(first_line(function)) + "]");
    }

    void member(const FuncDeclStmt& function, const std::string& class_name, const std::string& owner) {
        if (!function.body) return;
        // A script constructor has two records on its line, one that constructs the object and one
        // for the factory, and needs both.
        if (function.is_constructor) {
            MeasuredFunction* construct = find(function, class_name, owner, {"construct"});
            MeasuredFunction* factory = find(function, class_name, owner, {"factory"});
            // Both are tested before either is taken, so a constructor with only one of them marks
            // no record as used.
            if (!construct || !factory)
                return fail(function, "the reference compiler measured no single constructor here");
            profiles.functions[&function] = {take(*construct), take(*factory)};
            return;
        }
        // The '~' has to be added because declared_function_name keeps it: "A::~A()" yields "~A".
        std::string name = function.is_destructor ? "~" + class_name : function.name;
        MeasuredFunction* record = find(function, name, owner, {function.is_destructor ? "destruct" : "method"});
        if (!record)
            return fail(function, "the reference compiler measured no single method '" + function.name + "' here");
        profiles.functions[&function].stack_profile = take(*record);
    }

    void class_declaration(const ClassDeclStmt& type, const std::string& owner) {
        // Written members take their records first; the loop below then looks only at what is
        // left.
        for (const std::unique_ptr<Stmt>& statement : type.members)
            if (auto* function = node_cast<const FuncDeclStmt>(statement.get()); function && !function->internal)
                member(*function, type.name, owner);
        ClassStackProfiles& slots = profiles.classes[&type];
        for (MeasuredFunction& record : functions) {
            // Row 0 marks a function that the reference compiler generated. Only factories and
            // constructors of exactly this class are of interest here.
            if (record.object != owner || record.row != 0 || record.used ||
                (record.kind != "factory" && record.kind != "construct"))
                continue;
            // A reference parameter in the declaration tells a generated copy constructor or
            // factory from the default one, which has no such text.
            bool copy = record.declaration.find("&inout") != std::string::npos;
            bool factory = record.kind == "factory";
            std::string& slot = copy ? (factory ? slots.copy_factory : slots.copy_constructor)
                                     : (factory ? slots.default_factory : slots.default_constructor);
            slot = take(record);
        }
    }

    std::vector<MeasuredFunction>& functions;
    DeclarationStackProfiles& profiles;
    std::vector<Diagnostic>& diagnostics;
};

} // namespace

// The records are not const because the walk marks them. On failure the profiles still hold the
// declarations that did match.
bool map_measured_functions(const StatementList& program, std::vector<MeasuredFunction>& functions,
                            DeclarationStackProfiles& profiles, std::vector<Diagnostic>& diagnostics) {
    DeclarationWalk walk(functions, profiles, diagnostics);
    walk.statements(program, "");
    return walk.ok;
}

// Declarations, the anonymous table and the written constants all take the name from here, so the
// references in generated code agree with the definitions. Id 2 gives "zoq_stack_profile_2".
std::string stack_profile_name(uint32_t id) { return "zoq_stack_profile_" + std::to_string(id); }

std::string declared_function_name(const std::string& declaration) {
    // For "void ns::A::run (int)" the search stops at the parenthesis, steps back over the space,
    // then collects name bytes backwards until the colon, which leaves "run". A text without a
    // parenthesis gives an empty name.
    size_t end = declaration.find('(');
    if (end == std::string::npos) return {};
    while (end > 0 && declaration[end - 1] == ' ') end--;
    size_t start = end;
    while (start > 0 && name_byte(static_cast<unsigned char>(declaration[start - 1]))) start--;
    return declaration.substr(start, end - start);
}

MeasuredFunction* find_measured_function(std::vector<MeasuredFunction>& functions, const std::string& file,
                                         int32_t line, const std::string& name, const std::string& owner,
                                         const std::set<std::string>& kinds) {
    // Cuts the scope from the owner: in "ns::A" the last colon is at index 3, so the name starts
    // at 4 and is "A". An owner without a colon is kept whole.
    std::string owner_name = owner.substr(owner.rfind(':') == std::string::npos ? 0 : owner.rfind(':') + 1);
    MeasuredFunction* match = nullptr;
    for (MeasuredFunction& function : functions) {
        if (function.section != file || function.row != line || !kinds.count(function.kind) || function.object != owner)
            continue;
        // A factory is also accepted when the wanted name is that of its class, whatever name its
        // own declaration yields.
        if (declared_function_name(function.declaration) != name && !(function.kind == "factory" && name == owner_name))
            continue;
        // Two overloads on one line cannot be told apart by these criteria, so a second match
        // gives null instead of a guess.
        if (match) return nullptr;
        match = &function;
    }
    return match;
}

bool check_stack_profiles(std::vector<MeasuredFunction>& functions, LambdaStackProfiles& anonymous,
                          std::vector<Diagnostic>& diagnostics) {
    // Entries of an earlier measurement would otherwise stay beside the new ones.
    anonymous.clear();
    for (MeasuredFunction& function : functions) {
        // A '$' in the declaration is what marks a function as anonymous. It has no name to look
        // up, so its key is its place: section game.zoq, row 7, column 12 gives "game.zoq\n7:12".
        if (function.declaration.find('$') == std::string::npos) continue;
        anonymous[function.section + "\n" + std::to_string(function.row) + ":" + std::to_string(function.column)] = {
            stack_profile_name(function.id), function.declaration};
        function.used = true;
    }
    // The offsets are gathered once for the three checks and share their index with the functions.
    std::vector<CallOffsets> offsets;
    for (const MeasuredFunction& function : functions) offsets.push_back(call_offsets(function));
    // The kind of check is the outer loop, so an ambiguous system call in the last function is
    // reported before an ambiguous source call in the first.
    for (int check = 0; check < 3; check++)
        for (size_t n = 0; n < functions.size(); n++)
            if (!check_calls(check, functions[n], offsets[n], diagnostics)) return false;
    return true;
}

std::string write_stack_profile_tables(const std::vector<MeasuredFunction>& functions) {
    std::map<std::string, const MeasuredFunction*> declarations;
    // When several records share a declaration text, the first one keeps the entry, and calls to
    // that text get its id and argument count.
    for (const MeasuredFunction& function : functions) declarations.try_emplace(function.declaration, &function);
    std::string text = "// Stack requirements measured by the reference compiler (scripting.max_stack_size).\n";
    for (const MeasuredFunction& function : functions) {
        std::string name = stack_profile_name(function.id);
        std::vector<const MeasuredCall*> source, system;
        // Splitting keeps the report's order within each group.
        for (const MeasuredCall& call : function.calls) (call.source_call ? source : system).push_back(&call);
        const char site[] = "inline constexpr ::ZOQ_NativeExecution::stack_site ";
        // The arrays come before the profile because it refers to them by name. A group without
        // calls gets no array, since C++ has no empty arrays, and the profile then holds nullptr
        // and the count 0.
        if (!source.empty()) text += site + name + "_calls[] = {" + site_entries(source, declarations) + "};\n";
        if (!system.empty()) text += site + name + "_system[] = {" + site_entries(system, declarations) + "};\n";
        // The order is id, needed, variables, arguments, returned, then pointer and count for the
        // source calls and again for the system calls.
        text += "inline constexpr ::ZOQ_NativeExecution::stack_profile " + name + " = {" + std::to_string(function.id) +
                ", " + std::to_string(function.needed) + ", " + std::to_string(function.variables) + ", " +
                std::to_string(function.arguments) + ", " + std::to_string(function.returned) + ", " +
                (source.empty() ? "nullptr" : name + "_calls") + ", " + std::to_string(source.size()) + ", " +
                (system.empty() ? "nullptr" : name + "_system") + ", " + std::to_string(system.size()) + "};\n";
    }
    return text;
}

} // namespace ZOQ::Compiler
