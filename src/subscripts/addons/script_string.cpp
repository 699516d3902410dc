// The script string type: one native byte string per value, its constant
// factory, number conversions, formatting and parsing.
#include "addon_common.h"
#include "addons.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#ifndef _WIN32
#include <locale.h>
#endif

namespace zoq_subscripts {

std::string number_text(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string number_text(int64_t value) { return std::to_string(value); }
std::string number_text(uint64_t value) { return std::to_string(value); }

namespace {

using String = std::string;

class CStdStringFactory : public asIStringFactory {
public:
    const void* GetStringConstant(const char* data, asUINT length) override {
        asAcquireExclusiveLock();
        auto entry = cache.try_emplace(String(data, length), 0).first;
        ++entry->second;
        const void* constant = &entry->first;
        asReleaseExclusiveLock();
        return constant;
    }

    int ReleaseStringConstant(const void* str) override {
        if (!str) return -1;
        asAcquireExclusiveLock();
        int result = -1;
        auto entry = cache.find(*static_cast<const String*>(str));
        if (entry != cache.end()) {
            if (--entry->second == 0) cache.erase(entry);
            result = 0;
        }
        asReleaseExclusiveLock();
        return result;
    }

    int GetRawStringData(const void* str, char* data, asUINT* length) const override {
        if (!str) return -1;
        auto& text = *static_cast<const String*>(str);
        if (length) *length = static_cast<asUINT>(text.size());
        if (data) std::memcpy(data, text.data(), text.size());
        return 0;
    }

    CStdStringFactory() { cache.max_load_factor(1.0f); }

    bool empty() const { return cache.empty(); }

private:
    std::unordered_map<String, int32_t> cache;
};

// The process-wide factory: made once, under a lock, by the first
// registration; deleted at exit when no constant is left in its cache.
std::mutex factory_lock;
CStdStringFactory* string_factory = nullptr;

struct FactoryCleanup {
    ~FactoryCleanup() {
        std::lock_guard guard(factory_lock);
        if (string_factory && string_factory->empty()) {
            delete string_factory;
            string_factory = nullptr;
        }
    }
} factory_cleanup;

CStdStringFactory* shared_string_factory() {
    std::lock_guard guard(factory_lock);
    if (!string_factory) string_factory = new CStdStringFactory;
    return string_factory;
}

// Formatting in the C locale, whatever the host set.
template <class... Args>
String c_format(const char* format, Args... args) {
#ifndef _WIN32
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    locale_t previous = uselocale(c_locale);
#endif
    int size = std::snprintf(nullptr, 0, format, args...);
    String text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        std::snprintf(text.data(), text.size() + 1, format, args...);
    }
#ifndef _WIN32
    uselocale(previous);
#else
    // Windows has no per-call C locale: the host's decimal point becomes ".".
    const char* point = std::localeconv()->decimal_point;
    if (point && *point && std::strcmp(point, ".") != 0) {
        const size_t at = text.find(point);
        if (at != String::npos) text.replace(at, std::strlen(point), ".");
    }
#endif
    return text;
}

String format_flags(const String& options) {
    String format = "%";
    if (options.find('l') != String::npos) format += '-';
    if (options.find('+') != String::npos) format += '+';
    if (options.find(' ') != String::npos) format += ' ';
    if (options.find('0') != String::npos) format += '0';
    return format;
}

const char* integer_conversion(const String& options, const char* decimal) {
    if (options.find('h') != String::npos) return "*llx";
    if (options.find('H') != String::npos) return "*llX";
    return decimal;
}

String format_int(int64_t value, const String& options, asUINT width) {
    if (width > 0x7FFFFFFFu) {
        raise_script_exception("Format width or precision is too large");
        return {};
    }
    String format = format_flags(options) + integer_conversion(options, "*lld");
    return c_format(format.c_str(), static_cast<int>(width), static_cast<long long>(value));
}

String format_uint(uint64_t value, const String& options, asUINT width) {
    if (width > 0x7FFFFFFFu) {
        raise_script_exception("Format width or precision is too large");
        return {};
    }
    String format = format_flags(options) + integer_conversion(options, "*llu");
    return c_format(format.c_str(), static_cast<int>(width), static_cast<unsigned long long>(value));
}

String format_float(double value, const String& options, asUINT width, asUINT precision) {
    if (width > 0x7FFFFFFFu || precision > 0x7FFFFFFFu) {
        raise_script_exception("Format width or precision is too large");
        return {};
    }
    String format = format_flags(options) + "*.*";
    if (options.find('e') != String::npos)
        format += 'e';
    else if (options.find('E') != String::npos)
        format += 'E';
    else
        format += 'f';
    return c_format(format.c_str(), static_cast<int>(width), static_cast<int>(precision), value);
}

int digit_value(char c, asUINT base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint64_t parse_digits(const String& text, size_t position, asUINT base, asUINT* byte_count) {
    uint64_t value = 0;
    for (; position < text.size(); ++position) {
        int digit = digit_value(text[position], base);
        if (digit < 0) break;
        value = value * base + static_cast<uint64_t>(digit);
    }
    if (byte_count) *byte_count = static_cast<asUINT>(position);
    return value;
}

int64_t parse_int(const String& text, asUINT base, asUINT* byte_count) {
    if (base != 10 && base != 16) {
        if (byte_count) *byte_count = 0;
        return 0;
    }
    size_t position = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        position = 1;
    }
    uint64_t value = parse_digits(text, position, base, byte_count);
    return static_cast<int64_t>(negative ? 0 - value : value);
}

uint64_t parse_uint(const String& text, asUINT base, asUINT* byte_count) {
    if (base != 10 && base != 16) {
        if (byte_count) *byte_count = 0;
        return 0;
    }
    return parse_digits(text, 0, base, byte_count);
}

int compare(const String& a, const String& b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

String byte_at(asUINT index, const String& text) {
    if (index >= text.size()) {
        raise_script_exception("Out of range");
        return {};
    }
    return String(1, text[index]);
}

void set_byte_at(asUINT index, const String& value, String& text) {
    if (index >= text.size()) {
        raise_script_exception("Out of range");
        return;
    }
    text[index] = value.empty() ? '\0' : value[0];
}

String substring(asUINT start, int count, const String& text) {
    if (start >= text.size() || count == 0) return {};
    if (count > 0 && text.size() - start >= static_cast<size_t>(count)) return text.substr(start, count);
    return text.substr(start);
}

String substring_signed(int start, int count, const String& text) {
    int64_t from = start;
    if (from < 0) from += static_cast<int64_t>(text.size());
    if (from < 0) from = 0;
    return substring(static_cast<asUINT>(from), count, text);
}

int position(size_t found) { return found == String::npos ? -1 : static_cast<int>(found); }

int find_first(const String& search, asUINT start, const String& text) {
    if (start > text.size()) return -1;
    return position(text.find(search, start));
}

int find_first_of(const String& search, asUINT start, const String& text) {
    if (start >= text.size() || search.empty()) return -1;
    return position(text.find_first_of(search, start));
}

int find_first_not_of(const String& search, asUINT start, const String& text) {
    if (start >= text.size()) return -1;
    if (search.empty()) return static_cast<int>(start);
    return position(text.find_first_not_of(search, start));
}

int find_last(const String& search, int start, const String& text) {
    size_t limit = start < 0 ? text.size() : std::min<size_t>(static_cast<size_t>(start), text.size());
    return position(text.rfind(search, limit));
}

// The scan of find_last_of and find_last_not_of: from min(start, length - 1)
// down to 0; -1 on an empty string.
int find_last_matching(const String& search, int start, const String& text, bool wanted) {
    if (text.empty()) return -1;
    size_t last = text.size() - 1;
    size_t from = start < 0 ? last : std::min<size_t>(static_cast<size_t>(start), last);
    for (size_t p = from + 1; p-- > 0;) {
        bool in_search = search.find(text[p]) != String::npos;
        if (in_search == wanted) return static_cast<int>(p);
    }
    return -1;
}

int find_last_of(const String& search, int start, const String& text) {
    if (search.empty()) return -1;
    return find_last_matching(search, start, text, true);
}

int find_last_not_of(const String& search, int start, const String& text) {
    return find_last_matching(search, start, text, false);
}

void insert(asUINT pos, const String& other, String& text) { text.insert(pos, other); }

void erase(asUINT pos, int count, String& text) {
    if (count < 0)
        text.erase(pos);
    else
        text.erase(pos, static_cast<size_t>(count));
}

template <class T>
String value_text(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return String(value ? "true" : "false");
    else if constexpr (std::is_floating_point_v<T>)
        return number_text(static_cast<double>(value));
    else
        return number_text(value);
}

// The four operators of one value type, registered after set_opIndex.
template <class T>
void register_number_operators(asIScriptEngine* engine, const char* type) {
    String t = type;
    engine->RegisterObjectMethod("string", ("string &opAssign(" + t + " value)").c_str(),
                                 native([](T value, String& self) -> String& { return self = value_text<T>(value); }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", ("string &opAddAssign(" + t + " value)").c_str(),
                                 native([](T value, String& self) -> String& { return self += value_text<T>(value); }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", ("string opAdd(" + t + " value) const").c_str(),
                                 native([](const String& self, T value) { return self + value_text<T>(value); }),
                                 asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("string", ("string opAdd_r(" + t + " value) const").c_str(),
                                 native([](T value, const String& self) { return value_text<T>(value) + self; }),
                                 asCALL_CDECL_OBJLAST);
}

template <class T, class Widened>
void register_number_constructor(asIScriptEngine* engine, const char* declaration) {
    engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT, declaration, native([](T value, void* memory) {
                                        new (memory) String(number_text(static_cast<Widened>(value)));
                                    }),
                                    asCALL_CDECL_OBJLAST);
}

} // namespace

void register_script_string(asIScriptEngine* engine) {
    engine->RegisterObjectType("string", sizeof(String), asOBJ_VALUE | asOBJ_APP_CLASS_CDAK);
    engine->RegisterStringFactory("string", shared_string_factory());

    engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT, "void f()",
                                    native([](void* memory) { new (memory) String(); }), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT, "void f(const string &in other)",
                                    native([](const String& other, void* memory) { new (memory) String(other); }),
                                    asCALL_CDECL_OBJLAST);
    register_number_constructor<uint64_t, uint64_t>(engine, "void f(uint64 value)");
    register_number_constructor<int64_t, int64_t>(engine, "void f(int64 value)");
    register_number_constructor<asUINT, uint64_t>(engine, "void f(uint value)");
    register_number_constructor<int, int64_t>(engine, "void f(int value)");
    register_number_constructor<double, double>(engine, "void f(double value)");
    register_number_constructor<float, double>(engine, "void f(float value)");
    engine->RegisterObjectBehaviour(
        "string", asBEHAVE_CONSTRUCT, "void f(bool value)",
        native([](bool value, void* memory) { new (memory) String(value ? "true" : "false"); }), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour("string", asBEHAVE_DESTRUCT, "void f()",
                                    native([](String* self) { self->~String(); }), asCALL_CDECL_OBJLAST);

    engine->RegisterObjectMethod("string", "string &opAssign(const string &in other)",
                                 asMETHODPR(String, operator=, (const String&), String&), asCALL_THISCALL);
    engine->RegisterObjectMethod("string", "string &opAddAssign(const string &in other)",
                                 native([](const String& other, String& self) -> String& { return self += other; }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "bool opEquals(const string &in other) const",
                                 native([](const String& self, const String& other) { return self == other; }),
                                 asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("string", "int opCmp(const string &in other) const", native(compare),
                                 asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("string", "string opAdd(const string &in other) const",
                                 native([](const String& self, const String& other) { return self + other; }),
                                 asCALL_CDECL_OBJFIRST);
    auto length = [](const String& self) { return static_cast<asUINT>(self.size()); };
    auto is_empty = [](const String& self) { return self.empty(); };
    engine->RegisterObjectMethod("string", "uint length() const", native(length), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "void resize(uint length)",
                                 native([](asUINT size, String& self) { self.resize(size); }), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "void reserve(uint length)",
                                 native([](asUINT size, String& self) { self.reserve(size); }), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "bool is_empty() const", native(is_empty), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "const string get_opIndex(uint index) const property", native(byte_at),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "void set_opIndex(uint index, const string&in value) property",
                                 native(set_byte_at), asCALL_CDECL_OBJLAST);
    register_number_operators<double>(engine, "double");
    register_number_operators<float>(engine, "float");
    register_number_operators<int64_t>(engine, "int64");
    register_number_operators<uint64_t>(engine, "uint64");
    register_number_operators<bool>(engine, "bool");
    engine->RegisterObjectMethod("string", "string substr(uint start = 0, int count = -1) const", native(substring),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "string substr(int start, int count = -1) const", native(substring_signed),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_first(const string &in search, uint start = 0) const",
                                 native(find_first), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_first_of(const string &in search, uint start = 0) const",
                                 native(find_first_of), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_first_not_of(const string &in search, uint start = 0) const",
                                 native(find_first_not_of), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_last(const string &in search, int start = -1) const",
                                 native(find_last), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_last_of(const string &in search, int start = -1) const",
                                 native(find_last_of), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find_last_not_of(const string &in search, int start = -1) const",
                                 native(find_last_not_of), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "void insert(uint pos, const string &in other)", native(insert),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "void erase(uint pos, int count = -1)", native(erase), asCALL_CDECL_OBJLAST);

    engine->RegisterGlobalFunction("string format_int(int64 val, const string &in options = \"\", uint width = 0)",
                                   native(format_int), asCALL_CDECL);
    engine->RegisterGlobalFunction("string format_uint(uint64 val, const string &in options = \"\", uint width = 0)",
                                   native(format_uint), asCALL_CDECL);
    engine->RegisterGlobalFunction(
        "string format_float(double val, const string &in options = \"\", uint width = 0, uint precision = 0)",
        native(format_float), asCALL_CDECL);
    engine->RegisterGlobalFunction("int64 parse_int(const string &in str, uint base = 10, uint &out byteCount = 0)",
                                   native(parse_int), asCALL_CDECL);
    engine->RegisterGlobalFunction("uint64 parseUInt(const string &in str, uint base = 10, uint &out byteCount = 0)",
                                   native(parse_uint), asCALL_CDECL);

    engine->RegisterObjectMethod("string", "uint size() const", native(length), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "bool empty() const", native(is_empty), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int find(const string &in search, uint start = 0) const",
                                 native(find_first), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "int rfind(const string &in search, int start = -1) const",
                                 native(find_last), asCALL_CDECL_OBJLAST);
}

} // namespace zoq_subscripts
