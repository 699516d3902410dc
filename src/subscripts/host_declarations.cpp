// Registration of the compiled program's declaration lines: enums, reference,
// held and value types, funcdefs and members, tried on throw-away engines
// before they go into the process engine.
#include <cstdio>
#include <cstring>

#include "access_masks.h"
#include "host_bridge.h"

namespace zoq_subscripts {

namespace {

// Upper bound on the trial rounds in register_host_declarations. A further round runs when the
// last one excluded at least one more held line, so the loop usually ends before this limit.
constexpr int trial_passes = 8;

using DirectProperties = std::unordered_set<std::string>;

// Sets and resets the engine's default namespace and access mask around one entry.
class DefaultScope {
public:
    // Both settings live on the engine, so every registration and every lookup by name made while
    // the scope is alive uses this namespace and mask.
    DefaultScope(asIScriptEngine* engine, const std::string& name_space, asDWORD mask) : engine_(engine) {
        engine_->SetDefaultNamespace(name_space.c_str());
        engine_->SetDefaultAccessMask(mask);
    }
    // Resets to fixed defaults, not to the values found on entry. Scopes on the same engine must
    // therefore not be nested: the end of an inner one would strip the outer one's namespace and
    // mask.
    ~DefaultScope() {
        engine_->SetDefaultNamespace("");
        engine_->SetDefaultAccessMask(general_mask);
    }
    DefaultScope(const DefaultScope&) = delete;
    DefaultScope& operator=(const DefaultScope&) = delete;

private:
    // Not owned; the engine must outlive the scope.
    asIScriptEngine* engine_;
};

// Tells the process engine from the trial and check engines. Function ids are meaningful for the
// engine that issued them, so they are recorded for this one alone.
bool is_live(asIScriptEngine* engine) { return engine == process_engine(); }

// Payload is a qualified name, then optionally a blank and comma-separated NAME=VALUE items. With
// "ui::Side Left=0,Right=1" the enum gets two values; without a blank it is registered with no
// values and still counts as a success.
bool register_enum_line(asIScriptEngine* engine, const std::string& payload) {
    const size_t blank = payload.find(' ');
    std::string name_space, name;
    split_qualified_name(payload.substr(0, blank), name_space, name);
    DefaultScope scope(engine, name_space, 1);
    if (engine->RegisterEnum(name.c_str()) < 0) return false;
    if (blank == std::string::npos) return true;
    const std::string items = payload.substr(blank + 1);
    // For "A=1,B=2" (7 characters) start goes 0, 4, 8 and the loop ends. Because end is set to the
    // size when no comma is left, start ends up one past it, which is what stops the loop. An
    // empty list or a trailing comma yields one empty item, skipped below.
    for (size_t start = 0; start <= items.size();) {
        size_t end = items.find(',', start);
        if (end == std::string::npos) end = items.size();
        const std::string item = items.substr(start, end - start);
        start = end + 1;
        const size_t equals = item.find('=');
        long long value = 0;
        // An item without "=" or with an unreadable number is passed over without failing the
        // line; a value refused by the engine does fail it.
        if (equals == std::string::npos || !read_number(item.substr(equals + 1), value)) continue;
        if (engine->RegisterEnumValue(name.c_str(), item.substr(0, equals).c_str(), int(value)) < 0) return false;
    }
    return true;
}

// MASK QUALIFIED: the mask, the namespace and the name.
bool read_mask_and_name(const std::string& payload, asDWORD& mask, std::string& name_space, std::string& name) {
    const size_t blank = payload.find(' ');
    long long number = 0;
    if (blank == std::string::npos || !read_number(payload.substr(0, blank), number)) return false;
    // The number is read as a long long first because a full mask such as 4294967295 does not fit
    // a signed 32-bit integer.
    mask = asDWORD(number);
    split_qualified_name(payload.substr(blank + 1), name_space, name);
    return true;
}

// Registers a reference type, whose size is given as 0 because scripts handle it by reference,
// together with the two counting behaviours it needs. The three calls are chained, so the first
// refusal makes the whole line fail.
bool register_type_line(asIScriptEngine* engine, const std::string& payload, bool enter) {
    asDWORD mask = 0;
    std::string name_space, name;
    if (!read_mask_and_name(payload, mask, name_space, name)) return false;
    DefaultScope scope(engine, name_space, mask);
    const bool registered =
        engine->RegisterObjectType(name.c_str(), 0, asOBJ_REF) >= 0 &&
        engine->RegisterObjectBehaviour(name.c_str(), asBEHAVE_ADDREF, "void f()",
                                        asFUNCTION(program_reference_add_ref), asCALL_GENERIC) >= 0 &&
        engine->RegisterObjectBehaviour(name.c_str(), asBEHAVE_RELEASE, "void f()",
                                        asFUNCTION(program_reference_release), asCALL_GENERIC) >= 0;
    // The type info pointer belongs to its engine, so it is stored only when enter is set;
    // pointers from a trial engine would dangle once that engine is released. The lookup by name
    // has to happen while scope still holds the type's namespace.
    if (registered && enter) host_registries().reference_types.insert(engine->GetTypeInfoByName(name.c_str()));
    return registered;
}

// Registers an 8-byte value type with a destructor but no constructor. Constructors arrive later
// as "hconstruct" members. AngelScript wants both on a value type that is not plain data, so a
// held type whose constructors were all refused makes a build fail, which the check engine brings
// to light.
bool register_held_line(asIScriptEngine* engine, const std::string& payload, bool enter) {
    asDWORD mask = 0;
    std::string name_space, name;
    if (!read_mask_and_name(payload, mask, name_space, name)) return false;
    DefaultScope scope(engine, name_space, mask);
    const bool registered = engine->RegisterObjectType(name.c_str(), 8, asOBJ_VALUE | asOBJ_APP_CLASS) >= 0 &&
                            engine->RegisterObjectBehaviour(name.c_str(), asBEHAVE_DESTRUCT, "void f()",
                                                            asFUNCTION(held_destruct), asCALL_GENERIC) >= 0;
    if (registered && enter) host_registries().held_types.insert(engine->GetTypeInfoByName(name.c_str()));
    return registered;
}

// The detail field holds the size in bytes, which must be positive. The type is plain data, so it
// needs no constructor or destructor and is copied bytewise. The recorded size is what
// direct_field_fits later compares a field against.
bool register_value_record(asIScriptEngine* engine, const MemberRecord& record, bool enter) {
    long long size = 0;
    if (!read_number(record.detail, size) || size <= 0) return false;
    std::string name_space, name;
    split_qualified_name(record.owner, name_space, name);
    DefaultScope scope(engine, name_space, record.mask);
    if (engine->RegisterObjectType(name.c_str(), int(size), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS) < 0)
        return false;
    if (enter) host_registries().value_type_sizes[engine->GetTypeInfoByName(name.c_str())] = uint64_t(size);
    return true;
}

// Payload is a mask, a blank and a full declaration. The namespace has to be cut out of the
// declaration and set as the engine default instead: "1 void ui::Callback(int)" becomes "void
// Callback(int)" registered in namespace ui. Without a "(" or a blank before it, the text goes to
// the engine unchanged, in the global namespace.
bool register_funcdef_line(asIScriptEngine* engine, const std::string& payload) {
    const size_t blank = payload.find(' ');
    long long mask = 0;
    if (blank == std::string::npos || !read_number(payload.substr(0, blank), mask)) return false;
    std::string declaration = payload.substr(blank + 1);
    std::string name_space;
    const size_t open = declaration.find('(');
    const size_t name_start = open == std::string::npos ? open : declaration.rfind(' ', open);
    if (name_start != std::string::npos) {
        std::string name;
        split_qualified_name(declaration.substr(name_start + 1, open - name_start - 1), name_space, name);
        declaration = declaration.substr(0, name_start + 1) + name + declaration.substr(open);
    }
    DefaultScope scope(engine, name_space, asDWORD(mask));
    return engine->RegisterFuncdef(declaration.c_str()) >= 0;
}

// Decides whether scripts may read a field straight from memory at its offset. The script type,
// the size and the kind letter must all agree; otherwise the script would read the wrong bytes,
// and the caller falls back to an accessor.
bool direct_field_fits(asIScriptEngine* engine, int type_id, long long offset, unsigned long long size, char letter) {
    if (type_id < 0 || offset < 0) return false;
    // The primitive ids are consecutive: bool, then the signed and unsigned integers, then float
    // and double. So an int field described as "16 4 i" fits, while "16 8 i" fails on size and "16
    // 4 f" on the letter. Ids outside this range, enums included, go to the lookup below.
    if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) {
        const char expected = type_id >= asTYPEID_FLOAT ? 'f' : type_id == asTYPEID_BOOL ? 'b' : 'i';
        return letter == expected && unsigned(engine->GetSizeOfPrimitiveType(type_id)) == size;
    }
    // This file fills the sizes only when entering lines into the process engine, keyed by that
    // engine's type info. On trial and check engines an 'o' field thus takes the accessor route.
    const auto& sizes = host_registries().value_type_sizes;
    const auto found = sizes.find(engine->GetTypeInfoById(type_id));
    return letter == 'o' && found != sizes.end() && found->second == size;
}

// Detail has three parts split by bars: accessor declaration, property declaration, and "OFFSET
// SIZE LETTER", as in "int get_x() const|int x|16 4 i". The result is 0 for a direct property, the
// method id for an accessor, and negative on failure.
int register_field(asIScriptEngine* engine, const MemberRecord& record, DirectProperties& direct) {
    const size_t bar = record.detail.find('|');
    const size_t second_bar = bar == std::string::npos ? bar : record.detail.find('|', bar + 1);
    if (second_bar == std::string::npos) return -1;
    const std::string accessor = record.detail.substr(0, bar);
    const std::string property = record.detail.substr(bar + 1, second_bar - bar - 1);
    long long offset = -1;
    unsigned long long size = 0;
    char letter = '-';
    // The starting values matter: if the text cannot be parsed, offset stays -1 and
    // direct_field_fits refuses the field, leaving the accessor.
    std::sscanf(record.detail.c_str() + second_bar + 1, "%lld %llu %c", &offset, &size, &letter);
    const size_t blank = property.find_last_of(" \t");
    std::string type = blank == std::string::npos ? property : property.substr(0, blank);
    const std::string field = blank == std::string::npos ? "" : property.substr(blank + 1);
    // The qualifier is dropped for the type check alone; the property is still registered with its
    // full declaration, so it stays read-only for scripts.
    if (type.compare(0, 6, "const ") == 0) type = type.substr(6);
    const char* owner = record.owner.c_str();
    if (direct_field_fits(engine, engine->GetTypeIdByDecl(type.c_str()), offset, size, letter) &&
        engine->RegisterObjectProperty(owner, property.c_str(), int(offset)) >= 0) {
        // Remembered as "Owner.field" so that a later "update" record for the same field can be
        // skipped.
        direct.insert(record.owner + "." + field);
        return 0;
    }
    // Reached when the field does not fit or the engine refuses the property. The auxiliary
    // pointer is really the record's number cast to a pointer and must not be dereferenced.
    return engine->RegisterObjectMethod(owner, accessor.c_str(), asFUNCTION(host_function_wrapper(1)), asCALL_GENERIC,
                                        reinterpret_cast<void*>(intptr_t(record.first)));
}

// The list pattern of a list factory declaration, 0 for none. The bridge
// generator publishes the kind as "list_factory"; both spellings are read.
int list_pattern(const std::string& declaration) {
    if (declaration.find("{repeat {string, string}}") != std::string::npos) return 1;
    if (declaration.find("{repeat {string, var@}}") != std::string::npos) return 2;
    if (declaration.find("{repeat var@}") != std::string::npos) return 3;
    return 0;
}

// The global function's name: the word before "(" after its last blank, "&" or "@".
std::string api_function_name(const std::string& owner, const std::string& declaration) {
    std::string head = declaration.substr(0, declaration.find('('));
    head.erase(head.find_last_not_of(' ') + 1);
    const size_t start = head.find_last_of(" &@");
    const std::string name = start == std::string::npos ? head : head.substr(start + 1);
    return owner.empty() ? name : owner + "::" + name;
}

// Routes one record by its kind. Fields, list factories and skipped setters return early; the rest
// leave a function id in result, which stays -1, a failure, for an unknown kind.
bool register_member_record(asIScriptEngine* engine, const MemberRecord& record, DirectProperties& direct) {
    struct Kind {
        const char* word;
        int mode;
    };
    static const Kind wrapped_kinds[] = {{"method", 1},    {"update", 3},     {"factory", 0},
                                         {"construct", 2}, {"hconstruct", 4}, {"hmethod", 5}};
    void* auxiliary = reinterpret_cast<void*>(intptr_t(record.first));
    const char* owner = record.owner.c_str();
    const char* text = record.detail.c_str();
    // "void set_" has 9 characters, so "void set_x(int)" yields "x". If that field is already a
    // direct property, scripts write to it without a setter and the record counts as done. This
    // relies on the field's record coming before its setter in the list.
    if (record.kind == "update" && record.detail.compare(0, 9, "void set_") == 0) {
        const size_t open = record.detail.find('(');
        if (open != std::string::npos && direct.count(record.owner + "." + record.detail.substr(9, open - 9)))
            return true;
    }
    if (record.kind == "field") {
        DefaultScope scope(engine, "", record.mask);
        return register_field(engine, record, direct) >= 0;
    }
    if (record.kind == "listfactory" || record.kind == "list_factory") {
        const int pattern = list_pattern(record.detail);
        DefaultScope scope(engine, "", record.mask);
        return pattern != 0 &&
               engine->RegisterObjectBehaviour(owner, asBEHAVE_LIST_FACTORY, text, asFUNCTION(host_list_factory),
                                               asCALL_GENERIC, reinterpret_cast<void*>(intptr_t(pattern))) >= 0;
    }
    int result = -1;
    if (record.kind == "api") {
        // The comparison is by name alone, so an overload of a built-in function with other
        // parameters is refused as well.
        if (host_registries().builtin_function_names.count(api_function_name(record.owner, record.detail)))
            return false;
        DefaultScope scope(engine, record.owner, record.mask);
        result = engine->RegisterGlobalFunction(text, asFUNCTION(host_function_wrapper(0)), asCALL_GENERIC, auxiliary);
    }
    for (const Kind& kind : wrapped_kinds) {
        if (record.kind != kind.word) continue;
        std::string name_space, type = record.owner;
        // Modes 4 and 5 belong to "hconstruct" and "hmethod", whose owner may carry a namespace.
        // For the other kinds the owner is used as it stands, in the global namespace.
        if (kind.mode >= 4) split_qualified_name(record.owner, name_space, type);
        DefaultScope scope(engine, name_space, record.mask);
        const asGENFUNC_t wrapper = host_function_wrapper(kind.mode);
        if (kind.mode == 0)
            result = engine->RegisterObjectBehaviour(type.c_str(), asBEHAVE_FACTORY, text, asFUNCTION(wrapper),
                                                     asCALL_GENERIC, auxiliary);
        else if (kind.mode == 2 || kind.mode == 4)
            result = engine->RegisterObjectBehaviour(type.c_str(), asBEHAVE_CONSTRUCT, text, asFUNCTION(wrapper),
                                                     asCALL_GENERIC, auxiliary);
        else
            result = engine->RegisterObjectMethod(type.c_str(), text, asFUNCTION(wrapper), asCALL_GENERIC, auxiliary);
    }
    if (result < 0) return false;
    if (is_live(engine)) {
        host_registries().handle_parameters[result] = released_handle_parameters(record.detail);
        if (record.owner == "string") host_registries().string_method_ids.insert(result);
    }
    return true;
}

// Registers the lines whose bit is set (every line without bits), in the
// order of the kinds; bits, when given, take each line's success.
void register_lines(asIScriptEngine* engine, const DeclarationLines& lines, std::vector<bool>* bits,
                    const std::vector<bool>* enabled, const std::unordered_set<std::string>& excluded_helds,
                    bool enter) {
    size_t index = 0;
    // Fresh for each call, since which fields are direct depends on the engine being filled.
    DirectProperties direct;
    auto run = [&](auto registration) {
        const bool wanted = enabled == nullptr || (*enabled)[index];
        const bool registered = wanted && registration();
        if (bits) (*bits)[index] = registered;
        // Advances for skipped and failed lines too; otherwise every later bit would belong to the
        // wrong line.
        index++;
    };
    for (const std::string& line : lines.enums) run([&] { return register_enum_line(engine, line); });
    for (const std::string& line : lines.types) run([&] { return register_type_line(engine, line, enter); });
    if (enter) {
        // Passing false keeps this type out of reference_types; its type info is stored separately
        // on the next line. It bypasses run, as it has no line and so no bit.
        register_type_line(engine, "4294967295 zoq_program_object", false);
        host_registries().program_object_type = engine->GetTypeInfoByName("zoq_program_object");
    }
    for (const std::string& line : lines.helds)
        run([&] { return !excluded_helds.count(line) && register_held_line(engine, line, enter); });
    for (const MemberRecord& record : lines.values) run([&] { return register_value_record(engine, record, enter); });
    for (const std::string& line : lines.funcdefs) run([&] { return register_funcdef_line(engine, line); });
    for (const MemberRecord& record : lines.members)
        run([&] { return register_member_record(engine, record, direct); });
}

size_t line_count(const DeclarationLines& lines) {
    return lines.enums.size() + lines.types.size() + lines.helds.size() + lines.values.size() + lines.funcdefs.size() +
           lines.members.size();
}

void collect_message_text(const asSMessageInfo* message, void* texts) {
    // Copies the text, as the message belongs to the engine and is valid only during the callback.
    if (message && message->message) static_cast<std::vector<std::string>*>(texts)->push_back(message->message);
}

// Reads the names from an engine that holds nothing but the runtime interface, so the set contains
// no function from the declaration lines. If the engine cannot be created or set up, the set gains
// nothing and no "api" record is refused for its name.
void collect_builtin_function_names() {
    asIScriptEngine* probe = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (probe == nullptr) return;
    if (register_runtime_interface(probe)) {
        for (asUINT i = 0; i < probe->GetGlobalFunctionCount(); i++) {
            asIScriptFunction* function = probe->GetGlobalFunctionByIndex(i);
            const std::string name_space = function->GetNamespace();
            host_registries().builtin_function_names.insert(
                name_space.empty() ? function->GetName() : name_space + "::" + function->GetName());
        }
    }
    probe->ShutDownAndRelease();
}

// Held lines whose type the check engine's build names in a "Type '...'" message.
void exclude_named_helds(const DeclarationLines& lines, const std::vector<std::string>& messages,
                         std::unordered_set<std::string>& excluded) {
    for (const std::string& message : messages) {
        const size_t start = message.find("Type '");
        const size_t end = start == std::string::npos ? start : message.find('\'', start + 6);
        if (end == std::string::npos) continue;
        const std::string named = message.substr(start + 6, end - start - 6);
        for (const std::string& line : lines.helds) {
            const std::string qualified = line.substr(line.find(' ') + 1);
            std::string name_space, name;
            split_qualified_name(qualified, name_space, name);
            // Both forms are compared because a message may give the name with or without its
            // namespace. A bare "Item" therefore excludes the held lines of that name in every
            // namespace.
            if (qualified == named || name == named) excluded.insert(line);
        }
    }
}

} // namespace

// AngelScript marks an engine as misconfigured once a registration is refused, and later builds on
// it fail. So each line is first tried on a trial engine, the survivors are built on a check
// engine, and the process engine gets only lines whose bit is set and that are not excluded.
void register_host_declarations(const std::string& text) {
    HostRegistries& registries = host_registries();
    registries.declarations_registered = true;
    const DeclarationLines lines = read_declaration_lines(text);
    release_function_index().store(lines.release_index);
    collect_builtin_function_names();
    std::vector<bool> bits(line_count(lines), false);
    std::unordered_set<std::string> excluded;
    for (int pass = 0; pass < trial_passes; pass++) {
        asIScriptEngine* trial = asCreateScriptEngine(ANGELSCRIPT_VERSION);
        const bool ready = trial != nullptr && register_runtime_interface(trial);
        // If the trial engine is not ready, every bit becomes false and the loop ends, so no
        // declaration line reaches the process engine.
        std::fill(bits.begin(), bits.end(), ready);
        if (ready) register_lines(trial, lines, &bits, nullptr, excluded, false);
        if (trial) trial->ShutDownAndRelease();
        if (!ready) break;
        // Declared before the check engine and outlives it, since the callback writes here until
        // that engine is released.
        std::vector<std::string> messages;
        asIScriptEngine* check = asCreateScriptEngine(ANGELSCRIPT_VERSION);
        if (check == nullptr) break;
        check->SetMessageCallback(asFUNCTION(collect_message_text), &messages, asCALL_CDECL);
        const bool check_ready = register_runtime_interface(check);
        // Uses the bits as a filter, so lines refused by the trial engine do not spoil this one's
        // configuration.
        register_lines(check, lines, nullptr, &bits, excluded, false);
        const size_t before = excluded.size();
        asIScriptModule* module = check->GetModule("zoq_configuration_check", asGM_ALWAYS_CREATE);
        // The script is an empty function, so a failed build points to the registered
        // configuration and not to the script. Building is what makes AngelScript verify that each
        // type has the behaviours it needs.
        if (module->AddScriptSection("check", "void zoq_configuration_check() {}") >= 0 && module->Build() < 0)
            exclude_named_helds(lines, messages, excluded);
        check->ShutDownAndRelease();
        // No new exclusion means another round would give the same bits. Otherwise the round is
        // repeated, because dropping a held type can also invalidate funcdefs and members that
        // mention it.
        if (!check_ready || excluded.size() == before) break;
    }
    register_lines(process_engine(), lines, nullptr, &bits, excluded, true);
    process_engine()->SetDefaultAccessMask(general_mask);
    clear_thread_errors();
}

} // namespace zoq_subscripts
