// memory_buffer<T>: a typed view of raw memory at an address, for primitive
// element types. The buffer owns no memory; its creator vouches for it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "library.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

struct MemoryBuffer {
    uint64_t address;
    uint64_t size;
    asITypeInfo* type;
    int element_type_id;
};
static_assert(sizeof(MemoryBuffer) == 32, "the script type is registered with 32 bytes");

asUINT element_size(const MemoryBuffer* buffer) {
    return buffer->type->GetEngine()->GetSizeOfPrimitiveType(buffer->element_type_id);
}

void construct(MemoryBuffer* buffer, asITypeInfo* type, uint64_t address, uint64_t size) {
    new (buffer) MemoryBuffer{address, size, type, type->GetSubTypeId()};
}

void construct_copy(MemoryBuffer* buffer, asITypeInfo*, const MemoryBuffer& other) { new (buffer) MemoryBuffer(other); }

void destruct(MemoryBuffer*) {}

bool accepts(asITypeInfo* type, bool& no_gc) {
    if (type->GetSubTypeId() & asTYPEID_MASK_OBJECT) return false;
    no_gc = true;
    return true;
}

// Thrown out of the native call: the engine turns it into a script exception.
void* element(MemoryBuffer* buffer, uint64_t index) {
    if (buffer->address == 0) throw std::invalid_argument("memory buffer null pointer access");
    if (index >= buffer->size) throw std::out_of_range("index out of bounds");
    return reinterpret_cast<void*>(uintptr_t(buffer->address + index * element_size(buffer)));
}

// Whether count elements at the buffer's address may be touched; raises otherwise.
bool usable(const MemoryBuffer* buffer, uint64_t count) {
    const char* error = nullptr;
    if (count > 0 && buffer->address == 0) error = "memory buffer null pointer access";
    if (count > 0xFFFFFFFFu) error = "index out of bounds";
    if (error)
        if (asIScriptContext* context = asGetActiveContext()) context->SetException(error);
    return !error;
}

CScriptArray* to_array(const MemoryBuffer* buffer) {
    asIScriptEngine* engine = buffer->type->GetEngine();
    const std::string declaration =
        std::string("array<") + engine->GetTypeDeclaration(buffer->element_type_id, false) + ">";
    asITypeInfo* type = engine->GetTypeInfoByDecl(declaration.c_str());
    if (!type || !usable(buffer, buffer->size)) return nullptr;
    CScriptArray* array = script_array_create_sized(type, asUINT(buffer->size));
    if (array && buffer->size > 0)
        std::memcpy(script_array_buffer_address(array), reinterpret_cast<const void*>(uintptr_t(buffer->address)),
                    buffer->size * element_size(buffer));
    return array;
}

MemoryBuffer& assign(MemoryBuffer* buffer, CScriptArray* array) {
    const uint64_t count = array ? std::min<uint64_t>(script_array_size(array), buffer->size) : buffer->size;
    if (count == 0 || !usable(buffer, count)) return *buffer;
    void* memory = reinterpret_cast<void*>(uintptr_t(buffer->address));
    if (array)
        std::memcpy(memory, script_array_buffer_address(array), count * element_size(buffer));
    else
        std::memset(memory, 0, count * element_size(buffer));
    return *buffer;
}

int get_element_size(const MemoryBuffer* buffer) { return int(element_size(buffer)); }

} // namespace

bool register_memory_buffer(asIScriptEngine* engine) {
    const char* type = "memory_buffer<T>";
    constexpr asECallConvTypes first = asCALL_CDECL_OBJFIRST;
    return engine->RegisterObjectType("memory_buffer<class T>", sizeof(MemoryBuffer),
                                      asOBJ_VALUE | asOBJ_TEMPLATE | asOBJ_APP_CLASS | asOBJ_APP_CLASS_CONSTRUCTOR |
                                          asOBJ_APP_CLASS_DESTRUCTOR) >= 0 &&
           engine->RegisterObjectProperty(type, "uint64 address", offsetof(MemoryBuffer, address)) >= 0 &&
           engine->RegisterObjectProperty(type, "uint64 size", offsetof(MemoryBuffer, size)) >= 0 &&
           engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, "void f(int&in subtype, uint64 ptr, uint64 size)",
                                           asFUNCTION(construct), first) >= 0 &&
           engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT,
                                           "void f(int&in subtype, const memory_buffer<T>&in other)",
                                           asFUNCTION(construct_copy), first) >= 0 &&
           engine->RegisterObjectBehaviour(type, asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in subtype, bool&out no_gc)",
                                           asFUNCTION(accepts), asCALL_CDECL) >= 0 &&
           engine->RegisterObjectBehaviour(type, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(destruct), first) >= 0 &&
           engine->RegisterObjectMethod(type, "T& opIndex(uint64 index)", asFUNCTION(element), first) >= 0 &&
           engine->RegisterObjectMethod(type, "const T& opIndex(uint64 index) const", asFUNCTION(element), first) >=
               0 &&
           engine->RegisterObjectMethod(type, "array<T>@ opImplConv() const", asFUNCTION(to_array), first) >= 0 &&
           engine->RegisterObjectMethod(type, "memory_buffer<T>& opAssign(array<T>@+ array)", asFUNCTION(assign),
                                        first) >= 0 &&
           engine->RegisterObjectMethod(type, "int get_element_size() const property", asFUNCTION(get_element_size),
                                        first) >= 0;
}

} // namespace zoq_subscripts
