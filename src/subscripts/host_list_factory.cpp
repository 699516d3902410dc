// The list factory of host types: builds the object through the type's own
// factory and fills it element by element through its "add" or "set" method.
#include <cstring>
#include <functional>
#include <string>

#include "host_bridge.h"

namespace zoq_subscripts {

namespace {

// Layout of one list element: two strings, a string followed by an object pointer, or an object
// pointer alone. The number reaches the factory as its auxiliary value, so it must agree with the
// one given at registration.
enum Pattern { string_pairs = 1, string_values = 2, values = 3 };

// Strings lie in the list buffer by value, so this is the step from one to whatever follows it.
constexpr size_t string_size = sizeof(std::string);

// Calls function nested in the active context; a failure is raised on it.
bool call_nested(asIScriptContext* context, asIScriptFunction* function, void* object,
                 const std::function<int(asIScriptContext*)>& arguments, void** result) {
    // Saving the state lets the active context run another function and then resume the outer
    // call. Once this succeeds, PopState has to follow on success and failure alike.
    if (context->PushState() < 0) return false;
    bool finished = context->Prepare(function) >= 0 && (!object || context->SetObject(object) >= 0) &&
                    arguments(context) >= 0 && context->Execute() == asEXECUTION_FINISHED;
    // The exception text belongs to the nested state, so it is copied before PopState brings the
    // outer state back.
    std::string failure;
    if (!finished && context->GetState() == asEXECUTION_EXCEPTION && context->GetExceptionString())
        failure = context->GetExceptionString();
    // The context holds the returned object only for the nested call. The extra reference keeps it
    // alive past PopState, and the caller has to release it.
    if (finished && result) {
        *result = context->GetReturnObject();
        if (*result)
            function->GetEngine()->AddRefScriptObject(
                *result, function->GetReturnTypeId()
                             ? function->GetEngine()->GetTypeInfoById(function->GetReturnTypeId())
                             : nullptr);
    }
    context->PopState();
    // Raised after PopState so that the exception lands on the outer call, which is the one the
    // script sees fail.
    if (!finished)
        context->SetException(failure.empty() ? ("unable to call " + std::string(function->GetName())).c_str()
                                              : failure.c_str());
    return finished;
}

// Picks the first method with the right name and parameter count; parameter types are not
// compared, so registration order decides between overloads. Null when there is none.
asIScriptFunction* filling_method(asITypeInfo* type, int pattern) {
    const char* name = pattern == string_values ? "set" : "add";
    const asUINT parameters = pattern == values ? 1 : 2;
    for (asUINT i = 0; i < type->GetMethodCount(); i++) {
        asIScriptFunction* method = type->GetMethodByIndex(i);
        if (std::strcmp(method->GetName(), name) == 0 && method->GetParamCount() == parameters) return method;
    }
    return nullptr;
}

// Rounds up to a multiple of four: 4 stays 4, while 5 gives (5 + 3) & ~3 = 8.
size_t aligned(size_t position) { return (position + 3) & ~size_t(3); }

// Adds every element of the list buffer; false at the first failure.
bool fill(asIScriptContext* context, void* object, asIScriptFunction* method, asITypeInfo* var_type, int pattern,
          const unsigned char* list) {
    asUINT count = 0;
    std::memcpy(&count, list, sizeof count);
    size_t position = sizeof count;
    for (asUINT i = 0; i < count; i++) {
        position = aligned(position);
        auto* first = const_cast<unsigned char*>(list + position);
        if (pattern == string_pairs) {
            if (!call_nested(
                    context, method, object,
                    [&](asIScriptContext* nested) {
                        const int set = nested->SetArgObject(0, first);
                        return set < 0 ? set : nested->SetArgObject(1, first + string_size);
                    },
                    nullptr))
                return false;
            position += 2 * string_size;
            continue;
        }
        if (pattern == string_values) position += string_size;
        void* value = nullptr;
        // Copied bytewise because the pointer may lie at an offset divisible only by four, such as
        // 4, right after the count.
        std::memcpy(&value, list + position, sizeof value);
        void* fresh = nullptr;
        // A null element is replaced by a newly built var, provided that type is registered and
        // has a plain factory; otherwise the null itself is passed on.
        if (value == nullptr && var_type) {
            asIScriptFunction* factory = var_type->GetFactoryByDecl("var@ v()");
            if (factory && !call_nested(
                               context, factory, nullptr, [](asIScriptContext*) { return 0; }, &fresh))
                return false;
        }
        const bool added = call_nested(
            context, method, object,
            [&](asIScriptContext* nested) {
                void* argument = value ? value : fresh;
                if (pattern == values) return nested->SetArgObject(0, argument);
                const int set = nested->SetArgObject(0, first);
                return set < 0 ? set : nested->SetArgObject(1, argument);
            },
            nullptr);
        // The temporary var is released before the result is tested, so a failed call does not
        // leak it.
        if (fresh) var_type->GetEngine()->ReleaseScriptObject(fresh, var_type);
        if (!added) return false;
        position += sizeof value;
    }
    return true;
}

} // namespace

void host_list_factory(asIScriptGeneric* generic) {
    const int pattern = int(reinterpret_cast<intptr_t>(generic->GetAuxiliary()));
    asIScriptEngine* engine = generic->GetEngine();
    asITypeInfo* type = engine->GetTypeInfoById(generic->GetReturnTypeId());
    asIScriptContext* context = asGetActiveContext();
    const auto* list = static_cast<const unsigned char*>(generic->GetArgAddress(0));
    if (!context || !list || !type) return;
    // For a type named T this looks up "T@ f()", the factory without parameters.
    asIScriptFunction* factory = type->GetFactoryByDecl((std::string(type->GetName()) + "@ f()").c_str());
    void* object = nullptr;
    if (!factory ||
        !call_nested(
            context, factory, nullptr, [](asIScriptContext*) { return 0; }, &object) ||
        !object)
        return;
    asIScriptFunction* method = filling_method(type, pattern);
    if (method == nullptr)
        raise_script_exception("the list's type cannot be filled");
    else if (fill(context, object, method, engine->GetTypeInfoByName("var"), pattern, list))
        generic->SetReturnObject(object);
    // Drops the reference obtained from the factory. A returned handle has its own from
    // SetReturnObject, whereas after a failure this frees the partly filled object.
    engine->ReleaseScriptObject(object, type);
}

} // namespace zoq_subscripts
