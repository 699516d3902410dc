// The tagged dictionary format. Stream: 0E 16 07 04 00 00 00 00, then a
// dictionary body: uint32 count, entries {key text, tagged value}. Texts are
// 7-bit length groups (least significant first), then the bytes; numbers are
// little-endian. Tags: 1 bool, 2 int8, 3 uint8, 4 int16, 5 uint16, 6 int32,
// 7 uint32, 8 int64, 9 uint64, 10 float, 11 double, 12 string, 13 dictionary,
// 14 array, 15 raw value, 16 json_object, 17 json_array,
// 18 name_value_collection, 19 script class object. The legacy layout
// (0E 16 07 14) is read only.
#include "serialization.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "script_array.h"
#include "script_dictionary.h"

namespace zoq_subscripts {

namespace {

// The reader compares just the first four bytes; the four zeros are written but not checked.
constexpr unsigned char stream_header[8] = {0x0E, 0x16, 0x07, 0x04, 0, 0, 0, 0};
// Differs from the current header in the fourth byte, which is what deserialize_dictionary tells
// the two layouts apart by.
constexpr unsigned char legacy_header[4] = {0x0E, 0x16, 0x07, 0x14};
constexpr int maximum_depth = 128;
constexpr const char* corrupt_text = "corrupt serialized data";
constexpr const char* too_deep_text = "serialized data is nested too deeply";

// Shared by the writer and the reader of one thread.
thread_local int serialization_depth = 0;

// Holds one nesting level for the length of a scope. ok remembers whether the level was counted,
// so a refused Nesting does not lower the counter on its way out. The counter belongs to the
// thread, so a script method called while writing that serializes again goes on from the current
// depth instead of from zero.
struct Nesting {
    bool ok = serialization_depth < maximum_depth;
    Nesting() {
        if (ok) ++serialization_depth;
    }
    Nesting(const Nesting&) = delete;
    ~Nesting() {
        if (ok) --serialization_depth;
    }
};

// Thrown from any depth of the reader and caught in deserialize_dictionary, which turns it into a
// script exception. text points to one of the constants above, so nothing has to be freed.
struct CorruptData {
    const char* text;
};

// A script object reference released when it goes out of scope.
struct ObjectReference {
    asIScriptEngine* engine;
    // Null means there is nothing to release. Setting it to null hands the reference on to someone
    // else.
    void* object;
    asITypeInfo* type;
    ObjectReference(asIScriptEngine* engine, void* object, asITypeInfo* type)
        : engine(engine), object(object), type(type) {}
    // A copy would release the same reference a second time.
    ObjectReference(const ObjectReference&) = delete;
    ~ObjectReference() {
        if (object) engine->ReleaseScriptObject(object, type);
    }
};

// Copies the value's bytes as they lie in memory, so the little-endian format relies on a
// little-endian machine. T sets the width in the stream, which is why callers holding an int or
// asUINT name uint32_t themselves.
template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The high bit of a group says that another follows. Length 300 gives 0x2C with the high bit set,
// then 2, so the bytes are AC 02. The loop runs at least once, so an empty text is the single byte
// 0.
void write_text(std::string& out, const std::string& text) {
    uint32_t length = static_cast<uint32_t>(text.size());
    do {
        const unsigned char group = length & 0x7F;
        length >>= 7;
        out += static_cast<char>(length ? group | 0x80 : group);
    } while (length);
    out += text;
}

int dictionary_handle_type_id(asIScriptEngine* engine) {
    asITypeInfo* type = engine->GetTypeInfoByName("dictionary");
    return type ? type->GetTypeId() | asTYPEID_OBJHANDLE : 0;
}

// A method of the object's type by name and parameter count.
asIScriptFunction* method_named(asITypeInfo* type, const char* name, asUINT parameters) {
    for (asUINT i = 0; i < type->GetMethodCount(); i++) {
        asIScriptFunction* method = type->GetMethodByIndex(i);
        if (std::strcmp(method->GetName(), name) == 0 && method->GetParamCount() == parameters) return method;
    }
    return nullptr;
}

// Looks for a constructor that can rebuild an object from its fields: exactly one parameter, of
// exactly the dictionary handle type. A null type is allowed and gives null, which
// read_script_object relies on for unknown classes.
asIScriptFunction* dictionary_factory(asITypeInfo* type, int dictionary_handle) {
    for (asUINT i = 0; type && i < type->GetFactoryCount(); i++) {
        asIScriptFunction* factory = type->GetFactoryByIndex(i);
        int parameter = 0;
        if (factory->GetParamCount() == 1 && factory->GetParam(0, &parameter) >= 0 && parameter == dictionary_handle)
            return factory;
    }
    return nullptr;
}

// not_pushed means that nothing ran and error was left alone; failed means that the call was tried
// and error holds a text.
enum class CallOutcome { finished, failed, not_pushed };

// Calls function nested in the active context. prepare sets the arguments,
// finish reads the result of a finished call; error gets the failure's text.
CallOutcome call_nested(asIScriptFunction* function, void* object,
                        const std::function<void(asIScriptContext*)>& prepare,
                        const std::function<void(asIScriptContext*)>& finish, std::string& error) {
    asIScriptContext* context = asGetActiveContext();
    // The script that called in is still running on this context, so its state is saved before the
    // context is prepared for another function. Past this line each path must reach PopState.
    if (!context || context->PushState() < 0) return CallOutcome::not_pushed;
    bool finished = context->Prepare(function) >= 0 && (!object || context->SetObject(object) >= 0);
    if (finished) {
        prepare(context);
        const int state = context->Execute();
        finished = state == asEXECUTION_FINISHED;
        if (finished)
            finish(context);
        else if (state == asEXECUTION_EXCEPTION && context->GetExceptionString() && *context->GetExceptionString())
            error = context->GetExceptionString();
    }
    // Covers a failed Prepare or SetObject, an aborted or suspended call, and an exception without
    // text.
    if (!finished && error.empty()) error = std::string("unable to call ") + function->GetName();
    // The result and the exception text have to be read before this, because restoring the outer
    // state ends the nested call's hold on them.
    context->PopState();
    return finished ? CallOutcome::finished : CallOutcome::failed;
}

// Calls function on a context of the engine's pool; the returned object, with a
// reference of its own, or null.
void* call_pooled(asIScriptEngine* engine, asIScriptFunction* function, void* object, void* argument) {
    // This runs apart from the active context, so an exception in the called function does not
    // reach the calling script; the caller just gets null.
    asIScriptContext* context = engine->RequestContext();
    if (!context) return nullptr;
    void* result = nullptr;
    if (context->Prepare(function) >= 0 && (!object || context->SetObject(object) >= 0) &&
        (!argument || context->SetArgObject(0, argument) >= 0) && context->Execute() == asEXECUTION_FINISHED) {
        // The context owns the returned object and lets go of it when it is reused. The extra
        // reference has to be added before the context goes back to the pool.
        result = context->GetReturnObject();
        if (result)
            engine->AddRefScriptObject(result, function->GetEngine()->GetTypeInfoById(function->GetReturnTypeId()));
    }
    engine->ReturnContext(context);
    return result;
}

// ---- Writer ----

bool write_value(asIScriptEngine* engine, std::string& out, void* address, int type_id);

// Entries are collected first because the count stands in front of them and is known only at the
// end. With three entries of which one cannot be written, the count is 2 and the other two follow.
void write_dictionary_body(asIScriptEngine* engine, std::string& out, CScriptDictionary* dictionary) {
    std::string entries;
    uint32_t count = 0;
    for (auto& [key, value] : dictionary->entries) {
        // A buffer for each value, so that one that fails halfway leaves no bytes in the stream.
        std::string bytes;
        if (!write_value(engine, bytes, script_dictionary_value_address(&value), value.type_id)) continue;
        write_text(entries, key);
        entries += bytes;
        count++;
    }
    put(out, count);
    out += entries;
}

bool write_array_body(asIScriptEngine* engine, std::string& out, CScriptArray* array) {
    const asUINT count = script_array_size(array);
    const int element_type = script_array_element_type_id(array);
    std::string elements;
    for (asUINT i = 0; i < count; i++) {
        std::string bytes;
        // A dropped element would shift the ones after it, so a single failure gives up the whole
        // array. The dictionary entry that holds the array is then left out.
        if (!write_value(engine, bytes, script_array_at(array, i), element_type)) return false;
        elements += bytes;
    }
    put<uint32_t>(out, count);
    out += elements;
    return true;
}

bool call_for_text(asIScriptFunction* method, void* object, std::string& text) {
    std::string error;
    // One string for each parameter, numbers included, so that the parameter index can be used
    // directly. They live until the nested call is over.
    std::vector<std::string> texts(method->GetParamCount());
    auto prepare = [&](asIScriptContext* context) {
        // Every argument set explicitly: numbers 0, texts empty.
        for (asUINT i = 0; i < method->GetParamCount(); i++) {
            int parameter = 0;
            method->GetParam(i, &parameter);
            if (parameter == method->GetEngine()->GetTypeIdByDecl("string"))
                context->SetArgObject(i, &texts[i]);
            else
                context->SetArgQWord(i, 0);
        }
    };
    return call_nested(
               method, object, prepare,
               [&](asIScriptContext* context) {
                   // The returned string belongs to the nested call, so it is copied here, before
                   // call_nested restores the outer state.
                   if (auto* result = static_cast<std::string*>(context->GetAddressOfReturnValue())) text = *result;
               },
               error) == CallOutcome::finished;
}

// Expects the null byte to be written already; a null object adds nothing after it. The form with
// two parameters is tried first, and the plain one also gets its turn when the first is there but
// its call fails.
bool write_json(std::string& out, asITypeInfo* type, void* object) {
    if (!object) return true;
    std::string text;
    asIScriptFunction* with_arguments = method_named(type, "stringify", 2);
    asIScriptFunction* plain = method_named(type, "stringify", 0);
    if (!(with_arguments && call_for_text(with_arguments, object, text)) &&
        !(plain && call_for_text(plain, object, text)))
        return false;
    write_text(out, text);
    return true;
}

bool write_name_values(std::string& out, asITypeInfo* type, void* object) {
    if (!object) return true;
    asIScriptFunction* size = method_named(type, "size", 0);
    asIScriptFunction* name_at = method_named(type, "name_at", 1);
    asIScriptFunction* value_at = method_named(type, "value_at", 1);
    // The methods run nested in the active context, so without one the collection cannot be read.
    if (!size || !name_at || !value_at || !asGetActiveContext()) return false;
    std::string error;
    uint64_t count = 0;
    if (call_nested(
            size, object, [](asIScriptContext*) {},
            [&](asIScriptContext* context) { count = context->GetReturnQWord(); }, error) == CallOutcome::not_pushed)
        return false;
    put(out, static_cast<uint32_t>(count));
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); i++) {
        // Name before value for each index; read_name_values pairs the texts in this order.
        for (asIScriptFunction* method : {name_at, value_at}) {
            std::string text;
            const bool called =
                call_nested(
                    method, object, [&](asIScriptContext* context) { context->SetArgDWord(0, i); },
                    [&](asIScriptContext* context) {
                        if (auto* result = static_cast<std::string*>(context->GetAddressOfReturnValue()))
                            text = *result;
                    },
                    error) == CallOutcome::finished;
            // The count is already written, so a missing text would put the reader out of step.
            // The whole collection is given up instead.
            if (!called) return false;
            write_text(out, text);
        }
    }
    return true;
}

bool write_script_object(asIScriptEngine* engine, std::string& out, asITypeInfo* type, void* object) {
    asIScriptFunction* cast = type->GetMethodByDecl("dictionary@ opCast()");
    // Both directions are checked before anything is written: opCast to get the fields out and a
    // dictionary factory to build the object again. A class with just one of them is not stored.
    if (!dictionary_factory(type, dictionary_handle_type_id(engine)) || !cast) return false;
    out += static_cast<char>(19);
    write_text(out, type->GetName());
    out += static_cast<char>(object ? 0 : 1);
    if (!object) return true;
    // opCast supplies the fields and call_pooled adds a reference to them, which is released below
    // once the body is written.
    auto* fields = static_cast<CScriptDictionary*>(call_pooled(engine, cast, object, nullptr));
    if (!fields) return false;
    write_dictionary_body(engine, out, fields);
    script_dictionary_release(fields);
    return true;
}

// May return false after part of the value is in out. That does no harm because the dictionary and
// array writers pass a scratch buffer and drop it on failure.
bool write_object(asIScriptEngine* engine, std::string& out, void* address, int type_id) {
    Nesting level;
    if (!level.ok) return false;
    const bool handle = (type_id & asTYPEID_OBJHANDLE) != 0;
    // For a handle, address holds a pointer to the object; for a value it is the object itself.
    // Just the first kind can be null.
    void* object = handle ? *static_cast<void**>(address) : address;
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    if (!type) return false;
    const std::string name = type->GetName();
    const char null_byte = object ? 0 : 1;
    if (name == "dictionary") {
        out += static_cast<char>(13);
        out += null_byte;
        if (object) write_dictionary_body(engine, out, static_cast<CScriptDictionary*>(object));
        return true;
    }
    // An array<int> becomes tag 14, the text int, the null byte, the count and the elements. The
    // element type is stored without array<>, which read_array puts back around it. A null array
    // ends after its null byte.
    if (name == "array") {
        out += static_cast<char>(14);
        write_text(out, engine->GetTypeDeclaration(type->GetSubTypeId(), false));
        out += null_byte;
        return !object || write_array_body(engine, out, static_cast<CScriptArray*>(object));
    }
    if (name == "json_object" || name == "json_array") {
        out += static_cast<char>(name == "json_object" ? 16 : 17);
        out += null_byte;
        return write_json(out, type, object);
    }
    if (name == "name_value_collection") {
        out += static_cast<char>(18);
        out += null_byte;
        return write_name_values(out, type, object);
    }
    if (type_id & asTYPEID_SCRIPTOBJECT) return write_script_object(engine, out, type, object);
    // Raw bytes are stored for plain value types held by value. A handle would store an address,
    // and a type that is not plain data may own things its bytes do not carry.
    if (handle || !(type->GetFlags() & asOBJ_VALUE) || !(type->GetFlags() & asOBJ_POD)) return false;
    out += static_cast<char>(15);
    write_text(out, engine->GetTypeDeclaration(type_id, false));
    put<uint32_t>(out, type->GetSize());
    out.append(static_cast<const char*>(object), type->GetSize());
    return true;
}

bool write_value(asIScriptEngine* engine, std::string& out, void* address, int type_id) {
    // Tags of the primitive type ids 1 to 11.
    static constexpr char primitive_tags[12] = {0, 1, 2, 4, 6, 8, 3, 5, 7, 9, 10, 11};
    // The engine numbers the signed integers before the unsigned ones while the tags alternate,
    // hence the table: asTYPEID_INT32 is 4 and primitive_tags[4] is 6, the tag of int32.
    if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) {
        out += primitive_tags[type_id];
        out.append(static_cast<const char*>(address), engine->GetSizeOfPrimitiveType(type_id));
        return true;
    }
    if (type_id == engine->GetTypeIdByDecl("string")) {
        out += static_cast<char>(12);
        write_text(out, *static_cast<const std::string*>(address));
        return true;
    }
    // Enums arrive here: they have a primitive size but a type id of their own. They go out by
    // type name as a raw value, so that the reader can restore the enum type and not a bare
    // integer.
    if (const int size = engine->GetSizeOfPrimitiveType(type_id); size > 0) {
        out += static_cast<char>(15);
        write_text(out, engine->GetTypeDeclaration(type_id, false));
        put<uint32_t>(out, size);
        out.append(static_cast<const char*>(address), size);
        return true;
    }
    if (!(type_id & asTYPEID_MASK_OBJECT)) return false;
    return write_object(engine, out, address, type_id);
}

// ---- Reader ----

class Reader {
public:
    // Keeps a reference to bytes, so the string has to outlive the reader.
    Reader(const std::string& bytes, std::size_t position) : bytes_(bytes), position_(position) {}
    std::size_t left() const { return bytes_.size() - position_; }
    const char* take(std::size_t count) {
        // Each read passes through here, so this one check guards them all. Comparing with what is
        // left avoids a sum of position and count that could overflow.
        if (left() < count) throw CorruptData{corrupt_text};
        const char* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }
    template <class T>
    T number() {
        T value;
        // The numbers lie at arbitrary offsets, so they are copied out instead of being read in
        // place through a pointer that may be misaligned.
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }
    unsigned char byte() { return static_cast<unsigned char>(*take(1)); }
    // Just the lowest bit counts: 1 is null, and 0 or 2 is not.
    bool null_byte() { return byte() & 1; }
    // A count of items of at least minimum bytes each, checked against the bytes left.
    uint32_t count(std::size_t minimum) {
        const uint32_t value = number<uint32_t>();
        // Stops a forged count before memory is reserved for it. With 100 bytes left and a minimum
        // of 2, a count above 50 is refused. Dividing instead of multiplying keeps the test free
        // of overflow.
        if (value > left() / minimum) throw CorruptData{corrupt_text};
        return value;
    }
    std::string text() {
        uint32_t length = 0;
        for (int group = 0; group < 5; group++) {
            const unsigned char b = byte();
            // Four groups fill 28 bits, so the fifth supplies the last 4 of the 32. Its upper bits
            // are ignored and no sixth group is read.
            if (group == 4) {
                length |= uint32_t(b & 0x0F) << 28;
                break;
            }
            length |= uint32_t(b & 0x7F) << (7 * group);
            if (!(b & 0x80)) break;
        }
        // take checks the length first, so a false length of gigabytes throws before a string of
        // that size is made.
        return std::string(take(length), length);
    }

private:
    const std::string& bytes_;
    std::size_t position_;
};

// Whether text has the shape of a type declaration: name(::name)*, template
// arguments in <>, then [] and @ suffixes. Only such texts reach the engine's
// declaration parser, which is not made for hostile input.
bool parse_type(const std::string& text, std::size_t& at, int depth) {
    // Moves at past one name and tells whether there was one. at must not pass text.size()
    // anywhere in parse_type, since text.compare throws beyond it.
    auto name = [&] {
        const std::size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) at++;
        return at > start;
    };
    // The depth limit bounds the recursion for text such as a<a<a<... that comes from the stream.
    if (depth > 8 || !name()) return false;
    while (text.compare(at, 2, "::") == 0 && (at += 2, name())) {}
    if (at < text.size() && text[at] == '<') {
        do {
            at++;
            while (at < text.size() && text[at] == ' ') at++;
            if (!parse_type(text, at, depth + 1)) return false;
        } while (at < text.size() && text[at] == ',');
        if (at >= text.size() || text[at++] != '>') return false;
    }
    while (text.compare(at, 2, "[]") == 0 || (at < text.size() && text[at] == '@')) at += text[at] == '@' ? 1 : 2;
    return true;
}

// The text has to be used up completely. "int[]@" passes, while "int x" stops at position 3 of 5
// and is refused.
bool plausible_declaration(const std::string& text) {
    std::size_t at = 0;
    return parse_type(text, at, 0) && at == text.size();
}

using Setter = std::function<void(void* address, int type_id)>;

struct ReadContext {
    asIScriptEngine* engine;
    // The module of the script that called deserialize; its types are the ones names are looked up
    // in. It may be null, and then arrays, raw values and script objects are read past without
    // being set.
    asIScriptModule* module;
    Reader& in;
};

// Reads one tagged value and calls set at most once, with an address that is good just for that
// call. A value whose type is not known here is still read to its end, so the next entry starts at
// the right place, but set is not called.
void read_value(ReadContext& read, const Setter& set);

CScriptDictionary* read_dictionary_body(ReadContext& read) {
    CScriptDictionary* dictionary = script_dictionary_create(read.engine);
    if (!dictionary) throw std::bad_alloc();
    // Releases the half-filled dictionary when corrupt data throws further down.
    ObjectReference guard(read.engine, dictionary, read.engine->GetTypeInfoByName("dictionary"));
    // An entry takes at least two bytes: the length of an empty key and a tag.
    const uint32_t count = read.in.count(2);
    for (uint32_t i = 0; i < count; i++) {
        const std::string key = read.in.text();
        read_value(read, [&](void* address, int type_id) { script_dictionary_set(dictionary, key, address, type_id); });
    }
    // The reference passes to the caller.
    guard.object = nullptr;
    return dictionary;
}

// Stores a null handle that keeps its type. If the type is unknown, nothing is set and the entry
// is missing from the result.
void set_null(const Setter& set, asITypeInfo* type) {
    void* null = nullptr;
    if (type) set(&null, type->GetTypeId() | asTYPEID_OBJHANDLE);
}

// Takes over the caller's reference and drops it after set, so set has to hold one of its own for
// the object to live on. type must not be null.
void set_owned(ReadContext& read, const Setter& set, void* object, asITypeInfo* type) {
    ObjectReference guard(read.engine, object, type);
    set(&guard.object, type->GetTypeId() | asTYPEID_OBJHANDLE);
}

void read_array(ReadContext& read, const Setter& set) {
    const std::string declaration = read.in.text();
    const bool null = read.in.null_byte();
    asITypeInfo* type = read.module && plausible_declaration(declaration)
                            ? read.module->GetTypeInfoByDecl(("array<" + declaration + ">").c_str())
                            : nullptr;
    // The writer puts nothing after the null byte of a null array, so the count must not be read
    // in this case.
    if (null) return set_null(set, type);
    const uint32_t count = read.in.count(1);
    // With an unknown element type there is no array, but the loop below still reads the elements
    // to get past them.
    CScriptArray* array = type ? script_array_create(type) : nullptr;
    ObjectReference guard(read.engine, array, type);
    if (array) script_array_resize(array, count);
    const int element = array ? script_array_element_type_id(array) : 0;
    for (uint32_t i = 0; i < count; i++) {
        read_value(read, [&](void* address, int type_id) {
            if (!array) return;
            // The reader delivers objects as handles. An array<dictionary> holds them by value, so
            // its element id lacks the handle bit, and the second branch passes the object behind
            // the handle. A null handle or a value of another type leaves the element as resize
            // made it.
            if (type_id == element)
                script_array_set_value(array, i, address);
            else if (type_id == (element | asTYPEID_OBJHANDLE) && *static_cast<void**>(address))
                script_array_set_value(array, i, *static_cast<void**>(address));
        });
    }
    if (array) set(&guard.object, type->GetTypeId() | asTYPEID_OBJHANDLE);
}

void read_raw(ReadContext& read, const Setter& set) {
    const std::string declaration = read.in.text();
    const uint32_t size = read.in.number<uint32_t>();
    // Taken before the type is looked up, so an unknown type is skipped with its bytes.
    const char* bytes = read.in.take(size);
    asITypeInfo* type = read.module && plausible_declaration(declaration)
                            ? read.module->GetTypeInfoByDecl(declaration.c_str())
                            : nullptr;
    if (!type) return;
    const asDWORD flags = type->GetFlags();
    const bool enumeration = flags & asOBJ_ENUM;
    // The bytes from the stream become the value itself, which is acceptable for enums and plain
    // value types but would forge pointers in others.
    if (!enumeration && !((flags & asOBJ_VALUE) && (flags & asOBJ_POD))) return;
    const asUINT type_size = enumeration ? read.engine->GetSizeOfPrimitiveType(type->GetTypeId()) : type->GetSize();
    // The type may have another size here than where it was written; such a value is left out.
    if (type_size != size) return;
    // Words of 8 bytes give the value a suitable alignment. Size 12 makes (12 + 7) / 8 + 1 = 3
    // words, and the extra one keeps the buffer from being empty at size 0.
    std::vector<uint64_t> value((size + 7) / 8 + 1);
    std::memcpy(value.data(), bytes, size);
    set(value.data(), type->GetTypeId());
}

// A nested script call of the reader: a failure becomes the calling script's exception.
void* call_for_object(asIScriptFunction* function, void* object, const std::vector<std::string*>& texts) {
    std::string error;
    void* result = nullptr;
    asIScriptEngine* engine = function->GetEngine();
    const CallOutcome outcome = call_nested(
        function, object,
        [&](asIScriptContext* context) {
            for (asUINT i = 0; i < texts.size(); i++) context->SetArgObject(i, texts[i]);
        },
        [&](asIScriptContext* context) {
            // The reference is added while the nested call still holds the object; the caller of
            // call_for_object has to release it.
            result = context->GetReturnObject();
            if (result) engine->AddRefScriptObject(result, engine->GetTypeInfoById(function->GetReturnTypeId()));
        },
        error);
    // call_nested has restored the outer state by now, so the exception lands on the script that
    // called deserialize.
    if (outcome == CallOutcome::failed)
        if (asIScriptContext* context = asGetActiveContext()) context->SetException(error.c_str());
    return result;
}

void read_json(ReadContext& read, const Setter& set, const char* name) {
    asITypeInfo* type = read.engine->GetTypeInfoByName(name);
    if (read.in.null_byte()) return set_null(set, type);
    std::string text = read.in.text();
    asIScriptFunction* parse = read.engine->GetGlobalFunctionByDecl("var@ parse_json(const string&in)");
    asITypeInfo* var_type = read.engine->GetTypeInfoByName("var");
    // Checked after the text is read, so that without JSON support the value is skipped and
    // reading goes on.
    if (!type || !parse || !var_type) return;
    void* parsed = call_for_object(parse, nullptr, {&text});
    // Keeps the parsed var alive while its cast runs and releases it on each way out.
    ObjectReference var(read.engine, parsed, var_type);
    if (!parsed) return;
    for (asUINT i = 0; i < var_type->GetMethodCount(); i++) {
        asIScriptFunction* cast = var_type->GetMethodByIndex(i);
        if (std::strcmp(cast->GetName(), "opImplCast") != 0 || cast->GetReturnTypeId() != type->GetTypeId()) continue;
        if (void* json = call_for_object(cast, parsed, {})) set_owned(read, set, json, type);
        return;
    }
}

void read_name_values(ReadContext& read, const Setter& set) {
    asITypeInfo* type = read.engine->GetTypeInfoByName("name_value_collection");
    if (read.in.null_byte()) return set_null(set, type);
    // Each pair needs at least two length bytes. The count is widened before it is doubled, so the
    // product does not wrap at 32 bits.
    std::vector<std::string> texts(size_t(read.in.count(2)) * 2);
    for (std::string& text : texts) text = read.in.text();
    if (!type) return;
    asIScriptFunction* factory = type->GetFactoryByDecl("name_value_collection@ f()");
    asIScriptFunction* add = method_named(type, "add", 2);
    void* collection = factory ? call_for_object(factory, nullptr, {}) : nullptr;
    if (!collection) return;
    for (size_t i = 0; add && i < texts.size(); i += 2) {
        // If add returns an object, call_for_object has added a reference to it, which is given
        // back here.
        if (void* returned = call_for_object(add, collection, {&texts[i], &texts[i + 1]}))
            read.engine->ReleaseScriptObject(returned, read.engine->GetTypeInfoById(add->GetReturnTypeId()));
    }
    set_owned(read, set, collection, type);
}

void read_script_object(ReadContext& read, const Setter& set) {
    const std::string name = read.in.text();
    asITypeInfo* type = read.module ? read.module->GetTypeInfoByName(name.c_str()) : nullptr;
    if (read.in.null_byte()) return set_null(set, type);
    asITypeInfo* dictionary_type = read.engine->GetTypeInfoByName("dictionary");
    // The fields are read before the class is checked, so an object of an unknown class is skipped
    // as a whole. The guard releases them after the factory has run.
    ObjectReference fields(read.engine, read_dictionary_body(read), dictionary_type);
    asIScriptFunction* factory = dictionary_factory(type, dictionary_handle_type_id(read.engine));
    if (!factory) return;
    // If the constructor fails, the entry is left out and the script sees no exception.
    if (void* object = call_pooled(read.engine, factory, nullptr, fields.object)) set_owned(read, set, object, type);
}

void read_value(ReadContext& read, const Setter& set) {
    Nesting level;
    // Too deep a value ends the whole reading, whereas the writer merely leaves such a value out.
    if (!level.ok) throw CorruptData{too_deep_text};
    const int tag = read.in.byte();
    // Type ids of the primitive tags 1 to 11.
    static constexpr int primitive_types[12] = {0,
                                                asTYPEID_BOOL,
                                                asTYPEID_INT8,
                                                asTYPEID_UINT8,
                                                asTYPEID_INT16,
                                                asTYPEID_UINT16,
                                                asTYPEID_INT32,
                                                asTYPEID_UINT32,
                                                asTYPEID_INT64,
                                                asTYPEID_UINT64,
                                                asTYPEID_FLOAT,
                                                asTYPEID_DOUBLE};
    if (tag >= 1 && tag <= 11) {
        const int type_id = primitive_types[tag];
        // Eight zeroed bytes hold the widest primitive; a narrower one fills the lowest bytes,
        // where a little-endian machine looks for it.
        uint64_t value = 0;
        std::memcpy(&value, read.in.take(read.engine->GetSizeOfPrimitiveType(type_id)),
                    read.engine->GetSizeOfPrimitiveType(type_id));
        if (type_id == asTYPEID_BOOL) value = value != 0; // a bool holds only 0 or 1
        return set(&value, type_id);
    }
    switch (tag) {
    case 12: {
        std::string text = read.in.text();
        return set(&text, read.engine->GetTypeIdByDecl("string"));
    }
    case 13: {
        asITypeInfo* type = read.engine->GetTypeInfoByName("dictionary");
        if (read.in.null_byte()) return set_null(set, type);
        return set_owned(read, set, read_dictionary_body(read), type);
    }
    case 14:
        return read_array(read, set);
    case 15:
        return read_raw(read, set);
    case 16:
        return read_json(read, set, "json_object");
    case 17:
        return read_json(read, set, "json_array");
    case 18:
        return read_name_values(read, set);
    case 19:
        return read_script_object(read, set);
    }
    // An unknown tag gives no length to skip by, so reading cannot go on.
    throw CorruptData{corrupt_text};
}

// The count is at offset 4, then each entry has a 16-bit key length, the key, a tag byte and the
// value. Tags: 1 bool, 2 int64, 3 double, 4 string with a 32-bit length. A cut-off entry or
// another tag ends the loop without an exception, and the entries read so far are kept.
CScriptDictionary* read_legacy(asIScriptEngine* engine, const std::string& data) {
    CScriptDictionary* dictionary = script_dictionary_create(engine);
    if (!dictionary || data.size() < 8) return dictionary;
    uint32_t count;
    std::memcpy(&count, data.data() + 4, 4);
    std::size_t at = 8;
    // at stays within the data, so the subtraction cannot wrap.
    auto has = [&](std::size_t n) { return data.size() - at >= n; };
    for (uint32_t i = 0; i < count && has(2); i++) {
        uint16_t length;
        std::memcpy(&length, data.data() + at, 2);
        at += 2;
        // One byte more than the key, for the tag that follows it.
        if (!has(std::size_t(length) + 1)) break;
        const std::string key = data.substr(at, length);
        at += length;
        const int tag = static_cast<unsigned char>(data[at++]);
        if (tag == 1 && has(1)) {
            bool value = data[at++] != 0;
            script_dictionary_set(dictionary, key, &value, asTYPEID_BOOL);
        } else if ((tag == 2 || tag == 3) && has(8)) {
            int64_t integer;
            double number;
            std::memcpy(&integer, data.data() + at, 8);
            std::memcpy(&number, data.data() + at, 8);
            at += 8;
            if (tag == 2)
                script_dictionary_set_int64(dictionary, key, integer);
            else
                script_dictionary_set_double(dictionary, key, number);
        } else if (tag == 4 && has(4)) {
            uint32_t size;
            std::memcpy(&size, data.data() + at, 4);
            at += 4;
            if (!has(size)) break;
            std::string value = data.substr(at, size);
            at += size;
            script_dictionary_set(dictionary, key, &value, engine->GetTypeIdByDecl("string"));
        } else {
            break;
        }
    }
    return dictionary;
}

void serialize_generic(asIScriptGeneric* generic) {
    auto* dictionary = static_cast<CScriptDictionary*>(generic->GetObject());
    // The return location is raw memory, so the string is constructed in place and not assigned.
    new (generic->GetAddressOfReturnLocation()) std::string(serialize_dictionary(dictionary));
}

void deserialize_generic(asIScriptGeneric* generic) {
    const auto* data = static_cast<const std::string*>(generic->GetArgObject(0));
    *static_cast<CScriptDictionary**>(generic->GetAddressOfReturnLocation()) = deserialize_dictionary(*data);
}

} // namespace

std::string serialize_dictionary(CScriptDictionary* dictionary) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    // An empty dictionary becomes an empty string, which deserialize_dictionary turns back into an
    // empty dictionary. Without a running script there is no engine to ask for types, and the
    // result is empty too.
    if (!engine || dictionary->entries.empty()) return "";
    std::string out(reinterpret_cast<const char*>(stream_header), sizeof stream_header);
    write_dictionary_body(engine, out, dictionary);
    return out;
}

CScriptDictionary* deserialize_dictionary(const std::string& data) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    if (!engine) return nullptr;
    if (data.size() >= 4 && std::memcmp(data.data(), legacy_header, 4) == 0) return read_legacy(engine, data);
    // Text that does not begin with a known header gives an empty dictionary; an exception is kept
    // for data that has the header but is damaged after it.
    if (data.size() < 8 || std::memcmp(data.data(), stream_header, 4) != 0) return script_dictionary_create(engine);
    // Level 0 of the call stack is the script function that called in, so class names are resolved
    // in its module.
    asIScriptFunction* function = context->GetFunction(0);
    Reader in(data, 8);
    ReadContext read{engine, function ? function->GetModule() : nullptr, in};
    try {
        // Exceptions must not leave this function, because its caller is the script engine. Each
        // handler sets a script exception, and the result is then null.
        return read_dictionary_body(read);
    } catch (const CorruptData& error) {
        context->SetException(error.text);
    } catch (const std::bad_alloc&) {
        context->SetException("Out of memory");
    }
    return nullptr;
}

bool register_serialization(asIScriptEngine* engine) {
    // The dictionary and string types have to be registered before this. A negative result means
    // failure, and the second registration is not tried after the first has failed.
    return engine->RegisterObjectMethod("dictionary", "string serialize()", asFUNCTION(serialize_generic),
                                        asCALL_GENERIC) >= 0 &&
           engine->RegisterGlobalFunction("dictionary@ deserialize(const string &in data)",
                                          asFUNCTION(deserialize_generic), asCALL_GENERIC) >= 0;
}

} // namespace zoq_subscripts
