// Runs a script program of the conformance corpus on the AngelScript interpreter, with print
// functions and method names of the language registered over its add-ons, so that expected
// outputs can be checked against an independent implementation. Tests only.
//
//   zoq_reference_runner program.zoq
//
// Prints what the program prints and exits with its status: the result of "int main()" (65 for
// a negative one), 70 after an uncaught exception, 64 for a program that does not compile.
// Debian builds AngelScript and its add-ons inside a namespace.
#define AS_USE_NAMESPACE
#include <angelscript.h>
#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptgrid.h>
#include <angelscript/scripthandle.h>
#include <angelscript/scripthelper.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>
#include <angelscript/weakref.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

using namespace AngelScript;

namespace {

// Messages go to stderr as section:row:col, which keeps compiler output apart from what the
// program itself prints on stdout.
void message_callback(const asSMessageInfo* message, void*) {
    const char* kind = message->type == asMSGTYPE_ERROR     ? "error"
                       : message->type == asMSGTYPE_WARNING ? "warning"
                                                            : "info";
    std::fprintf(stderr, "%s:%d:%d: %s: %s\n", message->section, message->row, message->col, kind, message->message);
}

// Declared ahead because the two writers call each other: containers hand their elements back to
// write_value one level deeper.
void write_value(std::ostream& out, const void* address, int type_id, int depth);

// Writes a string, array or dictionary and returns true; returns false with nothing written for
// any other type, or when nested too deeply, and the caller then prints a placeholder. type_id
// must come without its handle flag, or the comparison with the string type fails. An active
// context is needed, so this works only during a call from a script.
bool write_container(std::ostream& out, const void* object, int type_id, int depth) {
    asIScriptEngine* engine = asGetActiveContext()->GetEngine();
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    if (type_id == engine->GetTypeIdByDecl("string")) {
        out << *static_cast<const std::string*>(object);
        return true;
    }
    // Arrays open at depths 0 and 1 only: [[1, 2], [3]] prints in full, while in [[[1]]] the
    // innermost array is at depth 2 and gives [[RegisteredObject]].
    if (depth <= 1 && std::strcmp(type->GetName(), "array") == 0) {
        const CScriptArray* array = static_cast<const CScriptArray*>(object);
        out << "[";
        for (asUINT i = 0; i < array->GetSize(); i++) {
            if (i) out << ", ";
            write_value(out, array->At(i), array->GetElementTypeId(), depth + 1);
        }
        out << "]";
        return true;
    }
    // The depth limit also ends the recursion for a dictionary that holds a handle to itself.
    if (depth <= 31 && std::strcmp(type->GetName(), "dictionary") == 0) {
        const CScriptDictionary* dictionary = static_cast<const CScriptDictionary*>(object);
        // Entries sit one tab deeper than the closing brace: at depth 0 a single entry a = 1 gives
        // "{", then a tab and "a":1, then "}" with no tab. An empty dictionary still prints both
        // line breaks.
        const std::string indent(depth + 1, '\t');
        out << "{\n";
        bool first = true;
        for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
            if (!first) out << ",\n";
            first = false;
            out << indent << "\"" << it.GetKey() << "\":";
            write_value(out, it.GetAddressOfValue(), it.GetTypeId(), depth + 1);
        }
        out << "\n" << std::string(depth, '\t') << "}";
        return true;
    }
    return false;
}

// Chooses the text form by type id, with primitives first, then enums, script objects and
// registered types. The address points to the value itself, or, for a handle, to the place where
// the object pointer is stored.
void write_value(std::ostream& out, const void* address, int type_id, int depth) {
    switch (type_id) {
    // Type id 0 is void, which stands for an absent value and prints as nothing.
    case 0:
        return;
    case asTYPEID_BOOL:
        out << (*static_cast<const bool*>(address) ? "true" : "false");
        return;
    case asTYPEID_INT8:
        // Widened to int because a stream would write an 8-bit integer as a character: 65 must
        // print as 65, not as A.
        out << int(*static_cast<const asINT8*>(address));
        return;
    case asTYPEID_INT16:
        out << *static_cast<const asINT16*>(address);
        return;
    case asTYPEID_INT32:
        out << *static_cast<const int*>(address);
        return;
    case asTYPEID_INT64:
        out << *static_cast<const asINT64*>(address);
        return;
    case asTYPEID_UINT8:
        out << unsigned(*static_cast<const asBYTE*>(address));
        return;
    case asTYPEID_UINT16:
        out << *static_cast<const asWORD*>(address);
        return;
    case asTYPEID_UINT32:
        out << *static_cast<const asDWORD*>(address);
        return;
    case asTYPEID_UINT64:
        out << *static_cast<const asQWORD*>(address);
        return;
    case asTYPEID_FLOAT:
        // Floats and doubles share the stream's default of six significant digits, so 0.1f prints
        // as 0.1 and 1.0 as 1.
        out << double(*static_cast<const float*>(address));
        return;
    case asTYPEID_DOUBLE:
        out << *static_cast<const double*>(address);
        return;
    }
    asIScriptEngine* engine = asGetActiveContext()->GetEngine();
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    if (!type) {
        out << "BAD_TYPEID";
        return;
    }
    // Only enums have named values, so a count above zero identifies one. This has to come before
    // the object checks, as an enum's type id is none of the primitive constants above.
    if (type->GetEnumValueCount() > 0) {
        const int value = *static_cast<const int*>(address);
        out << type->GetName();
        // There is no early exit: a value that two names share prints both, as in Type::A::B, and
        // a value without a name prints the type name alone.
        for (asUINT i = 0; i < type->GetEnumValueCount(); i++) {
            int member = 0;
            const char* name = type->GetEnumValueByIndex(i, &member);
            if (member == value) out << "::" << name;
        }
        return;
    }
    if (type_id & asTYPEID_SCRIPTOBJECT) {
        // A handle needs one extra dereference to reach the object. The text includes the object's
        // address, which can differ from run to run.
        const void* object = (type_id & asTYPEID_OBJHANDLE) ? *static_cast<void* const*>(address) : address;
        out << ((type_id & asTYPEID_OBJHANDLE) ? "@" : "") << type->GetName() << "(" << object << ")";
        return;
    }
    if (type_id & (asTYPEID_APPOBJECT | asTYPEID_TEMPLATE)) {
        const void* object = address;
        if (type_id & asTYPEID_OBJHANDLE) {
            // The null check must come before write_container, which reads the object without
            // testing the pointer.
            object = *static_cast<void* const*>(address);
            if (!object) {
                out << "null";
                return;
            }
        }
        // The handle flag is removed so that string@ is recognised by the same type id as string.
        if (write_container(out, object, type_id & ~asTYPEID_OBJHANDLE, depth)) return;
        out << "RegisteredObject";
        return;
    }
    out << "UNKNOWN";
}

// Joins the arguments from index first onwards with single spaces. Omitted parameters arrive with
// type id 0 and are passed over. The separator depends on what has been written rather than on the
// index, so a skipped argument leaves no stray space.
std::string arguments_text(asIScriptGeneric* call, int first) {
    std::ostringstream out;
    bool written = false;
    for (int i = first; i < call->GetArgCount(); i++) {
        const int type_id = call->GetArgTypeId(i);
        if (type_id == 0) continue;
        if (written) out << " ";
        write_value(out, call->GetArgAddress(i), type_id, 0);
        written = true;
    }
    return out.str();
}

void print(asIScriptGeneric* call) { std::cout << arguments_text(call, 0); }
void println(asIScriptGeneric* call) { std::cout << arguments_text(call, 0) << std::endl; }

// Completes a declaration whose head ends in an open parenthesis with 16 optional parameters of
// any type. An omitted one defaults to null, which arguments_text skips. The count must agree with
// the modulus in format_generic.
std::string values_declaration(const char* head) {
    std::string declaration = head;
    for (int i = 0; i < 16; i++) declaration += std::string(i ? ", " : "") + "const ?&in = null";
    return declaration + ")";
}

std::string exception_info() {
    // With no exception recorded the context returns a null pointer, from which a std::string must
    // not be built, so the result is then empty.
    return asGetActiveContext()->GetExceptionString() ? asGetActiveContext()->GetExceptionString() : "";
}
int exception_line() { return asGetActiveContext()->GetExceptionLineNumber(); }
// A full cycle runs the collector to completion instead of a single incremental step, so that
// unreachable cycles are gone when the call returns.
void garbage_collect() { asGetActiveContext()->GetEngine()->GarbageCollect(asGC_FULL_CYCLE); }

// Language method names over the add-ons' own.
void find_generic(asIScriptGeneric* call) {
    const std::string* self = static_cast<std::string*>(call->GetObject());
    // A start beyond the end of the text is valid for std::string::find and simply finds nothing.
    // For example, "hello".find("l", 3) gives 3 and "hello".find("l", 9) gives -1.
    const auto at = self->find(*static_cast<std::string*>(call->GetArgObject(0)), call->GetArgDWord(1));
    call->SetReturnDWord(at == std::string::npos ? asDWORD(-1) : asDWORD(at));
}
void rfind_generic(asIScriptGeneric* call) {
    const std::string* self = static_cast<std::string*>(call->GetObject());
    // Any negative start, including the default -1, means searching from the end. Otherwise start
    // is the last position where a match may begin: "hello".rfind("l") gives 3 and
    // "hello".rfind("l", 2) gives 2.
    const int start = int(call->GetArgDWord(1));
    const auto at =
        self->rfind(*static_cast<std::string*>(call->GetArgObject(0)), start < 0 ? std::string::npos : size_t(start));
    call->SetReturnDWord(at == std::string::npos ? asDWORD(-1) : asDWORD(at));
}
// Applies map to ASCII bytes only. Bytes from 128 upwards stay as they are, so UTF-8 sequences
// survive a change of case. The cast to unsigned char matters where char is signed, since such
// bytes would otherwise be negative and pass the test.
std::string mapped(const std::string& text, int (*map)(int)) {
    std::string out = text;
    for (char& c : out)
        if ((unsigned char)c < 128) c = char(map((unsigned char)c));
    return out;
}
void lower_generic(asIScriptGeneric* call) {
    std::string result =
        mapped(*static_cast<std::string*>(call->GetObject()), [](int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    // For a function that returns by value the engine copies the object, so handing it the address
    // of a local is enough here and in the other string methods.
    call->SetReturnObject(&result);
}
void upper_generic(asIScriptGeneric* call) {
    std::string result =
        mapped(*static_cast<std::string*>(call->GetObject()), [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    call->SetReturnObject(&result);
}
void is_empty_generic(asIScriptGeneric* call) {
    // A script bool is one byte wide, hence SetReturnByte for the methods that return bool.
    call->SetReturnByte(static_cast<std::string*>(call->GetObject())->empty());
}
void starts_with_generic(asIScriptGeneric* call) {
    call->SetReturnByte(
        static_cast<std::string*>(call->GetObject())->starts_with(*static_cast<std::string*>(call->GetArgObject(0))));
}
void ends_with_generic(asIScriptGeneric* call) {
    call->SetReturnByte(
        static_cast<std::string*>(call->GetObject())->ends_with(*static_cast<std::string*>(call->GetArgObject(0))));
}
void replace_generic(asIScriptGeneric* call) {
    std::string result = *static_cast<std::string*>(call->GetObject());
    const std::string& search = *static_cast<std::string*>(call->GetArgObject(0));
    const std::string& replacement = *static_cast<std::string*>(call->GetArgObject(1));
    const bool all = call->GetArgByte(2);
    // An empty search text leaves the string unchanged. It would match at every position, and with
    // each replacement lengthening the string the loop would never end.
    if (!search.empty())
        for (size_t at = result.find(search); at != std::string::npos;
             at = result.find(search, at + replacement.size())) {
            // The next search starts after the inserted text, so a replacement that contains the
            // search text is not replaced again: "aba" with "a" to "aa" becomes "aabaa". With the
            // third argument false only the first match changes.
            result.replace(at, search.size(), replacement);
            if (!all) break;
        }
    call->SetReturnObject(&result);
}
void trim_generic(asIScriptGeneric* call) {
    const std::string& text = *static_cast<std::string*>(call->GetObject());
    // Text made only of whitespace gives npos here and must not reach substr, which would throw.
    // For "  ab " first is 2 and the last kept index is 3, so two characters are taken.
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    std::string result =
        first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
    call->SetReturnObject(&result);
}
void reverse_generic(asIScriptGeneric* call) {
    const std::string& text = *static_cast<std::string*>(call->GetObject());
    // The order is reversed byte by byte.
    std::string result(text.rbegin(), text.rend());
    call->SetReturnObject(&result);
}
void count_generic(asIScriptGeneric* call) {
    const std::string& text = *static_cast<std::string*>(call->GetObject());
    const std::string& what = *static_cast<std::string*>(call->GetArgObject(0));
    asQWORD found = 0;
    // The search moves on by one position, so overlapping matches count: "aaa".count("aa") is 2.
    // An empty text counts as 0.
    if (!what.empty())
        for (size_t at = text.find(what, call->GetArgQWord(1)); at != std::string::npos; at = text.find(what, at + 1))
            found++;
    call->SetReturnQWord(found);
}
// Replaces each % followed by digits with the argument of that number, counted from 0, written as
// print would write it. "%1-%0" with the arguments "a" and "b" gives "b-a". An omitted argument
// leaves its slot empty.
void format_generic(asIScriptGeneric* call) {
    const std::string& format = *static_cast<std::string*>(call->GetObject());
    std::string result;
    for (size_t i = 0; i < format.size(); i++) {
        // A % at the end of the text or before anything but a digit is ordinary text and is
        // copied.
        if (format[i] != '%' || i + 1 >= format.size() || !isdigit((unsigned char)format[i + 1])) {
            result += format[i];
            continue;
        }
        // All following digits belong to the number, so %12 means argument 12 and not argument 1
        // followed by "2". The loop stops on the last digit, and the outer i++ then steps past it.
        unsigned number = 0;
        while (i + 1 < format.size() && isdigit((unsigned char)format[i + 1]))
            number = number * 10 + unsigned(format[++i] - '0');
        std::ostringstream slot;
        // The modulus keeps the index within the 16 declared parameters, so %16 refers to argument
        // 0 again.
        write_value(slot, call->GetArgAddress(number % 16), call->GetArgTypeId(number % 16), 0);
        result += slot.str();
    }
    call->SetReturnObject(&result);
}

CScriptArray* self_array(asIScriptGeneric* call) { return static_cast<CScriptArray*>(call->GetObject()); }
// The parameter is a reference to the element type, so GetArgAddress yields the element's address,
// which is the form the add-on expects for any T.
void insert_last_generic(asIScriptGeneric* call) { self_array(call)->InsertLast(call->GetArgAddress(0)); }
void insert_at_generic(asIScriptGeneric* call) {
    self_array(call)->InsertAt(call->GetArgDWord(0), call->GetArgAddress(1));
}
// The add-on raises a script exception for an index outside the array, which ends the program with
// status 70 unless the script catches it.
void remove_at_generic(asIScriptGeneric* call) { self_array(call)->RemoveAt(call->GetArgDWord(0)); }
void remove_last_generic(asIScriptGeneric* call) { self_array(call)->RemoveLast(); }
void sort_ascending_generic(asIScriptGeneric* call) { self_array(call)->SortAsc(); }
void sort_descending_generic(asIScriptGeneric* call) { self_array(call)->SortDesc(); }
void sort_ascending_range_generic(asIScriptGeneric* call) {
    // The second argument is a number of elements and not an end index: (1, 2) sorts the elements
    // 1 and 2.
    self_array(call)->SortAsc(call->GetArgDWord(0), call->GetArgDWord(1));
}
void sort_descending_range_generic(asIScriptGeneric* call) {
    self_array(call)->SortDesc(call->GetArgDWord(0), call->GetArgDWord(1));
}
CScriptDictionary* self_dictionary(asIScriptGeneric* call) {
    return static_cast<CScriptDictionary*>(call->GetObject());
}
void dictionary_size_generic(asIScriptGeneric* call) { call->SetReturnDWord(self_dictionary(call)->GetSize()); }
void dictionary_empty_generic(asIScriptGeneric* call) { call->SetReturnByte(self_dictionary(call)->IsEmpty()); }
void dictionary_delete_all_generic(asIScriptGeneric* call) { self_dictionary(call)->DeleteAll(); }
// GetKeys returns a new array that already carries one reference for the receiver.
// SetReturnAddress passes that reference on as it is, whereas SetReturnObject would add another
// for a handle and the array would never be freed.
void dictionary_keys_generic(asIScriptGeneric* call) { call->SetReturnAddress(self_dictionary(call)->GetKeys()); }
void array_empty_generic(asIScriptGeneric* call) { call->SetReturnByte(self_array(call)->IsEmpty()); }

// Turns the option letters into a printf format: l aligns left, + and space choose the sign, 0
// pads with zeros, and h or H selects hexadecimal, with h winning over H. For example 255 with
// "0h" and width 6 builds "%0*llx" and gives "0000ff". The ll modifier requires Number to be a
// long long type.
template <class Number>
std::string format_integer(Number value, const std::string& options, asUINT width, char decimal) {
    std::string spec = "%";
    if (options.find('l') != std::string::npos) spec += '-';
    if (options.find('+') != std::string::npos) spec += '+';
    if (options.find(' ') != std::string::npos) spec += ' ';
    if (options.find('0') != std::string::npos) spec += '0';
    spec += "*ll";
    spec += options.find('h') != std::string::npos ? 'x' : options.find('H') != std::string::npos ? 'X' : decimal;
    char buffer[256];
    // The width fills the * in the format, and 0 means no minimum. Longer results are cut to 255
    // characters, since snprintf never writes past the buffer.
    std::snprintf(buffer, sizeof buffer, spec.c_str(), int(width), value);
    return buffer;
}
std::string format_int(asINT64 value, const std::string& options, asUINT width) {
    // The cast makes the argument match the ll modifier whatever 64-bit type asINT64 is on the
    // platform.
    return format_integer((long long)value, options, width, 'd');
}
std::string format_uint(asQWORD value, const std::string& options, asUINT width) {
    return format_integer((unsigned long long)value, options, width, 'u');
}

// Builds the whole script interface, and its order matters: a declaration can only name types that
// are already registered. Strings and arrays therefore come first, and the dictionary's extra
// methods wait until its add-on has run.
void register_language(asIScriptEngine* engine) {
    RegisterStdString(engine);
    // True makes this the default array type, which lets scripts write T[] for array<T>.
    RegisterScriptArray(engine, true);
    engine->RegisterGlobalFunction(values_declaration("void print(").c_str(), asFUNCTION(print), asCALL_GENERIC);
    engine->RegisterGlobalFunction(values_declaration("void println(").c_str(), asFUNCTION(println), asCALL_GENERIC);
    engine->RegisterGlobalFunction("string get_exception_info()", asFUNCTION(exception_info), asCALL_CDECL);
    engine->RegisterGlobalFunction("int get_exception_line()", asFUNCTION(exception_line), asCALL_CDECL);
    engine->RegisterGlobalFunction("void garbage_collect()", asFUNCTION(garbage_collect), asCALL_CDECL);
    engine->RegisterGlobalFunction("string format_int(int64, const string&in = \"\", uint = 0)", asFUNCTION(format_int),
                                   asCALL_CDECL);
    engine->RegisterGlobalFunction("string format_uint(uint64, const string&in = \"\", uint = 0)",
                                   asFUNCTION(format_uint), asCALL_CDECL);
    // Kept in a named variable because the table below stores only the pointer from c_str(), which
    // must stay valid until the methods are registered.
    const std::string format_declaration = values_declaration("string format(") + " const";
    // One row per script method; functions use the generic calling convention and fetch their
    // object and arguments from the call. Several names may share a function, as find and
    // find_first do.
    struct method {
        const char* type;
        const char* declaration;
        asGENFUNC_t function;
    };
    const method methods[] = {
        {"string", "int find(const string&in, uint = 0) const", find_generic},
        {"string", "int find_first(const string&in, uint = 0) const", find_generic},
        {"string", "int find_last(const string&in, int = -1) const", rfind_generic},
        {"string", "int rfind(const string&in, int = -1) const", rfind_generic},
        {"string", "string lower() const", lower_generic},
        {"string", "string upper() const", upper_generic},
        {"string", "bool is_empty() const", is_empty_generic},
        {"string", "bool starts_with(const string&in) const", starts_with_generic},
        {"string", "bool ends_with(const string&in) const", ends_with_generic},
        {"string", "string replace(const string&in, const string&in, bool = true) const", replace_generic},
        {"string", "string trim_whitespace() const", trim_generic},
        {"string", "string reverse() const", reverse_generic},
        {"string", "uint64 count(const string&in, uint64 = 0) const", count_generic},
        {"string", format_declaration.c_str(), format_generic},
        {"array<T>", "void insert_last(const T&in)", insert_last_generic},
        {"array<T>", "void push_back(const T&in)", insert_last_generic},
        {"array<T>", "void insert_at(uint, const T&in)", insert_at_generic},
        {"array<T>", "void remove_at(uint)", remove_at_generic},
        {"array<T>", "void remove_last()", remove_last_generic},
        {"array<T>", "void sort_ascending()", sort_ascending_generic},
        {"array<T>", "void sort_descending()", sort_descending_generic},
        {"array<T>", "void sort_ascending(uint, uint)", sort_ascending_range_generic},
        {"array<T>", "void sort_descending(uint, uint)", sort_descending_range_generic},
        {"array<T>", "bool is_empty() const", array_empty_generic},
    };
    for (const method& m : methods) {
        const int result = engine->RegisterObjectMethod(m.type, m.declaration, asFUNCTION(m.function), asCALL_GENERIC);
        // A failure is reported and the loop goes on, so one run lists every method of this table
        // that was refused.
        if (result < 0) std::fprintf(stderr, "cannot register %s %s: %d\n", m.type, m.declaration, result);
    }
    const method dictionary_methods[] = {
        {"dictionary", "uint get_size() const", dictionary_size_generic},
        {"dictionary", "bool is_empty() const", dictionary_empty_generic},
        {"dictionary", "void delete_all()", dictionary_delete_all_generic},
        {"dictionary", "array<string>@ get_keys() const", dictionary_keys_generic},
    };
    // Instances such as string[] exist from here on: the array methods are registered before.
    RegisterStdStringUtils(engine);
    RegisterScriptDictionary(engine);
    RegisterScriptMath(engine);
    RegisterScriptHandle(engine);
    RegisterScriptWeakRef(engine);
    RegisterScriptGrid(engine);
    RegisterScriptAny(engine);
    RegisterExceptionRoutines(engine);
    for (const method& m : dictionary_methods)
        engine->RegisterObjectMethod(m.type, m.declaration, asFUNCTION(m.function), asCALL_GENERIC);
}

// Compiles the file and runs its main function, returning the exit status. Problems before
// execution give 64, and a run that does not finish gives 70.
int run(asIScriptEngine* engine, const char* path) {
    CScriptBuilder builder;
    if (builder.StartNewModule(engine, "program") < 0 || builder.AddSectionFromFile(path) < 0 ||
        builder.BuildModule() < 0)
        return 64;
    asIScriptModule* module = engine->GetModule("program");
    asIScriptFunction* entry = module->GetFunctionByName("main");
    if (!entry) {
        std::fprintf(stderr, "no main function\n");
        return 64;
    }
    asIScriptContext* context = engine->CreateContext();
    // Stays 0 when main finishes with a return type other than int.
    int status = 0;
    // Global initialisers run first; one that throws ends the program as an uncaught exception.
    if (module->ResetGlobalVars(context) < 0) {
        // Flushing first puts the program's own output ahead of the message when both streams go
        // to the same place.
        std::cout.flush();
        std::fprintf(stderr, "Unhandled exception during the initialisation of the globals: %s\n",
                     context->GetExceptionString());
        status = 70;
    } else if (context->Prepare(entry) < 0 || context->Execute() != asEXECUTION_FINISHED) {
        // Execution can also stop without an exception, for instance by an abort; that gives 70
        // too, but there is no exception to describe.
        if (context->GetState() == asEXECUTION_EXCEPTION) {
            std::cout.flush();
            std::fprintf(stderr, "Unhandled exception: %s\n  in function '%s', line %d\n",
                         context->GetExceptionString(), context->GetExceptionFunction()->GetDeclaration(),
                         context->GetExceptionLineNumber());
        }
        status = 70;
    } else if (entry->GetReturnTypeId() == asTYPEID_INT32) {
        const int result = int(context->GetReturnDWord());
        status = result < 0 ? 65 : result;
    }
    // Released only after the exception details have been read from it, and before main shuts down
    // the engine it belongs to.
    context->Release();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zoq_reference_runner program.zoq\n");
        return 64;
    }
    asIScriptEngine* engine = asCreateScriptEngine();
    // Installed before anything is registered, so that errors in the registrations are reported as
    // well.
    engine->SetMessageCallback(asFUNCTION(message_callback), nullptr, asCALL_CDECL);
    engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, true);
    // The build must not run the global initialisers, because run does so through ResetGlobalVars.
    // Otherwise their output would appear twice, and a throwing initialiser would count as a
    // compile failure (64) instead of an uncaught exception (70).
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
    register_language(engine);
    const int status = run(engine, argv[1]);
    std::cout.flush();
    engine->ShutDownAndRelease();
    return status;
}
