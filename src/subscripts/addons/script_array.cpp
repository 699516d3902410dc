// array<T>: element buffer, binding to native storage, changes and copies.
#include "script_array.h"

#include "addon_common.h"
#include "comparison_context.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace zoq_subscripts {

namespace {

// These two must always match: a block is freed by the partner of the function that allocated it.
// Arrays, their buffers and the type caches all use this pair.
array_alloc_function allocate_memory = asAllocMem;
array_free_function free_memory = asFreeMem;

// The elements start right behind the buffer's header fields, so this is what a buffer costs
// before its first element.
constexpr size_t buffer_header = offsetof(script_array_buffer, data);

asIScriptEngine* engine_of(const CScriptArray* array) { return array->type->GetEngine(); }
asITypeInfo* subtype_of(const CScriptArray* array) { return array->type->GetSubType(); }
bool holds_handles(const CScriptArray* array) { return is_handle_type_id(array->element_type_id); }
// Objects held by value. Their slots still contain pointers, each to an object that the array
// owns.
bool holds_objects(const CScriptArray* array) {
    return is_object_type_id(array->element_type_id) && !holds_handles(array);
}
bool holds_references(const CScriptArray* array) { return holds_handles(array) || holds_objects(array); }
// Bound means that operations go to the native storage. During a working copy this is false
// although storage is set, so the same functions then act on the local buffer.
bool is_bound(const CScriptArray* array) { return array->storage && array->working_copy == 0; }

// The limit keeps the byte size of a buffer within 32 bits and the count within a signed int. With
// 8-byte elements it is 4294967284 / 8 = 536870910, with 1-byte elements the cap of 2147483647
// applies. The first test also avoids a division by zero.
asUINT max_elements(int element_size) {
    if (element_size < 1) return 2147483647u;
    asUINT limit = 4294967284u / static_cast<asUINT>(element_size);
    return limit < 2147483647u ? limit : 2147483647u;
}

// Takes 64 bits so that a sum of count and growth reaches the test without wrapping. On false the
// script exception has already been raised.
bool check_max(const CScriptArray* array, uint64_t count) {
    if (count > max_elements(array->element_size)) {
        raise_script_exception("Too large array size");
        return false;
    }
    return true;
}

// Gives the raw storage of an element: the value of a primitive, or the pointer of a handle or
// object.
unsigned char* slot(script_array_buffer* buffer, const CScriptArray* array, asUINT index) {
    return buffer->data + static_cast<size_t>(index) * array->element_size;
}

// Gives the address that scripts and the engine expect for an element. For an object this is the
// object itself, for a handle the place where the handle is stored, so callers must not treat the
// two alike.
void* element_address(const CScriptArray* array, asUINT index) {
    unsigned char* at = slot(array->buffer, array, index);
    return holds_objects(array) ? *reinterpret_cast<void**>(at) : at;
}

// Returns a buffer with count 0 and uninitialised elements; the caller sets the count and fills
// the slots. Null means the exception has been raised and the caller must leave the array as it
// was.
script_array_buffer* allocate_buffer(const CScriptArray* array, asUINT capacity) {
    size_t bytes = buffer_header + static_cast<size_t>(capacity) * array->element_size;
    // A buffer for no elements still gets the full size of the struct.
    void* memory = allocate_memory(bytes < sizeof(script_array_buffer) ? sizeof(script_array_buffer) : bytes);
    if (!memory) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    auto* buffer = static_cast<script_array_buffer*>(memory);
    buffer->capacity = capacity;
    buffer->count = 0;
    return buffer;
}

// Default elements in slots [start, end): zero bytes, or one new object of
// the subtype per slot (null from the first one that cannot be made).
void create_defaults(const CScriptArray* array, script_array_buffer* buffer, asUINT start, asUINT end) {
    // Zero bytes are also a null handle, so handles need no treatment of their own.
    if (!holds_objects(array)) {
        std::memset(slot(buffer, array, start), 0, static_cast<size_t>(end - start) * array->element_size);
        return;
    }
    asIScriptEngine* engine = engine_of(array);
    asITypeInfo* subtype = subtype_of(array);
    bool failed = false;
    for (asUINT i = start; i < end; ++i) {
        // After the first failure the remaining slots are set to null instead of being left
        // undefined, and destroy_elements skips null.
        void* object = failed ? nullptr : engine->CreateScriptObject(subtype);
        failed = failed || !object;
        *reinterpret_cast<void**>(slot(buffer, array, i)) = object;
    }
}

// Releases handles and owned objects alike and sets each slot to null, so that no slot keeps a
// pointer to a released object. Primitives need no work.
void destroy_elements(const CScriptArray* array, asUINT start, asUINT end) {
    if (!holds_references(array)) return;
    asIScriptEngine* engine = engine_of(array);
    asITypeInfo* subtype = subtype_of(array);
    for (asUINT i = start; i < end; ++i) {
        void*& pointer = *reinterpret_cast<void**>(slot(array->buffer, array, i));
        if (pointer) engine->ReleaseScriptObject(pointer, subtype);
        pointer = nullptr;
    }
}

// If the allocation fails the array stays without a buffer, which is why other functions test for
// a null buffer.
void create_buffer(CScriptArray* array, asUINT count) {
    array->buffer = allocate_buffer(array, count);
    if (!array->buffer) return;
    array->buffer->count = count;
    create_defaults(array, array->buffer, 0, count);
}

// Every size change of the element buffer goes through here.
void resize_at(CScriptArray* array, int64_t delta, asUINT position) {
    script_array_buffer* buffer = array->buffer;
    if (!buffer) return;
    asUINT count = buffer->count;
    if (delta < 0) {
        // Removing more than there is removes everything. The position is then pulled back so that
        // the removed range fits: with 5 elements, delta -2 and position 5 the position becomes 3
        // and the last two go.
        if (-delta > static_cast<int64_t>(count)) delta = -static_cast<int64_t>(count);
        asUINT limit = static_cast<asUINT>(count + delta);
        if (position > limit) position = limit;
    } else if (delta > 0) {
        // Checked before anything changes, so a size that is too large leaves the array untouched.
        if (!check_max(array, count + static_cast<uint64_t>(delta))) return;
        if (position > count) position = count;
    } else {
        return;
    }
    asUINT new_count = static_cast<asUINT>(count + delta);
    size_t size = array->element_size;
    if (buffer->capacity < new_count) {
        // The new capacity is exactly the new count, so appending one by one allocates again each
        // time unless capacity was reserved.
        script_array_buffer* grown = allocate_buffer(array, new_count);
        if (!grown) return;
        grown->count = new_count;
        // The part before the gap keeps its place and the rest moves behind it. Inserting one
        // element at 1 into three copies slot 0 to 0 and slots 1 and 2 to 2 and 3, then fills slot
        // 1.
        std::memcpy(grown->data, buffer->data, position * size);
        std::memcpy(slot(grown, array, position + static_cast<asUINT>(delta)), slot(buffer, array, position),
                    (count - position) * size);
        create_defaults(array, grown, position, position + static_cast<asUINT>(delta));
        // The old buffer is freed without destroying its elements, as their pointers now belong to
        // the new one.
        free_memory(buffer);
        array->buffer = grown;
    } else if (delta < 0) {
        asUINT end = position + static_cast<asUINT>(-delta);
        // The elements are released before the tail moves over them; afterwards their pointers
        // would be lost.
        destroy_elements(array, position, end);
        std::memmove(slot(buffer, array, position), slot(buffer, array, end), (count - end) * size);
        buffer->count = new_count;
    } else {
        asUINT end = position + static_cast<asUINT>(delta);
        // The ranges may overlap, hence memmove. The tail has to move before the defaults
        // overwrite its old slots.
        std::memmove(slot(buffer, array, end), slot(buffer, array, position), (count - position) * size);
        create_defaults(array, buffer, position, end);
        buffer->count = new_count;
    }
}

void build_type_cache(CScriptArray* array);

// Fills in everything that depends on the type and leaves the buffer null. The array keeps a
// reference to its type until its destructor has run.
void construct(CScriptArray* array, asITypeInfo* type) {
    array->type = type;
    type->AddRef();
    array->element_type_id = type->GetSubTypeId();
    build_type_cache(array);
    // Handles and objects take one pointer per slot, whatever the size of the object.
    array->element_size = is_object_type_id(array->element_type_id)
                              ? static_cast<int>(sizeof(void*))
                              : type->GetEngine()->GetSizeOfPrimitiveType(array->element_type_id);
}

// Only types with the collector flag are announced. The template callback decides which array
// types can do without it.
void announce(CScriptArray* array) {
    if (array->type->GetFlags() & asOBJ_GC) engine_of(array)->NotifyGarbageCollectorOfNewObject(array, array->type);
}

// The object is built in memory from the array's own allocator, so it has to be destroyed by hand
// and freed with the matching function, never with delete.
CScriptArray* allocate_array() {
    void* memory = allocate_memory(sizeof(CScriptArray));
    if (!memory) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    return new (memory) CScriptArray;
}

// The opHndlAssign method of an as-handle subtype, or null.
asIScriptFunction* handle_assign_method(const CScriptArray* array) {
    asITypeInfo* subtype = subtype_of(array);
    if (!subtype || !(subtype->GetFlags() & asOBJ_ASHANDLE)) return nullptr;
    // For a subtype named ref this looks for "ref& opHndlAssign(const ref&in)".
    std::string name = subtype->GetName();
    return subtype->GetMethodByDecl((name + "& opHndlAssign(const " + name + "&in)").c_str());
}

// Copies value into the element at destination (an element address).
void assign_element(const CScriptArray* array, void* destination, void* value, asIScriptFunction* handle_assign,
                    asIScriptContext*& context) {
    asIScriptEngine* engine = engine_of(array);
    if (holds_handles(array)) {
        // The new reference is added before the old one is released, so assigning a handle to
        // itself cannot destroy the object. The slot already holds the new handle when a
        // destructor runs.
        void*& stored = *static_cast<void**>(destination);
        void* previous = stored;
        stored = *static_cast<void**>(value);
        if (stored) engine->AddRefScriptObject(stored, subtype_of(array));
        if (previous) engine->ReleaseScriptObject(previous, subtype_of(array));
    } else if (holds_objects(array)) {
        if (handle_assign) {
            // Requested only when first needed and handed back through the reference, so that a
            // loop over many elements shares one context. The caller returns it to the engine.
            if (!context) context = engine->RequestContext();
            if (context && context->Prepare(handle_assign) >= 0) {
                context->SetObject(destination);
                context->SetArgAddress(0, value);
                context->Execute();
            }
        } else {
            // The object in the slot stays and takes over the value; it is not replaced by another
            // object.
            engine->AssignScriptObject(destination, value, subtype_of(array));
        }
    } else {
        std::memcpy(destination, value, array->element_size);
    }
}

void set_local_value(CScriptArray* array, void* destination, void* value) {
    asIScriptContext* context = nullptr;
    assign_element(array, destination, value, handle_assign_method(array), context);
    if (context) engine_of(array)->ReturnContext(context);
}

// Opens a working copy of a bound array for one operation and closes it
// when the operation ends.
class WorkingCopy {
public:
    // Opens only if the array is bound at this moment. With a nested use on the same array the
    // inner one finds it unbound and does nothing, so the copy is opened and closed once, by the
    // outermost.
    WorkingCopy(CScriptArray* array, bool write_back) : array(array), write_back(write_back) {
        opened = is_bound(array);
        if (opened) script_array_open_working_copy(array);
    }
    // Runs on every way out of an operation, including the early returns after an exception was
    // raised.
    ~WorkingCopy() {
        if (opened) script_array_close_working_copy(array, write_back);
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

private:
    CScriptArray* array;
    bool write_back;
    bool opened;
};

// Null means that no single matching method was found, or that the element type has no cache.
asIScriptFunction* cached_function(const CScriptArray* array, bool equals) {
    auto* cache = static_cast<script_array_type_cache*>(array->type->GetUserData(array_cache_key));
    if (!cache) return nullptr;
    return equals ? cache->equals_function : cache->cmp_function;
}

script_array_type_cache* type_cache(const CScriptArray* array) {
    return static_cast<script_array_type_cache*>(array->type->GetUserData(array_cache_key));
}

// The parameter must be of the element type, apart from handle and const bits. Accepted are an
// input reference to the object and a handle passed by value. Elements that are handles to const
// also need a const parameter, since the method could otherwise change the object.
bool parameter_qualifies(asIScriptFunction* method, int element_type_id, bool must_be_const) {
    int param_type_id = 0;
    asDWORD flags = 0;
    method->GetParam(0, &param_type_id, &flags);
    if ((param_type_id & type_id_strip_handle) != (element_type_id & type_id_strip_handle)) return false;
    bool in_reference = (flags & asTM_INREF) != 0;
    bool param_handle = is_handle_type_id(param_type_id);
    if (in_reference && !param_handle) return !must_be_const || (flags & asTM_CONST);
    if (param_handle && !(flags & asTM_INOUTREF)) return !must_be_const || (param_type_id & type_id_handle_to_const);
    return false;
}

// A second match clears the function and sets the status to -14. The status test makes a third
// match end the same way instead of being taken as the first.
void note_method(asIScriptFunction*& function, int& status, asIScriptFunction* method) {
    if (function || status != 0) {
        function = nullptr;
        status = -14;
    } else {
        function = method;
    }
}

// Finds opCmp and opEquals once per array type and keeps them in the type's user data, so arrays
// of the same type share the result.
void build_type_cache(CScriptArray* array) {
    int element_type_id = array->element_type_id;
    // The first look takes no lock and is enough once the cache exists. The second look, under the
    // lock, catches another thread that built it in between.
    if (element_type_id < type_id_first_object || type_cache(array)) return;
    asAcquireExclusiveLock();
    if (type_cache(array)) {
        asReleaseExclusiveLock();
        return;
    }
    auto* cache = static_cast<script_array_type_cache*>(allocate_memory(sizeof(script_array_type_cache)));
    if (!cache) {
        raise_script_exception("Out of memory");
        asReleaseExclusiveLock();
        return;
    }
    *cache = {};
    bool must_be_const = (element_type_id & type_id_handle_to_const) != 0;
    asITypeInfo* subtype = array->type->GetEngine()->GetTypeInfoById(element_type_id);
    for (asUINT i = 0; subtype && i < subtype->GetMethodCount(); ++i) {
        asIScriptFunction* method = subtype->GetMethodByIndex(i, true);
        // Only methods with one parameter count, and for handles to const only const methods, as
        // no others may be called through such a handle.
        if (method->GetParamCount() != 1 || (must_be_const && !method->IsReadOnly())) continue;
        asDWORD return_flags = 0;
        int return_type_id = method->GetReturnTypeId(&return_flags);
        // The result must be returned by value, because it is read as a plain int or bool after
        // the call.
        if (return_flags != asTM_NONE) continue;
        std::string name = method->GetName();
        bool is_cmp = name == "opCmp" && return_type_id == asTYPEID_INT32;
        bool is_equals = name == "opEquals" && return_type_id == asTYPEID_BOOL;
        if (!(is_cmp || is_equals) || !parameter_qualifies(method, element_type_id, must_be_const)) continue;
        if (is_cmp)
            note_method(cache->cmp_function, cache->cmp_status, method);
        else
            note_method(cache->equals_function, cache->equals_status, method);
    }
    // Status -6 records that nothing matched and -14 that several did; the error messages of find
    // and sort depend on the difference.
    if (!cache->cmp_function && cache->cmp_status == 0) cache->cmp_status = -6;
    if (!cache->equals_function && cache->equals_status == 0) cache->equals_status = -6;
    // Published only when complete, since the first look above reads it without the lock.
    array->type->SetUserData(cache, array_cache_key);
    asReleaseExclusiveLock();
}

void raise_type_message(const CScriptArray* array, const char* format) {
    asITypeInfo* subtype = engine_of(array)->GetTypeInfoById(array->element_type_id);
    // The text is cut off at 511 characters if the type name is very long.
    char text[512];
    std::snprintf(text, sizeof text, format, subtype ? subtype->GetName() : "");
    raise_script_exception(text);
}

// Keeps two elements' objects alive across a script call that may change
// the array (a reference type only; value objects belong to the array).
// Keeps the two objects of one comparison alive while a script runs:
// reference types gain a reference; with copy_values, value types are
// compared as copies, so a callback that shrinks the array frees neither.
class HeldObjects {
public:
    HeldObjects(const CScriptArray* array, void* x, void* y, bool copy_values = false) : x(x), y(y) {
        engine = array->type->GetEngine();
        type = engine->GetTypeInfoById(array->element_type_id);
        // Three outcomes: a reference type gains references, a value type is copied if asked for,
        // and otherwise type becomes null, which also turns the destructor's work off.
        const bool reference = type && (type->GetFlags() & asOBJ_REF);
        copies = copy_values && type && !reference && !is_handle_type_id(array->element_type_id);
        if (!reference && !copies) type = nullptr;
        for (void** object : {&this->x, &this->y}) {
            if (!type || !*object) continue;
            if (copies)
                *object = engine->CreateScriptObjectCopy(*object, type);
            else
                engine->AddRefScriptObject(*object, type);
        }
    }
    // One release serves both cases: it drops the added reference or destroys the copy.
    ~HeldObjects() {
        for (void* object : {x, y})
            if (type && object) engine->ReleaseScriptObject(object, type);
    }
    HeldObjects(const HeldObjects&) = delete;
    HeldObjects& operator=(const HeldObjects&) = delete;
    void* first() const { return x; }
    void* second() const { return y; }

private:
    asIScriptEngine* engine;
    asITypeInfo* type;
    bool copies = false;
    void* x;
    void* y;
};

// Arguments of a comparison: the objects two element addresses stand for.
void* compared_object(const CScriptArray* array, void* address) {
    return holds_handles(array) ? *static_cast<void**>(address) : address;
}

// Any failure to prepare or finish the call counts as not equal. opEquals answers with a bool,
// opCmp with an int that is 0 for equal.
bool run_comparison(asIScriptContext* context, asIScriptFunction* function, void* object, void* argument, bool equals) {
    if (!context || context->Prepare(function) < 0) return false;
    context->SetObject(object);
    context->SetArgObject(0, argument);
    if (context->Execute() != asEXECUTION_FINISHED) return false;
    return equals ? context->GetReturnByte() != 0 : static_cast<int>(context->GetReturnDWord()) == 0;
}

// Primitives are compared natively and need no context, so it may be null for them. Objects go to
// the script's own methods.
bool elements_equal(const CScriptArray* array, void* a, void* b, asIScriptContext* context) {
    switch (array->element_type_id) {
    case asTYPEID_BOOL:
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        // For equality only the bits matter, so signed and unsigned types share a case. Float and
        // double are compared by value: NaN differs from itself and -0.0 equals 0.0.
        return *static_cast<uint8_t*>(a) == *static_cast<uint8_t*>(b);
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        return *static_cast<uint16_t*>(a) == *static_cast<uint16_t*>(b);
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        return *static_cast<uint64_t*>(a) == *static_cast<uint64_t*>(b);
    case asTYPEID_FLOAT:
        return *static_cast<float*>(a) == *static_cast<float*>(b);
    case asTYPEID_DOUBLE:
        return *static_cast<double*>(a) == *static_cast<double*>(b);
    default:
        break;
    }
    if (!is_object_type_id(array->element_type_id)) return *static_cast<uint32_t*>(a) == *static_cast<uint32_t*>(b);
    void* left = compared_object(array, a);
    void* right = compared_object(array, b);
    // Two handles to the same object, or two nulls, are equal without a script call.
    if (holds_handles(array) && left == right) return true;
    // The method is called on the left object, so a null there cannot be compared any further.
    if (!left) return false;
    HeldObjects held(array, left, right);
    // opEquals is preferred; opCmp is the fallback when there is no single opEquals.
    if (asIScriptFunction* equals = cached_function(array, true))
        return run_comparison(context, equals, left, right, true);
    if (asIScriptFunction* cmp = cached_function(array, false)) return run_comparison(context, cmp, left, right, false);
    return false;
}

template <class T>
bool value_less(const void* a, const void* b) {
    return *static_cast<const T*>(a) < *static_cast<const T*>(b);
}

// Unlike equality, order depends on the sign: 0xFF is 255 as uint8 but -1 as int8. Ids without a
// case of their own are compared as int32.
bool primitive_less(int type_id, const void* a, const void* b) {
    switch (type_id) {
    case asTYPEID_BOOL:
    case asTYPEID_UINT8:
        return value_less<uint8_t>(a, b);
    case asTYPEID_INT8:
        return value_less<int8_t>(a, b);
    case asTYPEID_INT16:
        return value_less<int16_t>(a, b);
    case asTYPEID_UINT16:
        return value_less<uint16_t>(a, b);
    case asTYPEID_UINT32:
        return value_less<uint32_t>(a, b);
    case asTYPEID_INT64:
        return value_less<int64_t>(a, b);
    case asTYPEID_UINT64:
        return value_less<uint64_t>(a, b);
    case asTYPEID_FLOAT:
        return value_less<float>(a, b);
    case asTYPEID_DOUBLE:
        return value_less<double>(a, b);
    default:
        return value_less<int32_t>(a, b);
    }
}

// An insertion sort. For {3, 1, 2} ascending, 1 moves past 3 to give {1, 3, 2}, then 2 moves past
// 3 to give {1, 2, 3}. Descending order swaps the operands, and the strict comparison leaves equal
// values in their order. Eight bytes are enough to hold any primitive.
void sort_primitives(CScriptArray* array, asUINT start, asUINT count, bool ascending) {
    size_t size = array->element_size;
    unsigned char held[8];
    for (asUINT i = start + 1; i < start + count; ++i) {
        std::memcpy(held, slot(array->buffer, array, i), size);
        asUINT j = i;
        while (j > start) {
            const void* other = slot(array->buffer, array, j - 1);
            bool precedes = ascending ? primitive_less(array->element_type_id, held, other)
                                      : primitive_less(array->element_type_id, other, held);
            if (!precedes) break;
            std::memcpy(slot(array->buffer, array, j), other, size);
            --j;
        }
        std::memcpy(slot(array->buffer, array, j), held, size);
    }
}

// The object order of the sort. Element storage is looked up again for
// every comparison, since opCmp may change the array; an index that the
// change removed compares as not preceding.
class ObjectOrder {
public:
    ObjectOrder(CScriptArray* array, asIScriptContext* context, bool ascending)
        : array(array), context(context), ascending(ascending) {}

    // Descending order is the ascending test with the indices swapped. Null handles come first
    // when ascending and therefore last when descending.
    bool precedes(asUINT i, asUINT j) {
        if (!ascending) std::swap(i, j);
        asUINT count = array->buffer ? array->buffer->count : 0;
        if (i >= count || j >= count) return false;
        void* x = *reinterpret_cast<void**>(slot(array->buffer, array, i));
        void* y = *reinterpret_cast<void**>(slot(array->buffer, array, j));
        // The test of y comes first so that two nulls do not precede each other.
        if (!y) return false;
        if (!x) return true;
        HeldObjects held(array, x, y);
        bool result = false;
        if (context && context->Prepare(cached_function(array, false)) >= 0) {
            context->SetObject(x);
            context->SetArgObject(0, y);
            // A call that fails counts as not preceding, so the sort goes on to its end without
            // this answer.
            result = context->Execute() == asEXECUTION_FINISHED && static_cast<int>(context->GetReturnDWord()) < 0;
        }
        return result;
    }

    // Checks the indices again, because the comparison just before may have shortened the array.
    // Only pointers are exchanged, so objects stay where they are in memory.
    void swap(asUINT i, asUINT j) {
        if (!array->buffer || i >= array->buffer->count || j >= array->buffer->count) return;
        std::swap(*reinterpret_cast<void**>(slot(array->buffer, array, i)),
                  *reinterpret_cast<void**>(slot(array->buffer, array, j)));
    }

private:
    CScriptArray* array;
    asIScriptContext* context;
    bool ascending;
};

// Heap sort over [start, start + count), by index, so that no iterator
// into the element buffer outlives a script call.
void sift_down(ObjectOrder& order, asUINT start, asUINT root, asUINT count) {
    for (;;) {
        // Root and child count from the start of the range, so start is added only when elements
        // are compared or swapped.
        asUINT child = 2 * root + 1;
        if (child >= count) return;
        // Picks the child that comes later in the order. If the root does not precede it, the
        // subtree is already a heap.
        if (child + 1 < count && order.precedes(start + child, start + child + 1)) ++child;
        if (!order.precedes(start + root, start + child)) return;
        order.swap(start + root, start + child);
        root = child;
    }
}

void sort_objects(ObjectOrder& order, asUINT start, asUINT count) {
    // Builds the heap from the last node with a child: for 5 elements these are roots 1 and 0. The
    // element that comes last in the order ends up on top.
    for (asUINT root = count / 2; root-- > 0;) sift_down(order, start, root, count);
    // Moves the top behind the shrinking heap and repairs the rest. For 5 elements, end runs from
    // 4 down to 1; a single remaining element is in place. Equal elements may change their order.
    for (asUINT end = count; end-- > 1;) {
        order.swap(start, start + end);
        sift_down(order, start, 0, end);
    }
}

// One call of a sort callback on elements j and best. Primitives and
// handles are passed as copies and objects are held, so that a callback
// that changes the array never leaves the arguments dangling.
bool call_less(CScriptArray* array, asIScriptContext* context, asIScriptFunction* less, asUINT j, asUINT best) {
    // Returns only whether the call finished. The callback's answer stays in the context, and the
    // caller reads it there.
    if (context->Prepare(less) < 0) return false;
    unsigned char first[8] = {};
    unsigned char second[8] = {};
    // The slots are copied before the script runs. For objects and handles these bytes are
    // pointers, which the next lines use to keep the objects alive.
    std::memcpy(first, slot(array->buffer, array, j), array->element_size);
    std::memcpy(second, slot(array->buffer, array, best), array->element_size);
    void* first_object = is_object_type_id(array->element_type_id) ? *reinterpret_cast<void**>(first) : nullptr;
    void* second_object = is_object_type_id(array->element_type_id) ? *reinterpret_cast<void**>(second) : nullptr;
    HeldObjects held(array, first_object, second_object, true);
    // Objects are passed by their own address, while primitives and handles are passed by the
    // address of the local copy.
    context->SetArgAddress(0, holds_objects(array) ? held.first() : first);
    context->SetArgAddress(1, holds_objects(array) ? held.second() : second);
    return context->Execute() == asEXECUTION_FINISHED;
}

} // namespace

// The elements are released before the type, because destroying them needs the subtype and the
// engine, which are reached through it.
CScriptArray::~CScriptArray() {
    if (storage) {
        if (storage->release) storage->release(user);
        storage = nullptr;
    }
    if (buffer) {
        destroy_elements(this, 0, buffer->count);
        free_memory(buffer);
    }
    if (type) type->Release();
}

// Switch the functions only while no array, buffer or type cache from the old pair exists, since
// each would later be freed by the new one.
void set_array_memory_functions(array_alloc_function allocate, array_free_function free) {
    allocate_memory = allocate;
    free_memory = free;
}

CScriptArray* script_array_create(asITypeInfo* type) { return script_array_create_sized(type, 0); }

CScriptArray* script_array_create_sized(asITypeInfo* type, asUINT length) {
    CScriptArray* array = allocate_array();
    if (!array) return nullptr;
    construct(array, type);
    // With too large a length the array is returned without a buffer and the script exception is
    // pending. The other functions treat it as empty.
    if (!check_max(array, length)) return array;
    create_buffer(array, length);
    announce(array);
    return array;
}

CScriptArray* script_array_create_filled(asITypeInfo* type, asUINT length, void* value) {
    CScriptArray* array = script_array_create_sized(type, length);
    // Without a buffer each assignment would raise an index error over the first exception.
    if (!array || !array->buffer) return array;
    for (asUINT i = 0; i < length; ++i) script_array_set_value(array, i, value);
    return array;
}

// The list holds a 4-byte count followed by the elements. Value objects lie in it in full, one
// after the other; primitives are plain values, and handles and reference objects are pointers.
CScriptArray* script_array_create_from_list(asITypeInfo* type, void* list) {
    CScriptArray* array = allocate_array();
    if (!array) return nullptr;
    construct(array, type);
    asUINT count = *static_cast<asUINT*>(list);
    unsigned char* values = static_cast<unsigned char*>(list) + 4;
    if (!check_max(array, count)) return array;
    asITypeInfo* subtype = subtype_of(array);
    bool reference_objects = holds_objects(array) && (subtype->GetFlags() & asOBJ_REF);
    if (holds_objects(array) && !reference_objects) {
        create_buffer(array, count);
        if (!array->buffer) return array;
        int size = subtype->GetSize();
        for (asUINT i = 0; i < count; ++i)
            engine_of(array)->AssignScriptObject(element_address(array, i), values + static_cast<size_t>(i) * size,
                                                 subtype);
    } else {
        array->buffer = allocate_buffer(array, count);
        if (!array->buffer) return array;
        array->buffer->count = count;
        size_t bytes = static_cast<size_t>(count) * array->element_size;
        std::memcpy(array->buffer->data, values, bytes);
        // The references move into the array without being counted again. Clearing the list takes
        // them away from it, otherwise they would be released twice.
        if (holds_references(array)) std::memset(values, 0, bytes);
    }
    announce(array);
    return array;
}

// The array takes over user and releases it in its destructor. If no array can be made, user is
// released here, so the caller never has to do it.
CScriptArray* script_array_create_bound(asITypeInfo* type, const script_array_storage_ops* storage, void* user) {
    CScriptArray* array = script_array_create(type);
    if (!array) {
        if (storage && storage->release) storage->release(user);
        return nullptr;
    }
    array->storage = storage;
    array->user = user;
    return array;
}

// Moves the binding and does not copy it. The source must be bound and of the same type, with no
// working copy open, and the receiver must be unbound; otherwise nothing changes and the result is
// false.
bool script_array_adopt_binding(CScriptArray* array, CScriptArray* source) {
    if (!source || source == array || array->storage || !source->storage || source->working_copy != 0 ||
        source->type != array->type)
        return false;
    script_array_resize(array, 0);
    array->storage = source->storage;
    array->user = source->user;
    // The source gives up the storage, so release is called once, by the new owner. It goes on as
    // an ordinary array with its own buffer.
    source->storage = nullptr;
    source->user = nullptr;
    return true;
}

// Loads the native elements into the local buffer. Until the copy is closed, the array behaves as
// if it were unbound.
void script_array_open_working_copy(CScriptArray* array) {
    if (!is_bound(array)) return;
    // Set before the resize, so that everything from here on works on the buffer and not on the
    // storage.
    array->working_copy = 1;
    asUINT size = array->storage->size(array->user);
    if (array->buffer) resize_at(array, static_cast<int64_t>(size) - array->buffer->count, array->buffer->count);
    // The buffer is asked for its real count, since the resize may have failed. If reading an
    // element fails, that one and the rest keep their defaults.
    asUINT loaded = array->buffer ? array->buffer->count : 0;
    for (asUINT i = 0; i < loaded; ++i)
        if (!array->storage->read_element(array->user, i, element_address(array, i))) break;
}

// The native side is resized first so that every index exists when its element is written. If it
// refuses the size, nothing is written.
void script_array_close_working_copy(CScriptArray* array, bool write_back) {
    if (!array->storage || array->working_copy == 0) return;
    asUINT count = array->buffer ? array->buffer->count : 0;
    if (write_back && array->storage->resize(array->user, count)) {
        for (asUINT i = 0; i < count; ++i)
            if (!array->storage->write_element(array->user, i, element_address(array, i))) break;
    }
    // Empties the buffer but keeps its capacity for the next working copy. The counter goes down
    // last, and only then is the array bound again.
    resize_at(array, -static_cast<int64_t>(count), 0);
    --array->working_copy;
}

void script_array_add_ref(CScriptArray* array) {
    array->gc_flag = false;
    asAtomicInc(array->ref_count);
}

void script_array_release(CScriptArray* array) {
    array->gc_flag = false;
    // The destructor is called by hand and the memory returned to the array's allocator, matching
    // the placement new in allocate_array.
    if (asAtomicDec(array->ref_count) == 0) {
        array->~CScriptArray();
        free_memory(array);
    }
}

int script_array_get_ref_count(CScriptArray* array) { return array->ref_count; }
void script_array_set_gc_flag(CScriptArray* array) { array->gc_flag = true; }
bool script_array_get_gc_flag(CScriptArray* array) { return array->gc_flag; }

// Tells the collector what the elements refer to. Reference objects and handles are reported
// directly; for value types with collector support the references inside them are forwarded. Other
// elements cannot be part of a cycle.
void script_array_enum_references(CScriptArray* array, asIScriptEngine* engine) {
    if (!is_object_type_id(array->element_type_id) || !array->buffer) return;
    asITypeInfo* subtype = subtype_of(array);
    asDWORD flags = subtype->GetFlags();
    bool reference = (flags & asOBJ_REF) != 0;
    bool gc_value = (flags & asOBJ_VALUE) && (flags & asOBJ_GC);
    if (!reference && !gc_value) return;
    for (asUINT i = 0; i < array->buffer->count; ++i) {
        void* pointer = *reinterpret_cast<void**>(slot(array->buffer, array, i));
        if (!pointer) continue;
        if (reference)
            engine->GCEnumCallback(pointer);
        else
            engine->ForwardGCEnumReferences(pointer, subtype);
    }
}

// Called by the collector to break a cycle: all elements go, the array itself stays. The elements
// of a bound array belong to the native side and are left alone.
void script_array_release_all_handles(CScriptArray* array, asIScriptEngine*) {
    if (is_bound(array) || !array->buffer) return;
    resize_at(array, -static_cast<int64_t>(array->buffer->count), array->buffer->count);
}

asUINT script_array_size(const CScriptArray* array) {
    if (is_bound(array)) return array->storage->size(array->user);
    return array->buffer ? array->buffer->count : 0;
}

bool script_array_is_empty(const CScriptArray* array) { return script_array_size(array) == 0; }
asITypeInfo* script_array_type(const CScriptArray* array) { return array->type; }
int script_array_type_id(const CScriptArray* array) { return array->type->GetTypeId(); }
int script_array_element_type_id(const CScriptArray* array) { return array->element_type_id; }
int script_array_element_size(const CScriptArray* array) { return array->element_size; }

// Null when there is nothing to point to. The address loses its meaning with the next change of
// size.
void* script_array_buffer_address(CScriptArray* array) {
    if (is_bound(array))
        return array->storage->size(array->user) ? array->storage->element_address(array->user, 0) : nullptr;
    return array->buffer ? array->buffer->data : nullptr;
}

// Negative indices count from the end: with 3 elements -1 becomes 2, while -4 becomes -1 and
// raises the exception. For a bound array the address comes from the native storage.
void* script_array_at(CScriptArray* array, int64_t index) {
    asUINT count = script_array_size(array);
    if (index < 0) index += count;
    if ((!is_bound(array) && !array->buffer) || index < 0 || index >= static_cast<int64_t>(count)) {
        raise_script_exception("Index out of bounds");
        return nullptr;
    }
    if (is_bound(array)) return array->storage->element_address(array->user, static_cast<asUINT>(index));
    return element_address(array, static_cast<asUINT>(index));
}

const void* script_array_at_const(const CScriptArray* array, int64_t index) {
    return script_array_at(const_cast<CScriptArray*>(array), index);
}

void* script_array_front(CScriptArray* array) { return script_array_at(array, 0); }
// On an empty array -1 stays negative, so this raises the index exception, just like the front
// does.
void* script_array_back(CScriptArray* array) { return script_array_at(array, -1); }

void script_array_set_value(CScriptArray* array, int64_t index, void* value) {
    if (is_bound(array)) {
        asUINT count = array->storage->size(array->user);
        if (index < 0) index += count;
        if (index < 0 || index >= static_cast<int64_t>(count)) {
            raise_script_exception("Index out of bounds");
            return;
        }
        // The value goes through the storage operation instead of an address, so the native side
        // performs the write itself.
        array->storage->write_element(array->user, static_cast<asUINT>(index), value);
        return;
    }
    void* destination = script_array_at(array, index);
    if (destination) set_local_value(array, destination, value);
}

void script_array_resize(CScriptArray* array, asUINT count) {
    if (!check_max(array, count)) return;
    if (is_bound(array)) {
        array->storage->resize(array->user, count);
        return;
    }
    // A positive difference adds defaults at the end, a negative one drops elements from the end.
    if (array->buffer) resize_at(array, static_cast<int64_t>(count) - array->buffer->count, array->buffer->count);
}

void script_array_reserve(CScriptArray* array, asUINT capacity) {
    if (is_bound(array)) {
        if (check_max(array, capacity)) array->storage->reserve(array->user, capacity);
        return;
    }
    // Reserving never shrinks the buffer, and a request that already fits costs nothing.
    if (!array->buffer || capacity <= array->buffer->capacity || !check_max(array, capacity)) return;
    script_array_buffer* grown = allocate_buffer(array, capacity);
    if (!grown) return;
    grown->count = array->buffer->count;
    // The elements move as bytes; the old buffer is then freed without releasing them.
    std::memcpy(grown->data, array->buffer->data, static_cast<size_t>(grown->count) * array->element_size);
    free_memory(array->buffer);
    array->buffer = grown;
}

// The position may equal the count, which appends. A default element is inserted first and the
// value assigned to it afterwards.
void script_array_insert_at(CScriptArray* array, asUINT position, void* value) {
    asUINT count = script_array_size(array);
    if (position > count) {
        raise_script_exception("Index out of bounds");
        return;
    }
    if (is_bound(array)) {
        array->storage->insert(array->user, position, value);
        return;
    }
    if (!array->buffer) return;
    asUINT before = array->buffer->count;
    resize_at(array, 1, position);
    // If the array could not grow, the count is unchanged, and assigning would overwrite the
    // element already at that position.
    if (array->buffer->count == before + 1) script_array_set_value(array, position, value);
}

void script_array_insert_last(CScriptArray* array, void* value) {
    script_array_insert_at(array, script_array_size(array), value);
}

void script_array_insert_array_at(CScriptArray* array, asUINT position, CScriptArray* other) {
    WorkingCopy own(array, true);
    // When an array is inserted into itself, this second copy finds it unbound already and does
    // nothing.
    WorkingCopy others(other != array ? other : array, false);
    asUINT count = script_array_size(array);
    if (position > count) {
        raise_script_exception("Index out of bounds");
        return;
    }
    if (other->type != array->type) {
        raise_script_exception("Mismatching array types");
        return;
    }
    asUINT added = script_array_size(other);
    resize_at(array, added, position);
    // A failed resize leaves the count as it was, so nothing must be assigned.
    if (!array->buffer || array->buffer->count != count + added) return;
    if (other != array) {
        for (asUINT j = 0; j < added; ++j) script_array_set_value(array, position + j, element_address(other, j));
        return;
    }
    // Inserting into itself has split the source around the gap, so it is copied in two parts. [1,
    // 2, 3] at position 1 becomes [1, _, _, _, 2, 3]; the first loop copies slot 0 to 1, the
    // second copies slots 4 and 5 to 2 and 3, giving [1, 1, 2, 3, 2, 3].
    for (asUINT j = 0; j < position; ++j) script_array_set_value(array, position + j, element_address(array, j));
    for (asUINT k = position + added; k < array->buffer->count; ++k)
        script_array_set_value(array, 2 * position + (k - position - added), element_address(array, k));
}

void script_array_extend(CScriptArray* array, CScriptArray* other) {
    script_array_insert_array_at(array, script_array_size(array), other);
}

void script_array_remove_at(CScriptArray* array, asUINT position) {
    if (position >= script_array_size(array)) {
        raise_script_exception("Index out of bounds");
        return;
    }
    if (is_bound(array))
        array->storage->remove(array->user, position, 1);
    else
        resize_at(array, -1, position);
}

// On an empty array size - 1 wraps to 4294967295, which the range check turns into the index
// exception.
void script_array_remove_last(CScriptArray* array) { script_array_remove_at(array, script_array_size(array) - 1); }

void script_array_remove_range(CScriptArray* array, asUINT start, asUINT count) {
    if (count == 0) return;
    asUINT size = script_array_size(array);
    // A start equal to the size is allowed and removes nothing.
    if ((!is_bound(array) && !array->buffer) || start > size) {
        raise_script_exception("Index out of bounds");
        return;
    }
    // Subtracting instead of adding start and count avoids an overflow, so a huge count simply
    // means up to the end.
    if (count > size - start) count = size - start;
    if (is_bound(array))
        array->storage->remove(array->user, start, count);
    else
        resize_at(array, -static_cast<int64_t>(count), start);
}

// Arrays of different types are left as they are, without an exception.
CScriptArray& script_array_assign(CScriptArray* array, const CScriptArray* source) {
    auto* other = const_cast<CScriptArray*>(source);
    if (other == array || other->type != array->type) return *array;
    // The source is loaded before the receiver. On return they close in reverse order, so the
    // receiver is written back first.
    WorkingCopy others(other, false);
    WorkingCopy own(array, true);
    asUINT count = script_array_size(other);
    if (!check_max(array, count)) return *array;
    script_array_resize(array, count);
    if (!array->buffer || !other->buffer) return *array;
    // The count is taken from what the resize really produced, so a failed growth copies only what
    // fits.
    asUINT copied = array->buffer->count < count ? array->buffer->count : count;
    if (!holds_references(array)) {
        std::memcpy(array->buffer->data, other->buffer->data, static_cast<size_t>(copied) * array->element_size);
        return *array;
    }
    // Looked up once for the whole loop, since the search goes by a declaration string.
    asIScriptFunction* handle_assign = holds_objects(array) ? handle_assign_method(array) : nullptr;
    asIScriptContext* context = nullptr;
    for (asUINT i = 0; i < copied; ++i)
        assign_element(array, element_address(array, i), element_address(other, i), handle_assign, context);
    if (context) engine_of(array)->ReturnContext(context);
    return *array;
}

// Returns the first equal index from start on, or -1. A missing comparison method raises an
// exception even for an empty array, as it is checked first.
int script_array_find(CScriptArray* array, asUINT start, void* value) {
    WorkingCopy copy(array, false);
    bool objects = array->element_type_id >= type_id_first_object;
    if (objects) {
        script_array_type_cache* cache = type_cache(array);
        if (!cache || (!cache->cmp_function && !cache->equals_function)) {
            raise_type_message(array, cache && cache->equals_status == -14
                                          ? "Type '%s' has multiple matching opEquals or opCmp methods"
                                          : "Type '%s' does not have a matching opEquals or opCmp method");
            return -1;
        }
    }
    ComparisonContext context(objects ? engine_of(array) : nullptr, false);
    asUINT count = script_array_size(array);
    for (asUINT i = start; i < count; ++i) {
        // Checked on every round because opEquals or opCmp may have shortened the array.
        if (!array->buffer || i >= array->buffer->count) break;
        if (elements_equal(array, element_address(array, i), value, context.get())) return static_cast<int>(i);
    }
    return -1;
}

// Compares identity, not value: handles by the object they refer to, all others by whether value
// is the very address of the element. No script runs.
int script_array_find_by_ref(CScriptArray* array, asUINT start, void* value) {
    asUINT count = script_array_size(array);
    for (asUINT i = start; i < count; ++i) {
        void* element = is_bound(array) ? array->storage->element_address(array->user, i) : element_address(array, i);
        if (holds_handles(array) ? element && *static_cast<void**>(element) == *static_cast<void**>(value)
                                 : element == value)
            return static_cast<int>(i);
    }
    return -1;
}

bool script_array_equals(CScriptArray* array, CScriptArray* other) {
    // The types are compared before any working copy is opened, so a mismatch costs no loading.
    if (array->type != other->type) return false;
    WorkingCopy own(array, false);
    WorkingCopy others(other != array ? other : array, false);
    if (script_array_size(array) != script_array_size(other)) return false;
    ComparisonContext context(is_object_type_id(array->element_type_id) ? engine_of(array) : nullptr, false);
    // Both sizes are read again in each round, since a script comparison may change either array.
    for (asUINT i = 0; i < script_array_size(array) && i < script_array_size(other); ++i)
        if (!elements_equal(array, element_address(array, i), element_address(other, i), context.get())) return false;
    return true;
}

void script_array_sort(CScriptArray* array, asUINT start, asUINT count, bool ascending) {
    WorkingCopy copy(array, true);
    if (array->element_type_id >= type_id_first_object && !cached_function(array, false)) {
        script_array_type_cache* cache = type_cache(array);
        raise_type_message(array, cache && cache->cmp_status == -14
                                      ? "Type '%s' has multiple matching opCmp methods"
                                      : "Type '%s' does not have a matching opCmp method");
        return;
    }
    // Fewer than two elements need no sorting, so the range is not checked in that case.
    if (count < 2) return;
    asUINT size = script_array_size(array);
    // Unlike the callback version, this one refuses a count that reaches past the end instead of
    // shortening it.
    if (start >= size || count > size - start) {
        raise_script_exception("Index out of bounds");
        return;
    }
    if (!is_object_type_id(array->element_type_id)) {
        sort_primitives(array, start, count, ascending);
        return;
    }
    ComparisonContext context(engine_of(array), true);
    ObjectOrder order(array, context.get(), ascending);
    sort_objects(order, start, count);
}

void script_array_sort_with_callback(CScriptArray* array, asIScriptFunction* less, asUINT start, asUINT count) {
    WorkingCopy copy(array, true);
    if (count < 2) return;
    asUINT size = script_array_size(array);
    // The sum is formed in 64 bits: start 1 with count 4294967295 gives 4294967296, which is then
    // cut to the size. In 32 bits it would wrap to 0.
    uint64_t end = static_cast<uint64_t>(start) + count;
    if (end > size) end = size;
    if (start >= size) {
        raise_script_exception("Index out of bounds");
        return;
    }
    ComparisonContext context(engine_of(array), true);
    asIScriptContext* ctx = context.get();
    // A selection sort: each pass looks for the element that the callback puts before all others
    // and swaps it to position i. The pointers are swapped as bytes, so no counts change.
    for (asUINT i = start; i + 1 < end; ++i) {
        asUINT best = i;
        for (asUINT j = i + 1; j < end; ++j) {
            // The callback may have resized the array, so both indices are checked before their
            // slots are read.
            if (!array->buffer || j >= array->buffer->count || best >= array->buffer->count) break;
            if (!ctx || !call_less(array, ctx, less, j, best)) break;
            if (ctx->GetReturnByte()) best = j;
        }
        if (best != i && array->buffer && best < array->buffer->count && i < array->buffer->count) {
            unsigned char held[8];
            std::memcpy(held, slot(array->buffer, array, i), array->element_size);
            std::memcpy(slot(array->buffer, array, i), slot(array->buffer, array, best), array->element_size);
            std::memcpy(slot(array->buffer, array, best), held, array->element_size);
        }
    }
}

void script_array_reverse(CScriptArray* array) {
    WorkingCopy copy(array, true);
    asUINT count = script_array_size(array);
    if (count < 2 || !array->buffer) return;
    unsigned char held[8];
    size_t size = array->element_size;
    for (asUINT i = 0; i < count / 2; ++i) {
        unsigned char* a = slot(array->buffer, array, i);
        // The slots are exchanged in pairs from both ends; with an odd count the middle one stays.
        // The 8 bytes hold any primitive or pointer.
        unsigned char* b = slot(array->buffer, array, count - 1 - i);
        std::memcpy(held, a, size);
        std::memcpy(a, b, size);
        std::memcpy(b, held, size);
    }
}

// Decides whether new elements of the subtype can be made without arguments, and writes an error
// message if not. The id must belong to a type with type information, not to a primitive.
bool subtype_default_constructible(asIScriptEngine* engine, int subtype_id, bool name_in_message) {
    asITypeInfo* subtype = engine->GetTypeInfoById(subtype_id);
    const asDWORD flags = subtype->GetFlags();
    bool found = false;
    // Applies to value types that are not plain data. Plain value types skip this branch and pass
    // without a constructor.
    if ((flags & (asOBJ_VALUE | asOBJ_POD)) == asOBJ_VALUE) {
        for (asUINT i = 0; i < subtype->GetBehaviourCount() && !found; ++i) {
            asEBehaviours behaviour;
            asIScriptFunction* function = subtype->GetBehaviourByIndex(i, &behaviour);
            found = behaviour == asBEHAVE_CONSTRUCT && function->GetParamCount() == 0;
        }
        if (!found) engine->WriteMessage("array", 0, 0, asMSGTYPE_ERROR, "The subtype has no default constructor");
        return found;
    }
    if (!(flags & asOBJ_REF)) return true;
    // With this engine property set the factories are not searched, so an array of such objects by
    // value is refused even if a default factory exists.
    if (!engine->GetEngineProperty(asEP_DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE))
        for (asUINT i = 0; i < subtype->GetFactoryCount() && !found; ++i)
            found = subtype->GetFactoryByIndex(i)->GetParamCount() == 0;
    if (found) return true;
    std::string text = "The subtype has no default factory";
    if (name_in_message)
        text =
            std::string("The subtype '") + engine->GetTypeDeclaration(subtype_id, false) + "' has no default factory";
    engine->WriteMessage("array", 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

// Called for each new array type. False rejects the subtype, and no_gc says that arrays of it need
// no garbage collection.
bool script_array_template_callback(asITypeInfo* type, bool& no_gc) {
    int subtype_id = type->GetSubTypeId();
    if (subtype_id == asTYPEID_VOID) return false;
    asIScriptEngine* engine = type->GetEngine();
    if (is_object_type_id(subtype_id) && !is_handle_type_id(subtype_id)) {
        // Only elements held by value need a default constructor or factory; handles start as
        // null.
        if (!subtype_default_constructible(engine, subtype_id, true)) return false;
        const asDWORD flags = engine->GetTypeInfoById(subtype_id)->GetFlags();
        if (!(flags & asOBJ_GC)) no_gc = true;
        return true;
    }
    if (!is_handle_type_id(subtype_id)) {
        no_gc = true;
        return true;
    }
    asDWORD flags = engine->GetTypeInfoById(subtype_id)->GetFlags();
    // A script class that can be inherited counts as collected even without the flag, because a
    // handle to it may refer to a derived class that takes part in cycles.
    bool collected = (flags & asOBJ_GC) || ((flags & asOBJ_SCRIPT_OBJECT) && !(flags & asOBJ_NOINHERIT));
    if (!collected) no_gc = true;
    return true;
}

void script_array_cache_cleanup(asITypeInfo* type) {
    // Types whose elements are primitives may have no cache. The memory came from the array's
    // allocator and goes back through its partner.
    if (void* cache = type->GetUserData(array_cache_key)) free_memory(cache);
}

} // namespace zoq_subscripts
