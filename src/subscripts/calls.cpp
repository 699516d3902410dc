// The call marshaller: script_value arguments in, one fresh context per call,
// the result, output arguments and failure texts out.
#include <cmath>
#include <cstring>
#include <limits>

#include "handles.h"
#include "host_bridge.h"
#include "library.h"
#include "zoq_engine_access.h"

namespace zoq_subscripts {

namespace {

// Per-parameter storage of one call: strings and by-reference slots.
struct Cell {
    // Eight bytes hold any primitive. Reference parameters point straight at this slot or at the
    // text, so a cell must stay in place until the call is over and its outputs are read.
    unsigned long long slot = 0;
    std::string text;
};

struct StatementLimit {
    int limit = 0;
    int count = 0;
};

// Runs before each statement as the context's line callback. With a limit of 3 the counts 0, 1 and
// 2 pass, and the fourth statement asks for suspension, which Execute reports as
// asEXECUTION_SUSPENDED.
void count_statement(asIScriptContext* context, StatementLimit* limit) {
    if (limit->count++ >= limit->limit) context->Suspend();
}

bool is_unsigned_kind(int kind) {
    return kind == value_uint8 || kind == value_uint16 || kind == value_uint32 || kind == value_uint64;
}

bool is_double_kind(int kind) { return kind == value_float || kind == value_double; }

// Casting a double outside the range of long long is undefined in C++, so NaN becomes 0 and the
// ends are clamped first. double(max) rounds up to 2^63, hence >= and not >. Inside the range the
// fraction is dropped: -2.7 gives -2.
long long truncated(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<long long>::min())) return std::numeric_limits<long long>::min();
    if (value >= double(std::numeric_limits<long long>::max())) return std::numeric_limits<long long>::max();
    return (long long)value;
}

// The number a record carries, by its kind, for an integer target.
unsigned long long integer_bits(const script_value& value) {
    // Signed numbers keep their two's complement bits, so callers can cut the result to the
    // target's width: -1 becomes all ones and its low byte is still -1 as int8.
    if (is_unsigned_kind(value.kind)) return value.unsigned_value;
    if (is_double_kind(value.kind)) return (unsigned long long)truncated(value.double_value);
    return (unsigned long long)value.signed_value;
}

// Counterpart of integer_bits for float and double targets. Unsigned kinds convert from the
// unsigned field, so 2^63 stays positive.
double floating(const script_value& value) {
    if (is_unsigned_kind(value.kind)) return double(value.unsigned_value);
    if (is_double_kind(value.kind)) return value.double_value;
    return double(value.signed_value);
}

// Relies on the engine numbering its primitive ids in one run from bool to double. Void lies below
// that run and is excluded.
bool is_primitive(int type_id) { return type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE; }

// Enumerations get ids above double but carry none of the object bits, which sets them apart from
// classes and handles.
bool is_enum(int type_id) { return type_id > asTYPEID_DOUBLE && (type_id & asTYPEID_MASK_OBJECT) == 0; }

// A handle to a string does not count, since callers treat the slot as a std::string itself.
// Primitive ids have no type info, so the null check is needed before the name is read.
bool is_string_type(asIScriptEngine* engine, int type_id) {
    if (type_id & asTYPEID_OBJHANDLE) return false;
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    return type != nullptr && std::strcmp(type->GetName(), "string") == 0;
}

// Writes a number into a primitive slot of the parameter's type.
void store_number(int type_id, const script_value& value, void* slot) {
    // Signed and unsigned types of one width can share a case below because only the low bits are
    // stored.
    const unsigned long long bits = integer_bits(value);
    switch (type_id) {
    // Tests for nonzero instead of cutting to a byte: 256 gives true, where its low byte alone
    // would give false.
    case asTYPEID_BOOL:
        *static_cast<bool*>(slot) = bits != 0;
        break;
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        *static_cast<uint8_t*>(slot) = uint8_t(bits);
        break;
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        *static_cast<uint16_t*>(slot) = uint16_t(bits);
        break;
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        *static_cast<uint64_t*>(slot) = bits;
        break;
    // Floating targets convert from the record itself, because bits has already lost the fraction.
    case asTYPEID_FLOAT:
        *static_cast<float*>(slot) = float(floating(value));
        break;
    case asTYPEID_DOUBLE:
        *static_cast<double*>(slot) = floating(value);
        break;
    default:
        *static_cast<uint32_t*>(slot) = uint32_t(bits);
        break; // int32, uint32, enumerations
    }
}

// Reads a primitive slot into a record with the kind of its type.
void read_number(int type_id, const void* slot, script_value& out) {
    // Unlike in store_number, signed and unsigned types need separate cases here: the byte 0xFF
    // must widen to -1 for int8 but to 255 for uint8. The field filled is the one that
    // integer_bits and floating read for that kind.
    switch (type_id) {
    case asTYPEID_BOOL:
        out.kind = value_bool, out.signed_value = *static_cast<const bool*>(slot);
        break;
    case asTYPEID_INT8:
        out.kind = value_int8, out.signed_value = *static_cast<const int8_t*>(slot);
        break;
    case asTYPEID_INT16:
        out.kind = value_int16, out.signed_value = *static_cast<const int16_t*>(slot);
        break;
    case asTYPEID_INT64:
        out.kind = value_int64, out.signed_value = *static_cast<const int64_t*>(slot);
        break;
    case asTYPEID_UINT8:
        out.kind = value_uint8, out.unsigned_value = *static_cast<const uint8_t*>(slot);
        break;
    case asTYPEID_UINT16:
        out.kind = value_uint16, out.unsigned_value = *static_cast<const uint16_t*>(slot);
        break;
    case asTYPEID_UINT32:
        out.kind = value_uint32, out.unsigned_value = *static_cast<const uint32_t*>(slot);
        break;
    case asTYPEID_UINT64:
        out.kind = value_uint64, out.unsigned_value = *static_cast<const uint64_t*>(slot);
        break;
    case asTYPEID_FLOAT:
        out.kind = value_float, out.double_value = *static_cast<const float*>(slot);
        break;
    case asTYPEID_DOUBLE:
        out.kind = value_double, out.double_value = *static_cast<const double*>(slot);
        break;
    // Enumerations arrive here too and go out as int32.
    default:
        out.kind = value_int32, out.signed_value = *static_cast<const int32_t*>(slot);
        break;
    }
}

// Same choice of conversion as store_number, but the context writes the value into its own
// argument area. Its setters return a negative code if the parameter does not accept that size,
// and pass_arguments acts on it.
int set_primitive_argument(asIScriptContext* context, asUINT index, int type_id, const script_value& value) {
    const unsigned long long bits = integer_bits(value);
    switch (type_id) {
    case asTYPEID_BOOL:
        return context->SetArgByte(index, bits != 0);
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        return context->SetArgByte(index, asBYTE(bits));
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        return context->SetArgWord(index, asWORD(bits));
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        return context->SetArgQWord(index, bits);
    case asTYPEID_FLOAT:
        return context->SetArgFloat(index, float(floating(value)));
    case asTYPEID_DOUBLE:
        return context->SetArgDouble(index, floating(value));
    default:
        return context->SetArgDWord(index, asDWORD(bits));
    }
}

// Strict types: the argument's natural type must fit the parameter.
bool strict_fit(int type_id, const script_value& value) {
    // Depends on the kinds from value_bool to value_double being consecutive and all numeric.
    const bool numeric_kind = value.kind >= value_bool && value.kind <= value_double;
    if (type_id & asTYPEID_MASK_OBJECT) return !numeric_kind;
    // These three pass whatever the kind is, so set_value_argument still has the last word on
    // them. Object types, tested before, refuse every number, and int64, double and enumerations,
    // tested after, take any number.
    if (type_id == asTYPEID_BOOL || type_id == asTYPEID_INT32 || type_id == asTYPEID_FLOAT) return true;
    if (!numeric_kind) return false;
    if (type_id == asTYPEID_INT64 || type_id == asTYPEID_DOUBLE || is_enum(type_id)) return true;
    const int natural = value.kind == value_bool     ? asTYPEID_BOOL
                        : is_double_kind(value.kind) ? asTYPEID_DOUBLE
                                                     : asTYPEID_INT64;
    return natural == type_id;
}

// An object of the compiled program for a handle parameter of its shared
// class: the object's proxy (null stays null).
int set_program_object_argument(asIScriptContext* context, asUINT index, int type_id, const script_value& value) {
    // Null is handled before the type lookup, so it is accepted for a handle to any class, shared
    // or not.
    if (value.unsigned_value == 0) return context->SetArgObject(index, nullptr);
    asIScriptEngine* engine = context->GetEngine();
    // The handle bit is masked off to reach the class behind the handle.
    asITypeInfo* expected = engine->GetTypeInfoById(type_id & ~asTYPEID_OBJHANDLE);
    if (expected == nullptr || !(expected->GetFlags() & asOBJ_SHARED)) return asINVALID_TYPE;
    asIScriptObject* proxy =
        acquire_source_proxy(engine, expected, value.data, reinterpret_cast<void*>(uintptr_t(value.unsigned_value)));
    if (proxy == nullptr) return asINVALID_TYPE;
    // The proxy takes the object's own class when it derives from the
    // parameter's, else the parameter's: then the names must agree.
    const std::string name_space = expected->GetNamespace() ? expected->GetNamespace() : "";
    // Gives "Unit" for a class in the global namespace and "game::Unit" for one in game, the form
    // that value.type has to match exactly.
    const std::string expected_name = (name_space.empty() ? "" : name_space + "::") + expected->GetName();
    // A proxy of another class than the parameter's has already shown that it derives from it. For
    // the same class the names decide, and a record without a type name is refused.
    const bool fits = proxy->GetObjectType() != expected || (value.type && expected_name == value.type);
    const int result = fits ? context->SetArgObject(index, proxy) : int(asINVALID_TYPE);
    // For a handle parameter the context takes a reference of its own, so the one held here is
    // given back, on refusal as well.
    proxy->Release();
    return result;
}

int set_value_argument(asIScriptContext* context, asUINT index, int type_id, asDWORD flags, const script_value& value,
                       Cell& cell) {
    asIScriptEngine* engine = context->GetEngine();
    const bool by_reference = (flags & asTM_INOUTREF) != 0;
    // asTM_INOUTREF is the in and out bits together, so this lets &in through and refuses &out and
    // &inout. Those go through set_reference_argument, and only when the caller supplied room for
    // outputs.
    if (by_reference && (flags & asTM_INOUTREF) != asTM_INREF) return asINVALID_TYPE;
    if (is_primitive(type_id) || is_enum(type_id)) {
        if (value.kind < value_bool || value.kind > value_string) return asINVALID_TYPE;
        if (!by_reference) return set_primitive_argument(context, index, type_id, value);
        // The context keeps just the address, so the number is put in the cell, which outlives
        // this function, and not in a local variable.
        store_number(type_id, value, &cell.slot);
        return context->SetArgAddress(index, &cell.slot);
    }
    if (is_string_type(engine, type_id) && value.kind == value_string) {
        // The size decides the length, so zero bytes inside the text survive. Null data stands for
        // an empty string.
        cell.text = value.data ? std::string(value.data, value.size) : std::string();
        // By value the context makes its own copy of the string; by reference the script works on
        // the cell's text directly.
        return by_reference ? context->SetArgAddress(index, &cell.text) : context->SetArgObject(index, &cell.text);
    }
    if (value.kind == value_native_object && (type_id & asTYPEID_OBJHANDLE) && !by_reference)
        return set_program_object_argument(context, index, type_id, value);
    return asINVALID_TYPE;
}

// Passes &out and &inout parameters as the address of a cell, from which fill_outputs reads the
// result after the call.
int set_reference_argument(asIScriptContext* context, asUINT index, int type_id, asDWORD flags,
                           const script_value& value, Cell& cell) {
    const bool string = is_string_type(context->GetEngine(), type_id);
    // Just primitives and strings get through, enumerations not. fill_outputs depends on this, as
    // it treats every output that is not primitive as a string.
    if (!is_primitive(type_id) && !string) return asINVALID_TYPE;
    // The argument's value is loaded for &inout alone. For a plain &out the cell keeps its initial
    // 0 or empty text, whatever the caller passed.
    if ((flags & asTM_INOUTREF) == asTM_INOUTREF) {
        if (string && value.kind == value_string)
            cell.text = value.data ? std::string(value.data, value.size) : std::string();
        else if (!string)
            store_number(type_id, value, &cell.slot);
    }
    return context->SetArgAddress(index, string ? static_cast<void*>(&cell.text) : &cell.slot);
}

// True for &out and for &inout. pass_arguments and fill_outputs must use the same test, or outputs
// would be read from cells that were never passed.
bool is_output_reference(asDWORD flags) { return (flags & asTM_OUTREF) != 0; }

// Called when an argument is refused: the tokens from that argument on, itself included, are given
// back because the call will not go ahead. Entries with a zero token are skipped.
void release_array_tokens(const script_value* arguments, int from, int count) {
    const zoq_scripting_source_access* access = source_access().load();
    for (int i = from; i < count; i++)
        if (access != nullptr && arguments[i].kind == value_native_array && arguments[i].unsigned_value != 0)
            access->release_field(reinterpret_cast<void*>(arguments[i].unsigned_value));
}

// The initializer is positional, so it depends on the order of StackFrame's members: declaration,
// section, line, column.
std::vector<StackFrame> caller_frames_as_stack(const std::vector<CallerFrame>& frames) {
    std::vector<StackFrame> stack;
    for (const CallerFrame& frame : frames) stack.push_back({frame.declaration, frame.file, frame.line, frame.column});
    return stack;
}

// Must run before Unprepare, while the context still has its call stack and exception. Stores
// three texts for the thread: the message, the script's stack and the program's stack.
void record_function_errors(asIScriptContext* context, int result, int max_statement_count) {
    const std::vector<StackFrame> frames = collect_call_stack(context, false);
    std::string message;
    if (result == asEXECUTION_SUSPENDED) {
        message = "maximum statement count of " + std::to_string(max_statement_count) + " exceeded";
    } else {
        const char* exception = context->GetExceptionString();
        const StackFrame innermost = frames.empty() ? StackFrame{} : frames.front();
        message = std::string("Exception: ") + (exception && *exception ? exception : "dynamic script exception") +
                  " in " + innermost.section + " " + innermost.declaration + " at line " +
                  std::to_string(innermost.line) + ", " + std::to_string(innermost.column);
    }
    // Starts as the text of an empty stack and is replaced only if the thread's last recorded
    // execution belongs to this very context. A reused execution gives an empty text instead of
    // frames.
    std::string program_frames = format_call_stack({});
    const ExecutionStorage* storage = execution_storage();
    if (storage != nullptr && storage->last.context == context)
        program_frames = storage->last.reused ? "" : format_call_stack(caller_frames_as_stack(storage->last.frames));
    thread_state().function_error_texts = {message, format_call_stack(frames), program_frames};
}

void fill_result(asIScriptContext* context, asIScriptFunction* function, script_value& out, void** object_result) {
    // Cleared first, so that void, a null handle or a type not handled below leaves an empty
    // record and not the caller's old contents.
    out = script_value{};
    asDWORD flags = 0;
    const int type_id = function->GetReturnTypeId(&flags);
    if (type_id == asTYPEID_VOID) return;
    if (is_primitive(type_id) || is_enum(type_id)) {
        // The value register holds every primitive in its low bytes.
        const unsigned long long slot = context->GetReturnQWord();
        // A function returning a reference leaves the value's address, any other the value itself.
        // A null address keeps the record empty.
        const void* address = (flags & asTM_INOUTREF) ? context->GetReturnAddress() : &slot;
        if (address != nullptr) read_number(type_id, address, out);
        return;
    }
    if ((type_id & asTYPEID_OBJHANDLE) && !(flags & asTM_INOUTREF)) {
        // A proxy goes back as the program's object; null and module objects as none.
        auto* object = static_cast<asIScriptObject*>(context->GetReturnObject());
        // Without object_result there is nowhere to keep the reference that the record's object
        // needs, so the record is not filled.
        if (object == nullptr || object_result == nullptr || !native_object_record(object, type_id, out)) return;
        // GetReturnObject does not add a reference and Unprepare drops the context's own, so
        // without this one the proxy could be gone before the caller sees it.
        // zoq_scripting_function_result_release gives it back.
        object->AddRef();
        *object_result = object;
        return;
    }
    if (is_string_type(context->GetEngine(), type_id)) {
        void* object = (flags & asTM_INOUTREF) ? context->GetReturnAddress() : context->GetReturnObject();
        if (object == nullptr) return;
        out.kind = value_string;
        out.data = return_text(*static_cast<const std::string*>(object));
        // Taken from the thread's result_text, so it has to follow the return_text call that fills
        // it.
        out.size = unsigned(thread_state().result_text.size());
    }
}

// Writes one record for each argument passed, so outputs needs room for argument_count entries.
// Arguments that are not output references get an empty record.
void fill_outputs(asIScriptFunction* function, const std::vector<Cell>& cells, int argument_count,
                  script_value* outputs) {
    ThreadState& state = thread_state();
    // Sized once before any c_str() is taken, since growing the vector later could move the
    // strings and leave earlier records with dangling pointers. The texts last until this thread's
    // next call with outputs.
    state.output_texts.assign(size_t(argument_count), std::string());
    for (int i = 0; i < argument_count; i++) {
        outputs[i] = script_value{};
        int type_id = 0;
        asDWORD flags = 0;
        if (function->GetParam(asUINT(i), &type_id, &flags) < 0 || !is_output_reference(flags)) continue;
        if (is_primitive(type_id)) {
            read_number(type_id, &cells[size_t(i)].slot, outputs[i]);
        } else {
            // Copied because the cells are destroyed when run_call returns, while the record's
            // pointer is used after that.
            state.output_texts[size_t(i)] = cells[size_t(i)].text;
            outputs[i].kind = value_string;
            outputs[i].data = state.output_texts[size_t(i)].c_str();
            outputs[i].size = unsigned(state.output_texts[size_t(i)].size());
        }
    }
}

// Hands the compiled program's stack position and call frames to the context.
int hand_over_native_state(asIScriptContext* context) {
    // Having no observer, no callback or no position is not an error: the context then simply uses
    // its own stack.
    const zoq_scripting_execution_observer* observer = execution_observer().load();
    zoq_scripting_stack_position position{};
    if (observer == nullptr || observer->stack_position == nullptr || observer->stack_position(&position) <= 0)
        return asSUCCESS;
    // Has to happen before Prepare, because a context that already has stack blocks is refused.
    switch (zoq_engine::hand_over_stack(context, position.block, position.free_words)) {
    case zoq_engine::StackHandOver::done:
        return asSUCCESS;
    case zoq_engine::StackHandOver::has_blocks:
        set_last_error("runtime stack handoff requires an unprepared context");
        break;
    case zoq_engine::StackHandOver::invalid_position:
        set_last_error("invalid native word stack position");
        break;
    case zoq_engine::StackHandOver::no_memory:
        set_last_error("unable to allocate runtime stack handoff");
        break;
    }
    return asERROR;
}

// Unlike the stack position, missing counters cannot fail the call. They are set to zero, so the
// context does not keep earlier values.
void hand_over_call_frames(asIScriptContext* context) {
    const zoq_scripting_execution_observer* observer = execution_observer().load();
    unsigned used = 0, capacity = 0;
    if (observer == nullptr || observer->call_frames == nullptr || observer->call_frames(&used, &capacity) < 1)
        used = capacity = 0;
    zoq_engine::set_call_frame_counters(context, used, capacity);
}

// The entry points fill this by position, so the member order matters. A null outputs pointer is
// also a switch: reference parameters that write back are then refused.
struct CallRequest {
    const script_value* arguments;
    int argument_count;
    script_value* return_value;
    int max_statement_count;
    bool strict_types;
    script_value* outputs;
    void** object_result; // a returned program object's proxy, held for the caller
};

// Passes every argument; the code of the first failure, or 0.
int pass_arguments(asIScriptContext* context, asIScriptFunction* function, const CallRequest& call,
                   std::vector<Cell>& cells) {
    for (int i = 0; i < call.argument_count; i++) {
        const script_value& value = call.arguments[i];
        int type_id = 0;
        asDWORD flags = 0;
        // Messages count arguments from 1, the engine from 0.
        const std::string number = std::to_string(i + 1);
        if (function->GetParam(asUINT(i), &type_id, &flags) < 0) {
            set_last_error("unsupported or mismatched dynamic argument at index " + number);
            return asINVALID_ARG;
        }
        // Output references leave the loop here, before the strict check, so strict_types has no
        // effect on them.
        if (call.outputs != nullptr && is_output_reference(flags)) {
            const int result = set_reference_argument(context, asUINT(i), type_id, flags, value, cells[size_t(i)]);
            if (result < 0) {
                set_last_error("unsupported dynamic reference argument at index " + number);
                return result;
            }
            continue;
        }
        if (call.strict_types && !strict_fit(type_id, value)) {
            set_last_error("ERROR: Type mismatch for parameter " + number);
            // The message alone goes into the error texts; both stacks stay empty because nothing
            // has run yet.
            thread_state().function_error_texts = {thread_state().last_error, "", ""};
            release_array_tokens(call.arguments, i, call.argument_count);
            return asINVALID_TYPE;
        }
        const int result = set_value_argument(context, asUINT(i), type_id, flags, value, cells[size_t(i)]);
        if (result < 0) {
            // A program object that does not fit is reported as a type mismatch even without
            // strict types, with the same texts as above.
            if (value.kind == value_native_object) {
                set_last_error("ERROR: Type mismatch for parameter " + number);
                thread_state().function_error_texts = {thread_state().last_error, "", ""};
            } else {
                set_last_error("unsupported or mismatched dynamic argument at index " + number);
            }
            release_array_tokens(call.arguments, i, call.argument_count);
            return result;
        }
    }
    // Parameters without an argument: object values and references need one.
    for (asUINT i = asUINT(call.argument_count); i < function->GetParamCount(); i++) {
        int type_id = 0;
        asDWORD flags = 0;
        function->GetParam(i, &type_id, &flags);
        // Prepare zeroes the argument area, so an omitted number is 0 and an omitted handle null.
        // Defaults from the script declaration are not applied: add(int a, int b = 42) called with
        // one argument sees b as 0. A zero would be a null pointer for an object value or a
        // reference, so those are refused.
        const bool object_value = (type_id & asTYPEID_MASK_OBJECT) && !(type_id & asTYPEID_OBJHANDLE);
        if (object_value || (flags & asTM_INOUTREF)) {
            set_last_error("missing dynamic argument at index " + std::to_string(i + 1));
            return asINVALID_ARG;
        }
    }
    return asSUCCESS;
}

// Runs one call with the library mutex held by call_function. Returns 0 when the script finished,
// a positive execution state such as exception or suspended when it did not, and a negative code
// when it could not be started.
int run_call(asIScriptContext* context, asIScriptFunction* function, const CallRequest& call) {
    int result = hand_over_native_state(context);
    if (result < 0) return result;
    result = context->Prepare(function);
    if (result < 0) return result;
    hand_over_call_frames(context);

    // One cell per parameter, sized here and never grown, because the context holds addresses into
    // the vector until the outputs are read.
    std::vector<Cell> cells(function->GetParamCount());
    // Remembers the depth of the thread's array stack, so that the end of this call removes only
    // what was added since and an outer call on the same thread keeps its entries.
    const size_t owned = thread_state().call_array_stack.size();
    result = pass_arguments(context, function, call, cells);
    // The context holds a pointer to this local, so the callback is cleared before the function
    // returns. A maximum below 1 means no limit and sets no callback.
    StatementLimit limit{call.max_statement_count, 0};
    if (result >= 0 && call.max_statement_count >= 1)
        context->SetLineCallback(asFUNCTION(count_statement), &limit, asCALL_CDECL);
    if (result >= 0) {
        // The script runs without this lock, so other threads can enter the library meanwhile. It
        // is taken again before shared state is touched, and because call_function's lock_guard
        // will unlock it.
        library_mutex().unlock();
        result = context->Execute();
        library_mutex().lock();
        if (result == asEXECUTION_EXCEPTION) {
            const char* text = context->GetExceptionString();
            set_last_error(text && *text ? text : "dynamic script exception");
            record_function_errors(context, result, call.max_statement_count);
        } else if (result == asEXECUTION_SUSPENDED && call.max_statement_count >= 1) {
            set_last_error("dynamic script statement limit exceeded");
            record_function_errors(context, result, call.max_statement_count);
        } else if (result == asEXECUTION_FINISHED) {
            // Outputs and result are read before Unprepare, which releases the returned object.
            if (call.outputs != nullptr) fill_outputs(function, cells, call.argument_count, call.outputs);
            if (call.return_value != nullptr) fill_result(context, function, *call.return_value, call.object_result);
        } else {
            // Covers an abort, or a suspension with no limit set. A more exact text already
            // recorded is kept.
            set_last_error_if_empty("dynamic script execution failed with code " + std::to_string(result));
            if (result == asEXECUTION_SUSPENDED) record_function_errors(context, result, call.max_statement_count);
        }
    }
    if (call.max_statement_count >= 1) context->ClearLineCallback();
    context->Unprepare();
    thread_state().call_array_stack.resize(owned);
    return result;
}

int call_function(script_function_handle* handle, const CallRequest& call) {
    // Cleared before anything can fail, so the caller never finds an old pointer there after an
    // error.
    if (call.object_result != nullptr) *call.object_result = nullptr;
    std::lock_guard lock(library_mutex());
    clear_thread_errors();
    if (handle == nullptr || handle->function == nullptr) {
        set_last_error("dynamic script function is unavailable");
        return asNO_FUNCTION;
    }
    if (!ensure_engine()) return asNO_FUNCTION;
    asIScriptFunction* function = handle->function;
    // The cast turns a negative count into a huge one, -1 into 4294967295, so it is refused here
    // as well.
    if (unsigned(call.argument_count) > function->GetParamCount()) {
        set_last_error("too many dynamic function arguments");
        return asINVALID_ARG;
    }
    asIScriptContext* context = request_context();
    if (context == nullptr) {
        set_last_error("unable to acquire AngelScript execution context");
        return asERROR;
    }
    int result = asERROR;
    // An exception must not keep the context from being returned. It is rethrown for the guarded
    // wrapper of the entry point, since it may not cross the C interface.
    try {
        result = run_call(context, function, call);
    } catch (...) {
        return_context(context);
        throw;
    }
    // Fills in a general text only when the failing step left none, so messages such as the index
    // of a bad argument survive.
    if (result < 0) set_last_error_if_empty("dynamic script execution failed with code " + std::to_string(result));
    return_context(context);
    return result;
}

} // namespace

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" {

// Passes no outputs, so a supplied argument for an &out or &inout parameter makes the call fail. A
// nonnull object_result must be given back by the caller.
int zoq_scripting_function_call(script_function_handle* function, const script_value* arguments, int argument_count,
                                script_value* return_value, int max_statement_count, void** object_result,
                                int strict_types) {
    return guarded(int(asERROR), [&] {
        return call_function(function, {arguments, argument_count, return_value, max_statement_count, strict_types != 0,
                                        nullptr, object_result});
    });
}

// Runs without a statement limit and without strict types. outputs must hold argument_count
// records.
int zoq_scripting_function_call_outputs(script_function_handle* function, const script_value* arguments,
                                        int argument_count, script_value* return_value, void** object_result,
                                        script_value* outputs) {
    return guarded(int(asERROR), [&] {
        return call_function(function, {arguments, argument_count, return_value, 0, false, outputs, object_result});
    });
}

// Passes no arguments and drops any return value. Number and handle parameters are then 0 or null,
// while object values and references make the call fail.
int zoq_scripting_function_execute(script_function_handle* function, int max_statement_count) {
    return guarded(int(asERROR), [&] {
        return call_function(function, {nullptr, 0, nullptr, max_statement_count, false, nullptr, nullptr});
    });
}

// Takes the pointer exactly as stored in object_result, once for each result; null is ignored.
void zoq_scripting_function_result_release(void* object) {
    guarded_void([&] {
        if (auto* script_object = static_cast<asIScriptObject*>(object)) script_object->Release();
    });
}

} // extern "C"
