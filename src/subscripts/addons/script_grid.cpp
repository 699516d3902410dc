// grid<T>: a two-dimensional table of cells addressed by column and row.
#include "script_grid.h"

#include "addon_common.h"
#include "addons.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace zoq_subscripts {

namespace {

struct grid_buffer {
    asUINT width;
    asUINT height;
    alignas(8) unsigned char data[8];
};

class CScriptGrid {
public:
    virtual ~CScriptGrid();

    int ref_count = 1;
    bool gc_flag = false;
    asITypeInfo* type = nullptr;
    grid_buffer* buffer = nullptr;
    int element_size = 0;
    int element_type_id = 0;
};

using Grid = CScriptGrid;

grid_alloc_function allocate_memory = asAllocMem;
grid_free_function free_memory = asFreeMem;

bool holds_handles(const Grid* grid) { return is_handle_type_id(grid->element_type_id); }
bool holds_objects(const Grid* grid) { return is_object_type_id(grid->element_type_id) && !holds_handles(grid); }
bool holds_references(const Grid* grid) { return is_object_type_id(grid->element_type_id); }

bool too_large(const Grid* grid, asUINT width, asUINT height) {
    uint64_t cells = static_cast<uint64_t>(width) * height;
    uint64_t limit = grid->element_size < 1 ? 4294967284u : 4294967284u / static_cast<asUINT>(grid->element_size);
    if (cells > 0xFFFFFFFFu || cells > limit) {
        raise_script_exception("Too large grid size");
        return true;
    }
    return false;
}

unsigned char* cell(grid_buffer* buffer, const Grid* grid, asUINT index) {
    return buffer->data + static_cast<size_t>(index) * grid->element_size;
}

// A buffer of default cells: zeroed primitives, null handles, or one new
// object per cell (null from the first one that cannot be made).
grid_buffer* create_buffer(const Grid* grid, asUINT width, asUINT height) {
    size_t count = static_cast<size_t>(width) * height;
    size_t bytes = offsetof(grid_buffer, data) + count * grid->element_size;
    auto* buffer =
        static_cast<grid_buffer*>(allocate_memory(bytes < sizeof(grid_buffer) ? sizeof(grid_buffer) : bytes));
    if (!buffer) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    buffer->width = width;
    buffer->height = height;
    std::memset(buffer->data, 0, count * grid->element_size);
    if (holds_objects(grid)) {
        asIScriptEngine* engine = grid->type->GetEngine();
        for (size_t i = 0; i < count; ++i) {
            void* object = engine->CreateScriptObject(grid->type->GetSubType());
            if (!object) break;
            *reinterpret_cast<void**>(cell(buffer, grid, static_cast<asUINT>(i))) = object;
        }
    }
    return buffer;
}

void free_buffer(const Grid* grid, grid_buffer* buffer) {
    if (!buffer) return;
    if (holds_references(grid)) {
        asIScriptEngine* engine = grid->type->GetEngine();
        for (asUINT i = 0; i < buffer->width * buffer->height; ++i)
            if (void* object = *reinterpret_cast<void**>(cell(buffer, grid, i)))
                engine->ReleaseScriptObject(object, grid->type->GetSubType());
    }
    free_memory(buffer);
}

void* address_in(grid_buffer* buffer, const Grid* grid, asUINT x, asUINT y) {
    unsigned char* at = cell(buffer, grid, y * buffer->width + x);
    return holds_objects(grid) ? *reinterpret_cast<void**>(at) : at;
}

void* at(Grid* grid, asUINT x, asUINT y) {
    if (!grid->buffer || x >= grid->buffer->width || y >= grid->buffer->height) {
        raise_script_exception("Index out of bounds");
        return nullptr;
    }
    return address_in(grid->buffer, grid, x, y);
}

void set_in(const Grid* grid, grid_buffer* buffer, asUINT x, asUINT y, void* value) {
    void* destination = address_in(buffer, grid, x, y);
    asIScriptEngine* engine = grid->type->GetEngine();
    if (holds_objects(grid)) {
        if (destination) engine->AssignScriptObject(destination, value, grid->type->GetSubType());
    } else if (holds_handles(grid)) {
        void*& stored = *static_cast<void**>(destination);
        void* previous = stored;
        stored = *static_cast<void**>(value);
        if (stored) engine->AddRefScriptObject(stored, grid->type->GetSubType());
        if (previous) engine->ReleaseScriptObject(previous, grid->type->GetSubType());
    } else {
        std::memcpy(destination, value, grid->element_size);
    }
}

void set_value(Grid* grid, asUINT x, asUINT y, void* value) {
    if (at(grid, x, y)) set_in(grid, grid->buffer, x, y, value);
}

Grid* allocate_grid(asITypeInfo* type) {
    void* memory = allocate_memory(sizeof(Grid));
    if (!memory) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    Grid* grid = new (memory) Grid;
    grid->type = type;
    type->AddRef();
    grid->element_type_id = type->GetSubTypeId();
    grid->element_size = is_object_type_id(grid->element_type_id)
                             ? static_cast<int>(sizeof(void*))
                             : type->GetEngine()->GetSizeOfPrimitiveType(grid->element_type_id);
    return grid;
}

void announce(Grid* grid) {
    if (grid->type->GetFlags() & asOBJ_GC) grid->type->GetEngine()->NotifyGarbageCollectorOfNewObject(grid, grid->type);
}

Grid* create_sized(asITypeInfo* type, asUINT width, asUINT height) {
    Grid* grid = allocate_grid(type);
    if (!grid || too_large(grid, width, height)) return grid;
    grid->buffer = create_buffer(grid, width, height);
    announce(grid);
    return grid;
}

Grid* create(asITypeInfo* type) { return create_sized(type, 0, 0); }

Grid* create_filled(asITypeInfo* type, asUINT width, asUINT height, void* value) {
    Grid* grid = create_sized(type, width, height);
    if (!grid || !grid->buffer) return grid;
    for (asUINT y = 0; y < height; ++y)
        for (asUINT x = 0; x < width; ++x) set_value(grid, x, y, value);
    return grid;
}

Grid* create_from_list(asITypeInfo* type, void* list) {
    Grid* grid = allocate_grid(type);
    if (!grid) return nullptr;
    auto* data = static_cast<unsigned char*>(list);
    asUINT height = *reinterpret_cast<asUINT*>(data);
    asUINT width = height ? *reinterpret_cast<asUINT*>(data + 4) : 0;
    if (too_large(grid, width, height)) return grid;
    grid->buffer = create_buffer(grid, width, height);
    if (!grid->buffer) return grid;
    asITypeInfo* subtype = type->GetSubType();
    bool inline_values = holds_objects(grid) && !(subtype->GetFlags() & asOBJ_REF);
    size_t element = inline_values ? static_cast<size_t>(subtype->GetSize()) : static_cast<size_t>(grid->element_size);
    size_t offset = 4;
    for (asUINT y = 0; y < height; ++y) {
        offset = (offset + 3) & ~size_t(3);
        offset += 4;
        unsigned char* row = data + offset;
        if (inline_values) {
            for (asUINT x = 0; x < width; ++x)
                type->GetEngine()->AssignScriptObject(address_in(grid->buffer, grid, x, y), row + x * element, subtype);
        } else {
            if (holds_objects(grid))
                for (asUINT x = 0; x < width; ++x)
                    if (void* object = address_in(grid->buffer, grid, x, y))
                        type->GetEngine()->ReleaseScriptObject(object, subtype);
            std::memcpy(cell(grid->buffer, grid, y * width), row, width * element);
            if (holds_references(grid)) std::memset(row, 0, width * element);
        }
        offset += width * element;
    }
    announce(grid);
    return grid;
}

void resize(Grid* grid, asUINT width, asUINT height) {
    if (too_large(grid, width, height)) return;
    grid_buffer* grown = create_buffer(grid, width, height);
    if (!grown) return;
    if (grid_buffer* old = grid->buffer) {
        for (asUINT y = 0; y < height && y < old->height; ++y)
            for (asUINT x = 0; x < width && x < old->width; ++x) set_in(grid, grown, x, y, address_in(old, grid, x, y));
        free_buffer(grid, old);
    }
    grid->buffer = grown;
}

bool template_callback(asITypeInfo* type, bool& no_gc) {
    int subtype_id = type->GetSubTypeId();
    if (subtype_id == asTYPEID_VOID) return false;
    asIScriptEngine* engine = type->GetEngine();
    if (!is_object_type_id(subtype_id)) {
        no_gc = true;
        return true;
    }
    asDWORD flags = engine->GetTypeInfoById(subtype_id)->GetFlags();
    if (is_handle_type_id(subtype_id)) {
        bool collected = (flags & asOBJ_GC) || ((flags & asOBJ_SCRIPT_OBJECT) && !(flags & asOBJ_NOINHERIT));
        if (!collected) no_gc = true;
        return true;
    }
    if (!subtype_default_constructible(engine, subtype_id, false)) return false;
    if (!(flags & asOBJ_GC)) no_gc = true;
    return true;
}

void enum_references(Grid* grid, asIScriptEngine* engine) {
    if (!grid->buffer || !is_object_type_id(grid->element_type_id)) return;
    asITypeInfo* subtype = grid->type->GetSubType();
    asDWORD flags = subtype->GetFlags();
    for (asUINT i = 0; i < grid->buffer->width * grid->buffer->height; ++i) {
        void* object = *reinterpret_cast<void**>(cell(grid->buffer, grid, i));
        if (!object) continue;
        if (flags & asOBJ_REF)
            engine->GCEnumCallback(object);
        else if ((flags & asOBJ_VALUE) && (flags & asOBJ_GC))
            engine->ForwardGCEnumReferences(object, subtype);
    }
}

} // namespace

void set_grid_memory_functions(grid_alloc_function allocate, grid_free_function free) {
    allocate_memory = allocate;
    free_memory = free;
}

CScriptGrid::~CScriptGrid() {
    free_buffer(this, buffer);
    if (type) type->Release();
}

void register_script_grid(asIScriptEngine* engine) {
    engine->RegisterObjectType("grid<class T>", 0, asOBJ_REF | asOBJ_GC | asOBJ_TEMPLATE);
    engine->RegisterObjectBehaviour("grid<T>", asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)",
                                    native(template_callback), asCALL_CDECL);
    engine->RegisterObjectBehaviour("grid<T>", asBEHAVE_FACTORY, "grid<T>@ f(int&in type)", native(create),
                                    asCALL_CDECL);
    engine->RegisterObjectBehaviour("grid<T>", asBEHAVE_FACTORY, "grid<T>@ f(int&in type, uint width, uint height)",
                                    native(create_sized), asCALL_CDECL);
    engine->RegisterObjectBehaviour("grid<T>", asBEHAVE_FACTORY,
                                    "grid<T>@ f(int&in type, uint width, uint height, const T &in value)",
                                    native(create_filled), asCALL_CDECL);
    engine->RegisterObjectBehaviour("grid<T>", asBEHAVE_LIST_FACTORY,
                                    "grid<T>@ f(int&in type, int&in list) {repeat {repeat_same T}}",
                                    native(create_from_list), asCALL_CDECL);
    auto behaviour = [engine](asEBehaviours kind, const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectBehaviour("grid<T>", kind, declaration, function, asCALL_CDECL_OBJFIRST);
    };
    auto method = [engine](const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectMethod("grid<T>", declaration, function, asCALL_CDECL_OBJFIRST);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", native([](Grid* grid) {
                  grid->gc_flag = false;
                  asAtomicInc(grid->ref_count);
              }));
    behaviour(asBEHAVE_RELEASE, "void f()", native([](Grid* grid) {
                  grid->gc_flag = false;
                  if (asAtomicDec(grid->ref_count) == 0) {
                      grid->~Grid();
                      free_memory(grid);
                  }
              }));
    method("T &opIndex(uint x, uint y)", native(at));
    method("const T &opIndex(uint x, uint y) const", native(at));
    method("void resize(uint width, uint height)", native(resize));
    method("uint width() const", native([](Grid* grid) { return grid->buffer ? grid->buffer->width : 0u; }));
    method("uint height() const", native([](Grid* grid) { return grid->buffer ? grid->buffer->height : 0u; }));
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", native([](Grid* grid) { return grid->ref_count; }));
    behaviour(asBEHAVE_SETGCFLAG, "void f()", native([](Grid* grid) { grid->gc_flag = true; }));
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", native([](Grid* grid) { return grid->gc_flag; }));
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", native(enum_references));
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)", native([](Grid* grid, asIScriptEngine*) {
                  free_buffer(grid, grid->buffer);
                  grid->buffer = nullptr;
              }));
}

} // namespace zoq_subscripts
