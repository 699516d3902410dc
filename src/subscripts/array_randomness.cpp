// random() and shuffle() on arrays, with the engine's "int random(int, int)"
// or a generator object whose type has "int range(int, int)".
#include <string>

#include "library.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

// Sets a script exception on the running context, or does nothing without one. It doesn't leave
// the C++ function, so callers have to return on their own.
void raise(const char* text) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(text);
}

// Asks the generator (argument 0 of generic when use_generator) for an
// integer from 0 to upper; false after raising the failure.
bool pick_random_index(asIScriptGeneric* generic, bool use_generator, asUINT upper, asUINT& index) {
    asIScriptContext* context = asGetActiveContext();
    if (!context) return false;
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptFunction* method = nullptr;
    void* generator = nullptr;
    if (use_generator) {
        const int type_id = generic->GetArgTypeId(0);
        generator = generic->GetArgAddress(0);
        // A generator passed as a handle arrives as the address of that handle and needs one more
        // step to reach the object. A null handle is caught just below.
        if (generator && (type_id & asTYPEID_OBJHANDLE)) generator = *static_cast<void**>(generator);
        asITypeInfo* type = engine->GetTypeInfoById(type_id);
        if (!generator || !type) {
            raise("Null pointer access");
            return false;
        }
        // Any class with this method will do; it need not implement random_generator. The second
        // argument asks for the virtual method, so an override in a derived class is the one
        // called.
        method = type->GetMethodByDecl("int range(int, int)", true);
        if (!method) {
            raise("the random generator has no int range(int, int) method");
            return false;
        }
    } else if (!(method = engine->GetGlobalFunctionByDecl("int random(int, int)"))) {
        raise("the default random generator is unavailable");
        return false;
    }
    // The generator runs on the context that is already executing the calling script. Its state is
    // saved here and must be restored by PopState() on every path from this point on.
    if (context->PushState() < 0) {
        raise("unable to call the random generator");
        return false;
    }
    // The text is kept until PopState(), because an exception has to be set on the restored outer
    // call and not on the nested one.
    std::string error;
    // The bounds are 0 and upper, both included, so upper is the last usable index. A failed step
    // skips the rest and counts as a failure of the generator.
    const bool prepared = context->Prepare(method) >= 0 && (!generator || context->SetObject(generator) >= 0) &&
                          context->SetArgDWord(0, 0) >= 0 && context->SetArgDWord(1, upper) >= 0;
    const int outcome = prepared ? context->Execute() : asERROR;
    // The index is written on success only and is passed on unchecked. An exception without text
    // gets the general message, since an empty error means success below.
    if (outcome == asEXECUTION_FINISHED)
        index = context->GetReturnDWord();
    else if (outcome == asEXECUTION_EXCEPTION && context->GetExceptionString() && *context->GetExceptionString())
        error = context->GetExceptionString();
    else
        error = "the random generator failed";
    context->PopState();
    if (!error.empty()) raise(error.c_str());
    return error.empty();
}

// Returns a reference to the element inside the array, not a copy.
void random_element(asIScriptGeneric* generic, bool use_generator) {
    auto* array = static_cast<CScriptArray*>(generic->GetObject());
    // Set first, so that the early returns leave a null address along with the exception.
    generic->SetReturnAddress(nullptr);
    if (script_array_is_empty(array)) {
        raise("Cannot get random element from empty array");
        return;
    }
    asUINT index = 0;
    // The index isn't compared with the size here. With an answer of 5 for two elements the script
    // sees "Index out of bounds", as the test expects.
    if (pick_random_index(generic, use_generator, script_array_size(array) - 1, index))
        generic->SetReturnAddress(const_cast<void*>(script_array_at_const(array, index)));
}

// Walks from the last element down and swaps each one with a random element at or before it. If
// the generator fails midway, the swaps done so far remain and no element is lost.
void shuffle(asIScriptGeneric* generic, bool use_generator) {
    auto* array = static_cast<CScriptArray*>(generic->GetObject());
    const asUINT n = script_array_size(array);
    // With fewer than two elements the generator isn't called at all.
    if (n < 2) return;
    // The extra last slot is the scratch space of the swaps.
    script_array_resize(array, n + 1);
    // Stops at 1, as the first element has nothing before it to swap with; this also keeps the
    // unsigned counter from wrapping below 0.
    for (asUINT i = n - 1; i >= 1; i--) {
        asUINT j = 0;
        // Leaves the loop instead of returning, so that the resize at the end removes the scratch
        // slot. The exception is already set.
        if (!pick_random_index(generic, use_generator, i, j)) break;
        // A negative answer such as -1 arrives as a huge unsigned number. The scratch slot is
        // removed on this path too, before the exception is raised.
        if (int(j) < 0 || j > i) {
            script_array_resize(array, n);
            raise("random generator returned an index out of range");
            return;
        }
        // The value at i is parked in slot n first, because the next line overwrites it.
        script_array_set_value(array, n, script_array_at(array, i));
        script_array_set_value(array, i, script_array_at(array, j));
        script_array_set_value(array, j, script_array_at(array, n));
    }
    script_array_resize(array, n);
}

// The engine needs a plain function taking the generic call, so the choice between the two sources
// is made at compile time.
template <bool with_generator>
void random_generic(asIScriptGeneric* generic) {
    random_element(generic, with_generator);
}
template <bool with_generator>
void shuffle_generic(asIScriptGeneric* generic) {
    shuffle(generic, with_generator);
}

} // namespace

void register_array_random_methods(asIScriptEngine* engine) {
    engine->RegisterObjectMethod("array<T>", "const T& random() const", asFUNCTION(random_generic<false>),
                                 asCALL_GENERIC);
    // The ? parameter accepts a value of any type, so an unsuitable generator is noticed when the
    // method is called, not when the script is compiled.
    engine->RegisterObjectMethod("array<T>", "const T& random(const ?&in generator) const",
                                 asFUNCTION(random_generic<true>), asCALL_GENERIC);
    engine->RegisterObjectMethod("array<T>", "void shuffle()", asFUNCTION(shuffle_generic<false>), asCALL_GENERIC);
    engine->RegisterObjectMethod("array<T>", "void shuffle(const ?&in generator)", asFUNCTION(shuffle_generic<true>),
                                 asCALL_GENERIC);
}

// Adds the random_generator interface for scripts to implement. It returns false unless
// register_array_random_methods() has run before.
bool register_array_randomness(asIScriptEngine* engine) {
    // The array methods came with the array template; all four must be there.
    asITypeInfo* array = engine->GetTypeInfoByName("array");
    int methods = 0;
    for (asUINT i = 0; array && i < array->GetMethodCount(); i++) {
        const std::string name = array->GetMethodByIndex(i)->GetName();
        methods += name == "random" || name == "shuffle";
    }
    const char* generator = "random_generator";
    // Four stands for the two overloads each of random and shuffle. The chain stops at the first
    // registration that fails.
    return methods == 4 && engine->RegisterInterface(generator) >= 0 &&
           engine->RegisterInterfaceMethod(generator, "uint next()") >= 0 &&
           engine->RegisterInterfaceMethod(generator, "float nextf()") >= 0 &&
           engine->RegisterInterfaceMethod(generator, "int range(int min, int max)") >= 0 &&
           engine->RegisterInterfaceMethod(generator, "bool next_bool(int percent = 50)") >= 0 &&
           engine->RegisterInterfaceMethod(generator,
                                           "string next_character(const string &in min, const string &in max)") >= 0;
}

} // namespace zoq_subscripts
