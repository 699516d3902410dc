// Value text of any script value, print, println, printf and format.
#include "addon_common.h"
#include "addons.h"
#include "script_array.h"
#include "script_dictionary.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace zoq_subscripts {

namespace {

using String = std::string;

constexpr int value_slots = 16;

void write_value_text(std::ostream& out, void* address, int type_id, int depth);

void write_double(std::ostream& out, double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.write(buffer, result.ptr - buffer);
}

void write_address(std::ostream& out, const void* pointer) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    out << buffer;
}

bool write_container_text(std::ostream& out, void* object, int type_id, int depth) {
    asIScriptContext* context = asGetActiveContext();
    if (!context) return false;
    asIScriptEngine* engine = context->GetEngine();
    if (type_id == engine->GetStringFactoryReturnTypeId()) {
        out << *static_cast<String*>(object);
        return true;
    }
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    String name = type->GetName();
    if (depth <= 1 && name == "array") {
        auto* array = static_cast<CScriptArray*>(object);
        asUINT count = script_array_size(array);
        out << '[';
        for (asUINT i = 0; i < count; ++i) {
            if (i > 0) out << ", ";
            write_value_text(out, script_array_at(array, i), script_array_element_type_id(array), depth + 1);
        }
        out << ']';
        return true;
    }
    if (depth <= 31 && name == "dictionary") {
        auto* dictionary = static_cast<CScriptDictionary*>(object);
        String indent(static_cast<size_t>(depth) + 1, '\t');
        out << "{\n";
        bool first = true;
        auto end = script_dictionary_end(dictionary);
        for (auto it = script_dictionary_begin(dictionary); !script_dictionary_iterator_equal(it, end);
             script_dictionary_iterator_next(it)) {
            if (!first) out << ",\n";
            first = false;
            out << indent << '"' << script_dictionary_iterator_key(it) << "\":";
            write_value_text(out, script_dictionary_iterator_value_address(it), script_dictionary_iterator_type_id(it),
                             depth + 1);
        }
        out << '\n' << String(static_cast<size_t>(depth), '\t') << '}';
        return true;
    }
    if (name == "dictionaryValue") {
        auto* value = static_cast<dictionaryValue*>(object);
        write_value_text(out, script_dictionary_value_address(value), script_dictionary_value_type_id(value),
                         depth + 1);
        return true;
    }
    return false;
}

void write_enum(std::ostream& out, asIScriptEngine* engine, asITypeInfo* type, const void* address, int type_id) {
    int size = engine->GetSizeOfPrimitiveType(type_id);
    if (size <= 0 || size > 8) size = 4;
    uint64_t stored = 0;
    std::memcpy(&stored, address, size);
    uint64_t mask = size == 8 ? ~uint64_t(0) : (uint64_t(1) << (size * 8)) - 1;
    out << type->GetName();
    for (asUINT i = 0; i < type->GetEnumValueCount(); ++i) {
        int value = 0;
        const char* name = type->GetEnumValueByIndex(i, &value);
        if ((static_cast<uint64_t>(static_cast<int64_t>(value)) & mask) == stored) out << "::" << name;
    }
}

void write_object_text(std::ostream& out, asIScriptEngine* engine, void* address, int type_id, int depth) {
    void* object = address;
    if (is_handle_type_id(type_id)) {
        object = *static_cast<void**>(address);
        if (!object) {
            out << "null";
            return;
        }
        type_id &= type_id_strip_handle;
    }
    if (write_container_text(out, object, type_id, depth)) return;
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    asIScriptFunction* conversion = type->GetMethodByDecl("string opImplConv() const", true);
    if (!conversion) conversion = type->GetMethodByDecl("string opConv() const", true);
    asIScriptContext* context = conversion ? engine->RequestContext() : nullptr;
    if (!context) {
        out << "RegisteredObject";
        return;
    }
    bool written = false;
    if (context->Prepare(conversion) >= 0 && context->SetObject(object) >= 0 &&
        context->Execute() == asEXECUTION_FINISHED) {
        if (auto* text = static_cast<String*>(context->GetReturnObject())) {
            out << *text;
            written = true;
        }
    }
    engine->ReturnContext(context);
    if (!written) out << "RegisteredObject";
}

void write_value_text(std::ostream& out, void* address, int type_id, int depth) {
    switch (type_id) {
    case asTYPEID_VOID:
        return;
    case asTYPEID_BOOL:
        out << (*static_cast<bool*>(address) ? "true" : "false");
        return;
    case asTYPEID_INT8:
        out << static_cast<int>(*static_cast<int8_t*>(address));
        return;
    case asTYPEID_INT16:
        out << *static_cast<int16_t*>(address);
        return;
    case asTYPEID_INT32:
        out << *static_cast<int32_t*>(address);
        return;
    case asTYPEID_INT64:
        out << *static_cast<int64_t*>(address);
        return;
    case asTYPEID_UINT8:
        out << static_cast<unsigned>(*static_cast<uint8_t*>(address));
        return;
    case asTYPEID_UINT16:
        out << *static_cast<uint16_t*>(address);
        return;
    case asTYPEID_UINT32:
        out << *static_cast<uint32_t*>(address);
        return;
    case asTYPEID_UINT64:
        out << *static_cast<uint64_t*>(address);
        return;
    case asTYPEID_FLOAT:
        write_double(out, *static_cast<float*>(address));
        return;
    case asTYPEID_DOUBLE:
        write_double(out, *static_cast<double*>(address));
        return;
    default:
        break;
    }
    asIScriptContext* context = asGetActiveContext();
    if (!context) return;
    asIScriptEngine* engine = context->GetEngine();
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    if (!type) {
        out << "BAD_TYPEID";
        return;
    }
    if (!address) {
        out << type->GetName();
        return;
    }
    if (type->GetFuncdefSignature()) {
        auto* function = *static_cast<asIScriptFunction**>(address);
        if (function)
            out << function->GetDeclaration(true, true, true);
        else
            out << "null";
        return;
    }
    if (type->GetEnumValueCount() > 0) {
        write_enum(out, engine, type, address, type_id);
        return;
    }
    if (type_id & type_id_script_object) {
        if (is_handle_type_id(type_id)) {
            out << '@' << type->GetName() << '(';
            write_address(out, *static_cast<void**>(address));
        } else {
            out << type->GetName() << '(';
            write_address(out, address);
        }
        out << ')';
        return;
    }
    if (type_id & 0x14000000) {
        write_object_text(out, engine, address, type_id, depth);
        return;
    }
    out << "UNKNOWN";
}

struct Slot {
    void* address;
    int type_id;
};

// Expands "%N" placeholders with slot N modulo the slot count.
template <class SlotAt>
void write_formatted(std::ostream& out, const String& format, int count, SlotAt slot_at) {
    if (count < 1) {
        out << format;
        return;
    }
    size_t at = 0;
    while (at < format.size()) {
        size_t percent = format.find('%', at);
        if (percent == String::npos) {
            out.write(format.data() + at, static_cast<std::streamsize>(format.size() - at));
            return;
        }
        out.write(format.data() + at, static_cast<std::streamsize>(percent - at));
        at = percent + 1;
        if (at >= format.size() || format[at] < '0' || format[at] > '9') {
            out << '%';
            continue;
        }
        // Digits beyond the 32-bit range are taken modulo the slot count, digit by digit.
        int64_t number = 0;
        for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at)
            number = (number * 10 + (format[at] - '0')) % count;
        Slot slot = slot_at(static_cast<int>(number));
        write_value_text(out, slot.address, slot.type_id, 0);
    }
}

void write_formatted_arguments(std::ostream& out, const String& format, asIScriptGeneric* call, int first) {
    write_formatted(out, format, call->GetArgCount() - first, [call, first](int index) {
        return Slot{*static_cast<void**>(call->GetAddressOfArg(first + index)), call->GetArgTypeId(first + index)};
    });
}

void write_arguments(std::ostream& out, asIScriptGeneric* call) {
    bool written = false;
    for (int i = 0; i < call->GetArgCount(); ++i) {
        int type_id = call->GetArgTypeId(i);
        if (type_id == 0) continue;
        if (written) out << ' ';
        written = true;
        write_value_text(out, *static_cast<void**>(call->GetAddressOfArg(i)), type_id, 0);
    }
}

void print(asIScriptGeneric* call) { write_arguments(std::cout, call); }

void println(asIScriptGeneric* call) {
    write_arguments(std::cout, call);
    std::cout << std::endl;
}

void printf_values(asIScriptGeneric* call) {
    write_formatted_arguments(std::cerr, *static_cast<String*>(call->GetArgObject(0)), call, 1);
}

void construct_values(asIScriptGeneric* call) {
    std::ostringstream out;
    write_arguments(out, call);
    new (call->GetObject()) String(out.str());
}

void format_values(asIScriptGeneric* call) {
    std::ostringstream out;
    write_formatted_arguments(out, *static_cast<String*>(call->GetObject()), call, 0);
    new (call->GetAddressOfReturnLocation()) String(out.str());
}

String format_elements(const String& format, CScriptArray* elements) {
    if (!elements) {
        raise_script_exception("Null pointer access");
        return {};
    }
    std::ostringstream out;
    write_formatted(out, format, static_cast<int>(script_array_size(elements)), [elements](int index) {
        return Slot{script_array_at(elements, index), script_array_element_type_id(elements)};
    });
    return out.str();
}

String values_declaration(const char* head, const char* first, int optional, const char* tail) {
    String text = String(head) + "(" + first;
    for (int i = 0; i < optional; ++i) text += String(i == 0 && !*first ? "" : ", ") + "const ?&in = null";
    return text + ")" + tail;
}

} // namespace

void register_script_print(asIScriptEngine* engine, int flags) {
    if (flags & 1) {
        engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT,
                                        values_declaration("void f", "const ?&in", value_slots - 1, "").c_str(),
                                        generic(construct_values), asCALL_GENERIC);
        engine->RegisterObjectMethod("string", "string format(string[]@+ elements) const", native(format_elements),
                                     asCALL_CDECL_OBJFIRST);
        engine->RegisterObjectMethod("string", values_declaration("string format", "", value_slots, " const").c_str(),
                                     generic(format_values), asCALL_GENERIC);
    }
    engine->RegisterGlobalFunction(values_declaration("void print", "", value_slots, "").c_str(), generic(print),
                                   asCALL_GENERIC);
    engine->RegisterGlobalFunction(values_declaration("void println", "", value_slots, "").c_str(), generic(println),
                                   asCALL_GENERIC);
    engine->RegisterGlobalFunction(
        values_declaration("void printf", "const string &in format", value_slots, "").c_str(), generic(printf_values),
        asCALL_GENERIC);
}

} // namespace zoq_subscripts
