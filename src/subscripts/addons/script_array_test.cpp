// Arrays bound to native storage, observed through a logging storage table.
#include "script_array.h"

#include "addons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zoq_subscripts;

// Plays the native side of a binding; its address is the user pointer the table entries receive.
struct Storage {
    std::vector<int> values;
    // Each entry ends with a space, which is why the expected strings do too.
    std::string log;
    // Counted apart from the log, so releasing an array does not disturb log comparisons.
    int releases = 0;
};

Storage& of(void* user) { return *static_cast<Storage*>(user); }
void note(void* user, const std::string& call) { of(user).log += call + " "; }

// Filled by position, so the lambdas must stay in the order in which script_array_storage_ops
// declares its members.
const script_array_storage_ops logging_ops = {
    [](void* user) -> asUINT {
        note(user, "size");
        return static_cast<asUINT>(of(user).values.size());
    },
    [](void* user, asUINT index) -> void* {
        note(user, "address(" + std::to_string(index) + ")");
        // The address points into the vector and is good only until a resize, insert or removal
        // moves the elements.
        return &of(user).values[index];
    },
    [](void* user, asUINT index, void* destination) {
        note(user, "read(" + std::to_string(index) + ")");
        *static_cast<int*>(destination) = of(user).values[index];
        return true;
    },
    [](void* user, asUINT index, const void* source) {
        note(user, "write(" + std::to_string(index) + ")");
        of(user).values[index] = *static_cast<const int*>(source);
        return true;
    },
    [](void* user, asUINT count) {
        note(user, "resize(" + std::to_string(count) + ")");
        of(user).values.resize(count);
        return true;
    },
    [](void* user, asUINT capacity) {
        // Only logged: the vector is left as it is, since the test checks that the call arrives
        // and not its effect.
        note(user, "reserve(" + std::to_string(capacity) + ")");
        return true;
    },
    [](void* user, asUINT position, const void* source) {
        note(user, "insert(" + std::to_string(position) + ")");
        of(user).values.insert(of(user).values.begin() + position, *static_cast<const int*>(source));
        return true;
    },
    [](void* user, asUINT start, asUINT count) {
        note(user, "remove(" + std::to_string(start) + "," + std::to_string(count) + ")");
        // Does no range check of its own; start and count have to be cut to the size before they
        // arrive, or the iterators would run past the end.
        of(user).values.erase(of(user).values.begin() + start, of(user).values.begin() + start + count);
        return true;
    },
    [](void* user) { ++of(user).releases; },
};

// Each test gets a fresh engine and an array<int> bound to the values 5, 6 and 7.
class BoundArray : public testing::Test {
protected:
    void SetUp() override {
        // The type lookup below finds array<int> only once the addons are registered.
        zoq_subscripts::register_standard_addons(engine);
        type = engine->GetTypeInfoByDecl("array<int>");
        storage.values = {5, 6, 7};
        array = script_array_create_bound(type, &logging_ops, &storage);
        context = engine->CreateContext();
    }
    void TearDown() override {
        // Null when a test has already released the array itself; a second release would touch
        // freed memory.
        if (array) script_array_release(array);
        context->Release();
        // Comes last because the array and the context both belong to the engine.
        engine->ShutDownAndRelease();
    }
    // Empties the log as it reads it, so each check sees only the calls made since the previous
    // one.
    std::string take_log() { return std::exchange(storage.log, ""); }

    asIScriptEngine* engine = asCreateScriptEngine();
    asITypeInfo* type = nullptr;
    Storage storage;
    CScriptArray* array = nullptr;
    asIScriptContext* context = nullptr;
};

TEST_F(BoundArray, SimpleOperationsGoStraightToStorage) {
    EXPECT_EQ(*static_cast<int*>(script_array_at(array, -1)), 7);
    EXPECT_EQ(take_log(), "size address(2) ");
    // Index 3 equals the size, so the request stops after the size query and never reaches the
    // vector.
    EXPECT_EQ(script_array_at(array, 3), nullptr);
    EXPECT_EQ(take_log(), "size ");
    int value = 9;
    script_array_set_value(array, 0, &value);
    script_array_insert_at(array, 1, &value);
    // The vector is {9, 9, 6, 7} by now, so the count of 100 is cut to 3 and only the first 9
    // remains.
    script_array_remove_range(array, 1, 100);
    script_array_remove_last(array);
    script_array_resize(array, 4);
    script_array_reserve(array, 10);
    // Pins the exact calls, so even one more size query fails the test. Resize and reserve pass
    // their argument on without asking for the size.
    EXPECT_EQ(take_log(), "size write(0) size insert(1) size remove(1,3) size size remove(0,1) resize(4) reserve(10) ");
}

TEST_F(BoundArray, WholeArrayOperationsUseAWorkingCopy) {
    script_array_reverse(array);
    // The elements are read into the working copy, reversed there, and written back after a resize
    // to the copy's length.
    EXPECT_EQ(take_log(), "size read(0) read(1) read(2) resize(3) write(0) write(1) write(2) ");
    EXPECT_EQ(storage.values, (std::vector<int>{7, 6, 5}));
    script_array_sort(array, 0, script_array_size(array), true);
    EXPECT_EQ(storage.values, (std::vector<int>{5, 6, 7}));
    // Discards the sort's calls, including the size query made for its count argument.
    take_log();
    int six = 6;
    EXPECT_EQ(script_array_find(array, 0, &six), 1);
    // All three elements are read although the match is at index 1, and nothing is written back
    // because a search changes nothing.
    EXPECT_EQ(take_log(), "size read(0) read(1) read(2) ");
    EXPECT_EQ(array->buffer->count, 0u);
}

TEST_F(BoundArray, AssignmentWritesTheOtherArraysElementsBack) {
    CScriptArray* local = script_array_create_sized(type, 2);
    *static_cast<int*>(script_array_at(local, 0)) = 1;
    *static_cast<int*>(script_array_at(local, 1)) = 2;
    // The source is shorter than the bound array, so the native vector has to shrink from three
    // elements to two as well.
    script_array_assign(array, local);
    EXPECT_EQ(storage.values, (std::vector<int>{1, 2}));
    script_array_release(local);
}

TEST_F(BoundArray, ReleaseIsCalledOnceAndAdoptionMovesTheBinding) {
    CScriptArray* target = script_array_create_sized(type, 2);
    // Adopting from itself is refused; the check for true below therefore starts from an unchanged
    // target.
    EXPECT_FALSE(script_array_adopt_binding(target, target));
    EXPECT_TRUE(script_array_adopt_binding(target, array));
    EXPECT_EQ(array->storage, nullptr);
    EXPECT_EQ(script_array_size(array), 0u);
    EXPECT_EQ(script_array_size(target), 3u);
    script_array_release(array);
    array = nullptr;
    // The former owner is gone, but the binding now belongs to target, so the native side must not
    // have been released yet.
    EXPECT_EQ(storage.releases, 0);
    script_array_release(target);
    EXPECT_EQ(storage.releases, 1);
}

TEST_F(BoundArray, GarbageCollectorLeavesNativeElements) {
    // This is what the collector calls to break cycles; for a bound array it must not clear
    // elements the native side owns.
    script_array_release_all_handles(array, engine);
    EXPECT_EQ(storage.values.size(), 3u);
}

} // namespace

namespace {

void collect(const asSMessageInfo* message, void* messages) {
    *static_cast<std::string*>(messages) += std::string(message->section) + ": " + message->message + "\n";
}

// Instantiations that the template checks refuse, with their messages.
TEST(TemplateCheck, RefusesSubtypesWithoutDefaultsOrWeakReferences) {
    struct Case {
        const char* declaration;
        const char* message;
    } cases[] = {
        {"array<Value> a;", "array: The subtype has no default constructor\n"},
        {"array<Thing> a;", "array: The subtype 'Thing' has no default factory\n"},
        {"grid<Value> g;", "array: The subtype has no default constructor\n"},
        {"grid<Thing> g;", "array: The subtype has no default factory\n"},
        {"weakref<Thing> w;", "weakref: The subtype doesn't support weak references\n"},
        {"weakref<int> w;", ""},
    };
    // A new engine for each case keeps types and messages of one case out of the next.
    for (const Case& c : cases) {
        asIScriptEngine* engine = asCreateScriptEngine();
        std::string messages;
        zoq_subscripts::register_standard_addons(engine);
        engine->RegisterObjectType("Value", 4, asOBJ_VALUE | asOBJ_APP_PRIMITIVE);
        // The only constructor takes an int, so there is no default one. The null function
        // pointers are never called, because the script is built but not run.
        engine->RegisterObjectBehaviour("Value", asBEHAVE_CONSTRUCT, "void f(int)", asFunctionPtr<asGENFUNC_t>(nullptr),
                                        asCALL_GENERIC);
        engine->RegisterObjectBehaviour("Value", asBEHAVE_DESTRUCT, "void f()", asFunctionPtr<asGENFUNC_t>(nullptr),
                                        asCALL_GENERIC);
        // A reference type without a factory; NOCOUNT spares it the reference counting behaviours.
        engine->RegisterObjectType("Thing", 0, asOBJ_REF | asOBJ_NOCOUNT);
        // Installed after registration, so the text holds what the build reports. messages stays
        // alive until after the engine is shut down.
        engine->SetMessageCallback(asFUNCTION(collect), &messages, asCALL_CDECL);
        asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
        module->AddScriptSection("t", (std::string("void f() { ") + c.declaration + " }").c_str());
        EXPECT_LT(module->Build(), 0) << c.declaration;
        // Looks for the message as a part of the text, since the build may report further lines
        // around it.
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.declaration << "\n" << messages;
        engine->ShutDownAndRelease();
    }
}

} // namespace
