// Writer and reader of the textual engine configuration.
#include "engine_configuration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zoq_subscripts {

namespace {

using String = std::string;

// Bounds the loop in Writer::write, which therefore emits "ep" lines for ids 0 to 40.
constexpr int property_count = 41;
// Size of the buffer for one line including its terminating null, so the longest line accepted has
// 999 characters, the number named in the error message below.
constexpr size_t line_limit = 1000;

// Puts a backslash before each double quote, so that a declaration with a string default argument
// can sit inside a quoted word: f("a") becomes f(\"a\"). Other characters, backslashes included,
// pass through unchanged.
String escaped(const String& text) {
    String result;
    for (char c : text) {
        if (c == '"') result += '\\';
        result += c;
    }
    return result;
}

// Undoes escaped by dropping a backslash that stands directly before a quote. A backslash before
// anything else stays, since escaped never added it.
String unescaped(const String& text) {
    String result;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"')) result += text[i];
    return result;
}

// Adds the outer quotes without escaping, so text that may itself contain quotes has to go through
// escaped first.
String quoted(const String& text) { return "\"" + text + "\""; }

// Writes bare hexadecimal digits with no 0x prefix; the reader parses them in base 16. The largest
// 32-bit mask takes eight digits, well within the buffer.
String hex(asDWORD mask) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(mask));
    return buffer;
}

// The namespace is left out of the declaration because a separate "namespace" entry carries it.
// The property marker is added by hand so that an accessor is still one after it has been read
// back.
String function_declaration(asIScriptFunction* function, bool object_name) {
    String text = function->GetDeclaration(object_name, false, true);
    if (function->IsProperty()) text += " property";
    return text;
}

// A funcdef of an object type is named through the type's declaration, so
// that a template's member funcdef keeps its "<T>".
String funcdef_declaration(asIScriptEngine* engine, asITypeInfo* funcdef) {
    asIScriptFunction* signature = funcdef->GetFuncdefSignature();
    asITypeInfo* parent = funcdef->GetParentType();
    if (!parent) return signature->GetDeclaration(true, false, true);
    // Starts from the declaration without an object name, then inserts the parent's type
    // declaration before the function name. With parent array<T>, "bool less(const T&in)" becomes
    // "bool array<T>::less(const T&in)". Searching for the name together with "(" avoids matching
    // the same letters in the return type.
    String text = signature->GetDeclaration(false, false, true);
    size_t name = text.find(String(signature->GetName()) + "(");
    if (name == String::npos) return signature->GetDeclaration(true, false, true);
    return text.substr(0, name) + engine->GetTypeDeclaration(parent->GetTypeId()) + "::" + text.substr(name);
}

// The writer's current namespace and access mask.
class Writer {
public:
    Writer(asIScriptEngine* engine, std::ostream& out) : engine(engine), out(out) {}

    // The mask is a running state in the text: the reader applies it to every entry that follows
    // until the next "access" line. It is therefore written only on a change, and must be set
    // before the entry it belongs to.
    void access(asDWORD mask) {
        if (mask == current_access) return;
        current_access = mask;
        out << "access " << hex(mask) << "\n";
    }

    // Treats null as the global namespace. A change is also made on the engine itself, so the
    // engine's default namespace moves along during writing and write has to reset it at the end.
    void name_space(const char* name) {
        String ns = name ? name : "";
        if (ns == current_namespace) return;
        current_namespace = ns;
        engine->SetDefaultNamespace(ns.c_str());
        out << "namespace " << quoted(ns) << "\n";
    }

    // Emits the sections in the order the reader must register them: enums and types come before
    // the members, functions and properties whose declarations name them. The engine's default
    // namespace is used as working state and is left as the global one.
    void write() {
        engine->SetDefaultNamespace("");
        out << "// AngelScript " << asGetLibraryVersion() << "\n";
        out << "// Lib options " << asGetLibraryOptions() << "\n";
        out << "// Engine properties\n";
        for (int p = 0; p < property_count; ++p)
            out << "ep " << p << " " << engine->GetEngineProperty(static_cast<asEEngineProp>(p)) << "\n";
        // Saved after the property loop above, so the text holds the engine's own setting and not
        // the temporary 1. While it is 1, default arrays are spelled as templates, such as
        // array<int> and not int[]. The reader needs this because "defarray" is the last entry it
        // meets.
        asPWORD expand = engine->GetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL);
        engine->SetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL, 1);
        enums();
        types();
        out << "\n// Template type members\n";
        // Template members go first because the engine builds an instance such as array<int> from
        // the members its template has at that time, and a member of another type may name such an
        // instance. The set is filled by types, which must already have run.
        for (asITypeInfo* type : templates) members(type);
        out << "\n// Type members\n";
        for (asUINT i = 0; i < engine->GetObjectTypeCount(); ++i) {
            asITypeInfo* type = engine->GetObjectTypeByIndex(i);
            if (!templates.count(type)) members(type);
        }
        functions();
        properties();
        out << "\n// String factory\n";
        name_space("");
        asDWORD flags = 0;
        // A result of zero or below means that no string factory is registered, and no entry is
        // written. The flags tell whether the factory returns a const value and whether it returns
        // a reference, giving for example "const string&".
        int string_type = engine->GetStringFactoryReturnTypeId(&flags);
        if (string_type > 0)
            out << "strfactory "
                << quoted(String(flags & asTM_CONST ? "const " : "") + engine->GetTypeDeclaration(string_type) +
                          (flags & asTM_INOUTREF ? "&" : ""))
                << "\n";
        out << "\n// Default array type\n";
        if (engine->GetDefaultArrayTypeId() > 0)
            out << "defarray " << quoted(engine->GetTypeDeclaration(engine->GetDefaultArrayTypeId())) << "\n";
        engine->SetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL, expand ? 1 : 0);
        engine->SetDefaultNamespace("");
    }

private:
    void enums() {
        out << "\n// Enums\n";
        for (asUINT i = 0; i < engine->GetEnumCount(); ++i) {
            asITypeInfo* type = engine->GetEnumByIndex(i);
            access(type->GetAccessMask());
            name_space(type->GetNamespace());
            out << "enum " << type->GetName() << "\n";
            for (asUINT v = 0; v < type->GetEnumValueCount(); ++v) {
                int value = 0;
                const char* name = type->GetEnumValueByIndex(v, &value);
                out << "enumval " << type->GetName() << " " << name << " " << static_cast<long long>(value) << "\n";
            }
        }
    }

    void types() {
        out << "\n// Types\n";
        for (asUINT i = 0; i < engine->GetObjectTypeCount(); ++i) {
            asITypeInfo* type = engine->GetObjectTypeByIndex(i);
            access(type->GetAccessMask());
            name_space(type->GetNamespace());
            // Among the engine's registered types this flag marks an interface, which the reader
            // registers by name alone, without flags.
            if (type->GetFlags() & asOBJ_SCRIPT_OBJECT) {
                out << "intf " << type->GetName() << "\n";
            } else {
                // The mask keeps bit 31 and bits 0 to 20 and clears bits 21 to 30. The result is
                // written in decimal, and the reader hands it to RegisterObjectType.
                out << "objtype " << quoted(engine->GetTypeDeclaration(type->GetTypeId())) << " "
                    << (type->GetFlags() & 0x801FFFFFu) << "\n";
            }
            // Collects real templates, whose subtype is a placeholder such as the T of array<T>. A
            // registered specialization such as array<int> has a concrete subtype and stays with
            // the ordinary types.
            asITypeInfo* subtype = type->GetSubType();
            if ((type->GetFlags() & asOBJ_TEMPLATE) && subtype && (subtype->GetFlags() & asOBJ_TEMPLATE_SUBTYPE))
                templates.insert(type);
        }
        for (asUINT i = 0; i < engine->GetTypedefCount(); ++i) {
            asITypeInfo* type = engine->GetTypedefByIndex(i);
            name_space(type->GetNamespace());
            access(type->GetAccessMask());
            out << "typedef " << type->GetName() << " " << quoted(engine->GetTypeDeclaration(type->GetTypedefTypeId()))
                << "\n";
        }
        for (asUINT i = 0; i < engine->GetFuncdefCount(); ++i) {
            asITypeInfo* type = engine->GetFuncdefByIndex(i);
            if (type->GetNamespace() && *type->GetNamespace()) name_space(type->GetNamespace());
            access(type->GetAccessMask());
            out << "funcdef " << quoted(funcdef_declaration(engine, type)) << "\n";
        }
    }

    // Writes everything that belongs to one type. Interfaces have nothing but methods, so they
    // take the short path and return early. For other types each entry repeats the quoted type
    // name, as the reader keeps no current type.
    void members(asITypeInfo* type) {
        name_space(type->GetNamespace());
        String name = engine->GetTypeDeclaration(type->GetTypeId());
        if (type->GetFlags() & asOBJ_SCRIPT_OBJECT) {
            for (asUINT i = 0; i < type->GetMethodCount(); ++i) {
                asIScriptFunction* method = type->GetMethodByIndex(i);
                access(method->GetAccessMask());
                out << "intfmthd " << type->GetName() << " " << quoted(escaped(function_declaration(method, false)))
                    << "\n";
            }
            return;
        }
        // The engine lists factories apart from the other behaviours, so they need their own loop
        // and the behaviour number is supplied here.
        for (asUINT i = 0; i < type->GetFactoryCount(); ++i) {
            asIScriptFunction* factory = type->GetFactoryByIndex(i);
            access(factory->GetAccessMask());
            out << "objbeh " << quoted(name) << " " << asBEHAVE_FACTORY << " "
                << quoted(escaped(factory->GetDeclaration(false, false, true))) << "\n";
        }
        for (asUINT i = 0; i < type->GetBehaviourCount(); ++i) {
            asEBehaviours behaviour;
            asIScriptFunction* function = type->GetBehaviourByIndex(i, &behaviour);
            String declaration = function->GetDeclaration(false, false, true);
            // Registration expects a return type on constructors and destructors, so "void " is
            // put in front. The tilde has to go first: "~string()" becomes "void string()".
            if (behaviour == asBEHAVE_CONSTRUCT || behaviour == asBEHAVE_DESTRUCT) {
                if (declaration[0] == '~') declaration.erase(0, 1);
                declaration = "void " + declaration;
            }
            out << "objbeh " << quoted(name) << " " << behaviour << " " << quoted(escaped(declaration)) << "\n";
        }
        for (asUINT i = 0; i < type->GetMethodCount(); ++i) {
            asIScriptFunction* method = type->GetMethodByIndex(i, false);
            access(method->GetAccessMask());
            out << "objmthd " << quoted(name) << " " << quoted(escaped(function_declaration(method, false))) << "\n";
        }
        for (asUINT i = 0; i < type->GetPropertyCount(); ++i) {
            // The property's own byte offset is not written, because the reader assigns offsets
            // itself. The composite offset and the indirect flag are kept, since they change how
            // the property is registered.
            asDWORD mask = 0;
            int composite_offset = 0;
            bool indirect = false;
            type->GetProperty(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &mask, &composite_offset,
                              &indirect);
            access(mask);
            out << "objprop " << quoted(name) << " " << quoted(type->GetPropertyDeclaration(i)) << " "
                << composite_offset << " " << (indirect ? 1 : 0) << "\n";
        }
    }

    void functions() {
        out << "\n// Functions\n";
        for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i) {
            asIScriptFunction* function = engine->GetGlobalFunctionByIndex(i);
            name_space(function->GetNamespace());
            access(function->GetAccessMask());
            out << "func " << quoted(escaped(function_declaration(function, true))) << "\n";
        }
    }

    void properties() {
        out << "\n// Properties\n";
        for (asUINT i = 0; i < engine->GetGlobalPropertyCount(); ++i) {
            const char* name = nullptr;
            const char* ns = nullptr;
            int type_id = 0;
            bool is_const = false;
            asDWORD mask = 0;
            engine->GetGlobalPropertyByIndex(i, &name, &ns, &type_id, &is_const, nullptr, nullptr, &mask);
            access(mask);
            name_space(ns);
            // The type id does not tell whether the property itself is const, so that is fetched
            // separately and put in front of the type.
            out << "prop "
                << quoted(String(is_const ? "const " : "") + engine->GetTypeDeclaration(type_id) + " " + name) << "\n";
        }
    }

    asIScriptEngine* engine;
    std::ostream& out;
    String current_namespace;
    // Starts at 0, so the first entry with a non-zero mask is preceded by an "access" line.
    asDWORD current_access = 0;
    std::set<asITypeInfo*> templates;
};

// Words of the configuration text, read with the engine's tokenizer.
class Reader {
public:
    Reader(asIScriptEngine* engine, const String& text, const char* name, asIStringFactory* factory)
        : engine(engine), text(text), name(name), factory(factory) {}

    // Takes a kind word and lets entry consume its arguments, until the text runs out. The first
    // failing entry ends the run with -1; what was registered before it stays in the engine.
    int read() {
        while (position < text.size()) {
            String kind = word();
            if (kind.empty()) break;
            if (!entry(kind)) return -1;
        }
        return 0;
    }

    // Finds the row by counting line breaks before the current position: two breaks give row 3.
    // The words of an entry are consumed before it is registered, so the row is that of the last
    // word read. The column is reported as 0.
    void message(const char* what, asEMsgType type) {
        int row = 1;
        for (size_t i = 0; i < position && i < text.size(); ++i) row += text[i] == '\n';
        engine->WriteMessage(name, row, 0, type, what);
    }

private:
    // Returns the next word, or an empty string at the end of the text. The engine's tokenizer is
    // used to skip white space and comments and to find the end of a quoted string, whose quotes
    // are kept in the result.
    String word() {
        while (position < text.size()) {
            asUINT length = 0;
            asETokenClass kind = engine->ParseToken(text.c_str() + position, text.size() - position, &length);
            if (length == 0) break;
            if (kind == asTC_WHITESPACE || kind == asTC_COMMENT) {
                position += length;
                continue;
            }
            if (text[position] == '"') {
                String token = text.substr(position, length);
                position += length;
                return token;
            }
            // An unquoted word runs to the next white space, not to the end of the token. The
            // tokenizer would split an enum value such as -5 into a sign and a number.
            size_t end = text.find_first_of(" \t\r\n", position);
            if (end == String::npos) end = text.size();
            String token = text.substr(position, end - position);
            position = end;
            return token;
        }
        // Moving to the end makes the loop in read stop too, also when the tokenizer returned a
        // token of zero length.
        position = text.size();
        return {};
    }

    // Drops the first and last characters without checking that they are quotes. A word shorter
    // than two characters, including the empty one at the end of the text, gives an empty string.
    String quoted_word() {
        String token = word();
        return token.size() >= 2 ? token.substr(1, token.size() - 2) : String();
    }

    // AngelScript reports errors as negative codes, while zero and positive results, such as new
    // type or function ids, mean success.
    bool check(int result, const char* failure) {
        if (result >= 0) return true;
        message(failure, asMSGTYPE_ERROR);
        return false;
    }

    bool entry(const String& kind) {
        // The text holds declarations but no code, so functions are registered with a null pointer
        // under the generic convention. Such an engine serves for compiling scripts against the
        // interface, not for running them.
        asSFuncPtr none = asFunctionPtr<asGENFUNC_t>(nullptr);
        if (kind == "ep") {
            int property = std::atoi(word().c_str());
            // These ids keep the engine's current setting. The value word is left unread: for "ep
            // 9 1" the next round takes "1" as a kind, matches nothing and passes over it.
            if (property == 3 || property == 4 || property == 9 || property == 15 || property == 16) return true;
            engine->SetEngineProperty(static_cast<asEEngineProp>(property), std::strtoull(word().c_str(), nullptr, 10));
            return true;
        }
        if (kind == "access") {
            engine->SetDefaultAccessMask(static_cast<asDWORD>(std::strtoul(word().c_str(), nullptr, 16)));
            return true;
        }
        if (kind == "namespace")
            return check(engine->SetDefaultNamespace(quoted_word().c_str()), "Failed to set namespace");
        if (kind == "enum") return check(engine->RegisterEnum(word().c_str()), "Failed to register enum type");
        if (kind == "enumval") {
            // The words are read into variables one by one because C++ does not fix the order in
            // which function arguments are evaluated; several word() calls inside one argument
            // list could swap them.
            String type = word();
            String value_name = word();
            int value = static_cast<int>(std::strtoll(word().c_str(), nullptr, 10));
            return check(engine->RegisterEnumValue(type.c_str(), value_name.c_str(), value),
                         "Failed to register enum value");
        }
        if (kind == "intf") return check(engine->RegisterInterface(word().c_str()), "Failed to register interface");
        if (kind == "objtype") {
            String type = quoted_word();
            asDWORD flags = static_cast<asDWORD>(std::strtoul(word().c_str(), nullptr, 10));
            // The real size is not in the text. The engine demands a non-zero size for a value
            // type, so 1 is passed, and 0 for a reference type.
            return check(engine->RegisterObjectType(type.c_str(), (flags & asOBJ_VALUE) ? 1 : 0, flags),
                         "Failed to register object type");
        }
        if (kind == "typedef") {
            String type = word();
            String aliased = quoted_word();
            return check(engine->RegisterTypedef(type.c_str(), aliased.c_str()), "Failed to register typedef");
        }
        if (kind == "funcdef")
            return check(engine->RegisterFuncdef(quoted_word().c_str()), "Failed to register funcdef");
        if (kind == "intfmthd") {
            String type = word();
            String declaration = unescaped(quoted_word());
            return check(engine->RegisterInterfaceMethod(type.c_str(), declaration.c_str()),
                         "Failed to register interface method");
        }
        if (kind == "objbeh") {
            String type = quoted_word();
            int behaviour = std::atoi(word().c_str());
            String declaration = unescaped(quoted_word());
            // A dollar sign, as in the engine's internal behaviour names, is not valid in a
            // declaration to be parsed. Replacing it with a space turns "void $beh0()" into "void
            // beh0()".
            if (size_t dollar = declaration.find('$'); dollar != String::npos) declaration[dollar] = ' ';
            // Returns true after the warning, so reading continues without the callback.
            if (behaviour == asBEHAVE_TEMPLATE_CALLBACK) {
                message("Cannot register template callback without the actual implementation", asMSGTYPE_WARNING);
                return true;
            }
            return check(engine->RegisterObjectBehaviour(type.c_str(), static_cast<asEBehaviours>(behaviour),
                                                         declaration.c_str(), none, asCALL_GENERIC),
                         "Failed to register behaviour");
        }
        if (kind == "objmthd") {
            String type = quoted_word();
            String declaration = unescaped(quoted_word());
            return check(engine->RegisterObjectMethod(type.c_str(), declaration.c_str(), none, asCALL_GENERIC),
                         "Failed to register object method");
        }
        if (kind == "objprop") {
            String type = quoted_word();
            String declaration = quoted_word();
            String composite = word();
            String indirect = word();
            // An unknown declaration gives a negative type id, for which no type info is found, so
            // the error is reported here before any registration is tried.
            asITypeInfo* info = engine->GetTypeInfoById(engine->GetTypeIdByDecl(type.c_str()));
            if (!info) {
                message("Type doesn't exist for property registration", asMSGTYPE_ERROR);
                return false;
            }
            // Uses the number of properties so far as the offset, which keeps offsets distinct
            // within a type: the third property gets 2. A non-zero composite offset is replaced by
            // the same number, so just its being non-zero survives.
            int offset = static_cast<int>(info->GetPropertyCount());
            return check(engine->RegisterObjectProperty(type.c_str(), declaration.c_str(), offset,
                                                        composite == "0" ? 0 : offset, indirect != "0"),
                         "Failed to register object property");
        }
        if (kind == "func") {
            String declaration = unescaped(quoted_word());
            return check(engine->RegisterGlobalFunction(declaration.c_str(), none, asCALL_GENERIC),
                         "Failed to register global function");
        }
        if (kind == "prop") {
            String declaration = quoted_word();
            // The engine rejects a null address, so the count plus one is used: the first property
            // on an empty engine gets 1, the next 2. These are not real memory and must never be
            // dereferenced.
            void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(engine->GetGlobalPropertyCount()) + 1);
            return check(engine->RegisterGlobalProperty(declaration.c_str(), address),
                         "Failed to register global property");
        }
        if (kind == "strfactory") {
            String type = quoted_word();
            // Unlike the template callback above, this returns false, so read stops with -1. A
            // configuration with a string factory needs a non-null one from the caller.
            if (!factory) {
                message("Cannot register string factory without the actual implementation", asMSGTYPE_WARNING);
                return false;
            }
            return check(engine->RegisterStringFactory(type.c_str(), factory), "Failed to register string factory");
        }
        if (kind == "defarray")
            return check(engine->RegisterDefaultArrayType(quoted_word().c_str()),
                         "Failed to register the default array type");
        // An unknown word is passed over by itself. Its arguments are not skipped with it; each is
        // tried as a kind in turn.
        return true;
    }

    asIScriptEngine* engine;
    // Held by reference, so the caller's string must outlive the reader; the name pointer is
    // likewise not copied.
    const String& text;
    const char* name;
    asIStringFactory* factory;
    size_t position = 0;
};

} // namespace

// Leaves the engine's default namespace set to the global one, so a caller working in another
// namespace must set it again afterwards.
int write_engine_configuration(asIScriptEngine* engine, std::ostream& out) {
    Writer(engine, out).write();
    return 0;
}

int write_engine_configuration_file(asIScriptEngine* engine, const char* path) {
    // Binary mode keeps line ends as a single "\n" on every platform, and an existing file is
    // replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    return write_engine_configuration(engine, out);
}

int read_engine_configuration(asIScriptEngine* engine, std::istream& in, const char* configuration_name,
                              asIStringFactory* string_factory) {
    // Initialising globals could call registered functions, which have no code here, so a build
    // must not start it by itself. This is set before the stream is checked and stays set on
    // failure.
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
    if (!in.good()) {
        engine->WriteMessage(configuration_name, 0, 0, asMSGTYPE_ERROR, "Unable to read the configuration");
        return -1;
    }
    String text;
    std::vector<char> line(line_limit);
    while (in.getline(line.data(), static_cast<std::streamsize>(line_limit))) text.append(line.data()) += '\n';
    // getline sets the fail bit both at the end of the stream and when the buffer fills before a
    // line break. Only the second leaves the end-of-file bit clear, so this singles out an
    // overlong line.
    if (in.fail() && !in.eof()) {
        text.append(line.data()) += '\n';
        Reader reader(engine, text, configuration_name, string_factory);
        reader.message("Line longer than 999 characters", asMSGTYPE_ERROR);
        return -1;
    }
    // An empty stream counts as success and registers nothing.
    if (text.empty()) return 0;
    return Reader(engine, text, configuration_name, string_factory).read();
}

} // namespace zoq_subscripts
