/*
 * Replays a configuration text into an engine so that scripts can be compiled against the declared
 * API without its implementation. Value type sizes are collected from the whole text first, then a
 * reader takes it token by token and registers each entry. Functions get null pointers and
 * properties made-up addresses, so the engine serves for compiling, not for running scripts. The
 * first failing entry stops the reading and adds a message.
 */
#include "measure_configuration.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace zoq_subscripts::measure {

namespace {

// Every string constant is one shared placeholder without content.
class MeasuringStrings final : public asIStringFactory {
public:
    const void* GetStringConstant(const char*, asUINT) override { return &placeholder; }
    int ReleaseStringConstant(const void*) override { return 0; }
    int GetRawStringData(const void*, char*, asUINT* length) const override {
        if (length) *length = 0;
        return 0;
    }

private:
    // Only its address is used: the engine needs a non-null pointer for a string constant.
    int placeholder = 0;
};

// The engine keeps a pointer to this factory, so it has to outlive each engine it is registered
// with.
MeasuringStrings measuring_strings;

// Maps qualified type names to their sizes: a line starting with zoqsize "n::T" 16 yields n::T =
// 16. If a name occurs twice, the later line wins.
std::map<std::string, int> value_type_sizes(const std::string& text) {
    static const char prefix[] = "zoqsize \"";
    std::map<std::string, int> sizes;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        if (text.compare(line, 9, prefix) == 0) {
            size_t quote = text.find('"', line + 9);
            // Adding 2 skips the closing quote and the space after it, and atoi stops at the space
            // behind the size.
            if (quote != std::string::npos && quote < end)
                sizes[text.substr(line + 9, quote - line - 9)] = std::atoi(text.c_str() + quote + 2);
        }
        line = end + 1;
    }
    return sizes;
}

// Removes the outer quotes and turns \" into a plain quote; other backslashes stay. Tokens shorter
// than two characters, including the empty one at the end of the text, are returned as they are.
std::string unquoted(const std::string& token) {
    if (token.size() < 2) return token;
    std::string inner = token.substr(1, token.size() - 2), out;
    for (size_t i = 0; i < inner.size(); i++)
        if (!(inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"')) out += inner[i];
    return out;
}

bool is_integer_type(const std::string& word) {
    static const char* const names[] = {"int8",  "int16",  "int",  "int32",  "int64",
                                        "uint8", "uint16", "uint", "uint32", "uint64"};
    for (const char* name : names)
        if (word == name) return true;
    return false;
}

// Holds references to the text, options and messages, so these must outlive it. Line ends count as
// whitespace; entries are separated only by how many tokens each kind takes.
class Reader {
public:
    Reader(asIScriptEngine* engine, const std::string& text, const std::vector<OptionSetting>& options,
           std::string& messages)
        : engine(engine), text(text), options(options), messages(messages), sizes(value_type_sizes(text)) {}

    bool read() {
        // Keeps a module build from running the initialisers of global variables.
        engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
        for (std::string kind = token(); !kind.empty(); kind = token()) {
            // The options go in once, at the first entry that is not "ep": late enough to override
            // the text's own properties, early enough to hold for the registrations.
            if (kind != "ep" && !options_applied) {
                for (const OptionSetting& option : options)
                    engine->SetEngineProperty(asEEngineProp(option.property), asPWORD(option.value));
                options_applied = true;
            }
            if (!entry(kind)) return false;
        }
        // "namespace" and "access" entries change the engine's defaults for what follows, so both
        // are put back before scripts are compiled.
        engine->SetDefaultNamespace("");
        engine->SetDefaultAccessMask(1);
        return true;
    }

private:
    std::string token() {
        while (position < text.size()) {
            asUINT length = 0;
            asETokenClass type = engine->ParseToken(text.c_str() + position, text.size() - position, &length);
            // Moving on by at least one character guarantees that the loop ends.
            if (length == 0) length = 1;
            std::string found = text.substr(position, length);
            position += length;
            // An empty result means the end of the text. An empty quoted string is still two
            // characters here, so it is not mistaken for the end.
            if (type != asTC_COMMENT && type != asTC_WHITESPACE) return found;
        }
        return {};
    }

    std::string peek() {
        size_t saved = position;
        std::string next = token();
        position = saved;
        return next;
    }

    std::string quoted() { return unquoted(token()); }

    // Returns false so that callers can report and stop in one return statement.
    bool fail(const std::string& error) {
        messages += "\t0\t0\tERROR\t" + error + "\n";
        return false;
    }

    bool check(int result, const std::string& error) { return result >= 0 || fail(error); }

    bool object_type() {
        std::string name = quoted();
        asDWORD flags = asDWORD(std::strtoul(token().c_str(), nullptr, 10));
        int size = 0;
        // The engine needs the real size of a value type. The key drops template parameters and
        // gains the current namespace: "grid<class T>" in n is looked up as "n::grid". Other types
        // are registered with size 0.
        if (flags & asOBJ_VALUE) {
            std::string key = name.substr(0, name.find('<'));
            std::string space = engine->GetDefaultNamespace();
            if (!space.empty()) key = space + "::" + key;
            auto found = sizes.find(key);
            if (found == sizes.end()) return fail("object size of " + name);
            size = found->second;
        }
        return check(engine->RegisterObjectType(name.c_str(), size, flags), "object type " + name);
    }

    bool object_property() {
        std::string type = quoted(), declaration = quoted(), composite = token(), indirect = token();
        asITypeInfo* info = engine->GetTypeInfoByDecl(type.c_str());
        if (!info) return fail("property owner " + type);
        int offset = int(info->GetPropertyCount());
        return check(engine->RegisterObjectProperty(type.c_str(), declaration.c_str(), offset,
                                                    composite == "0" ? 0 : offset, indirect != "0"),
                     "property " + declaration);
    }

    bool enum_value() {
        std::string type = token(), name = token(), value = token();
        // The tokenizer splits "-5" into "-" and "5", so the sign is joined to the digits again.
        if (value == "-") value += token();
        return check(
            engine->RegisterEnumValue(type.c_str(), name.c_str(), int(std::strtoll(value.c_str(), nullptr, 10))),
            "enum value " + name);
    }

    // Registers one entry. Each branch has to consume all tokens of its kind, even when it ignores
    // them, or the next one would be taken for an entry name.
    bool entry(const std::string& kind) {
        asSFuncPtr none = asFunctionPtr<asGENFUNC_t>(nullptr);
        if (kind == "ep") {
            int property = std::atoi(token().c_str());
            asPWORD value = asPWORD(std::strtoull(token().c_str(), nullptr, 10));
            // These five properties are read but not set from the text. The options in read() do
            // not pass through this test.
            if (property != 3 && property != 4 && property != 9 && property != 15 && property != 16)
                engine->SetEngineProperty(asEEngineProp(property), value);
            return true;
        }
        if (kind == "namespace") return check(engine->SetDefaultNamespace(quoted().c_str()), "namespace");
        if (kind == "access") {
            engine->SetDefaultAccessMask(asDWORD(std::strtoul(token().c_str(), nullptr, 16)));
            return true;
        }
        if (kind == "objtype") return object_type();
        if (kind == "objbeh") {
            std::string type = quoted();
            int behaviour = std::atoi(token().c_str());
            std::string declaration = quoted();
            // Names such as "$beh0" are no identifiers to the declaration parser, so the first
            // dollar sign is blanked.
            if (size_t dollar = declaration.find('$'); dollar != std::string::npos) declaration[dollar] = ' ';
            // The engine calls this behaviour while compiling, whenever a template is
            // instantiated, so it cannot be registered with a null function.
            if (behaviour == asBEHAVE_TEMPLATE_CALLBACK) return true;
            return check(engine->RegisterObjectBehaviour(type.c_str(), asEBehaviours(behaviour), declaration.c_str(),
                                                         none, asCALL_GENERIC),
                         "behaviour " + declaration);
        }
        if (kind == "objmthd") {
            std::string type = quoted(), declaration = quoted();
            return check(engine->RegisterObjectMethod(type.c_str(), declaration.c_str(), none, asCALL_GENERIC),
                         "method " + declaration);
        }
        if (kind == "objprop") return object_property();
        if (kind == "intf") {
            std::string name = token();
            return check(engine->RegisterInterface(name.c_str()), "interface " + name);
        }
        if (kind == "intfmthd") {
            std::string type = token(), declaration = quoted();
            return check(engine->RegisterInterfaceMethod(type.c_str(), declaration.c_str()),
                         "interface method " + declaration);
        }
        if (kind == "func") {
            std::string declaration = quoted();
            return check(engine->RegisterGlobalFunction(declaration.c_str(), none, asCALL_GENERIC),
                         "function " + declaration);
        }
        if (kind == "prop") {
            std::string declaration = quoted();
            // Registration refuses a null address, so the count plus one is used: 1 for the first
            // property, 2 for the second. Nothing may read through it.
            void* address = reinterpret_cast<void*>(uintptr_t(engine->GetGlobalPropertyCount()) + 1);
            return check(engine->RegisterGlobalProperty(declaration.c_str(), address),
                         "global property " + declaration);
        }
        if (kind == "strfactory")
            return check(engine->RegisterStringFactory(quoted().c_str(), &measuring_strings), "string factory");
        if (kind == "defarray") return check(engine->RegisterDefaultArrayType(quoted().c_str()), "default array");
        if (kind == "enum") {
            // The engine's enums are 32-bit; an underlying type word is read and left.
            std::string name = token();
            if (is_integer_type(peek())) token();
            return check(engine->RegisterEnum(name.c_str()), "enum " + name);
        }
        if (kind == "enumval") return enum_value();
        if (kind == "typedef") {
            std::string name = token(), declaration = quoted();
            return check(engine->RegisterTypedef(name.c_str(), declaration.c_str()), "typedef " + name);
        }
        if (kind == "funcdef") {
            std::string declaration = quoted();
            return check(engine->RegisterFuncdef(declaration.c_str()), "funcdef " + declaration);
        }
        // Skips name, size and flags. The constructor has already collected the sizes, because
        // these lines may follow the "objtype" entries that need them.
        if (kind == "zoqsize") {
            token();
            token();
            token();
            return true;
        }
        return fail("configuration entry " + kind);
    }

    asIScriptEngine* engine;
    const std::string& text;
    const std::vector<OptionSetting>& options;
    std::string& messages;
    std::map<std::string, int> sizes;
    size_t position = 0;
    bool options_applied = false;
};

} // namespace

// On false, entries registered before the failing one remain in the engine, and messages has
// gained a line naming the failure.
bool configure_measuring_engine(asIScriptEngine* engine, const std::string& text,
                                const std::vector<OptionSetting>& options, std::string& messages) {
    return Reader(engine, text, options, messages).read();
}

} // namespace zoq_subscripts::measure
