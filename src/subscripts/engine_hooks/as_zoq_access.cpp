// Engine-side bodies of zoq_engine_access.h; built with the engine sources.
// The engine configuration comes before every other engine header.
#include "as_config.h"

#include "as_callfunc.h"
#include "as_context.h"
#include "as_generic.h"
#include "as_scriptengine.h"
#include "as_texts.h"
#include "as_thread.h"
#include "zoq_engine_access.h"

// Gives code outside the engine plain functions over the private registers and stack blocks of a
// context. The call functions and parameter_slot work on one argument layout, read upwards from
// the stack pointer: the object pointer if there is one, the return address if the value returns
// on the stack, then the parameters. hand_over_stack and current_stack_position convert between a
// stack pointer and a block index with a count of free words. The casts to the engine's classes
// are unchecked, so the handles passed in must be the engine's own objects.
BEGIN_AS_NAMESPACE

namespace zoq_engine {

int call_system_function(int function, asIScriptContext* context, bool bypass) {
    return CallSystemFunction(function, static_cast<asCContext*>(context), bypass);
}

// Runs a generic handler in place of a script function, with the arguments already pushed. It pops
// them itself and returns the count of words popped, so the caller must not pop them again.
int call_script_function_generic(asIScriptContext* context, asIScriptFunction* function, asGENFUNC_t generic) {
    asCContext* ctx = static_cast<asCContext*>(context);
    asCScriptFunction* descr = static_cast<asCScriptFunction*>(function);
    asDWORD* args = ctx->m_regs.stackPointer;
    int popSize = descr->GetSpaceNeededForArguments();
    void* object = 0;
    if (descr->objectType) {
        object = (void*)*(asPWORD*)args;
        args += AS_PTR_SIZE;
        popSize += AS_PTR_SIZE;
        // A method call on null sets the exception and returns before the handler is called.
        if (object == 0) {
            ctx->SetInternalException(TXT_NULL_POINTER_ACCESS);
            ctx->m_regs.stackPointer += popSize;
            return popSize;
        }
    }
    if (descr->DoesReturnOnStack()) {
        args += AS_PTR_SIZE;
        popSize += AS_PTR_SIZE;
    }
    // args now points at the first parameter, past the object and return address, so the handler's
    // argument 0 is the declared parameter 0.
    asCGeneric gen(ctx->m_engine, descr, object, args);
    try {
        generic(&gen);
    } catch (...) {
        // Execution goes on below after a throw, so the arguments are still released and popped.
        ctx->HandleAppException();
    }
    ctx->m_regs.valueRegister = gen.returnVal;
    ctx->m_regs.objectRegister = gen.objectRegister;
    ctx->m_regs.objectType = descr->returnType.GetTypeInfo();
    // A script function owns its handle and by-value object arguments.
    int offset = 0;
    // offset counts words, not parameters: with 64-bit pointers an int followed by a handle puts
    // the handle at offset 1 and the next parameter at 3.
    for (asUINT n = 0; n < descr->parameterTypes.GetLength(); n++) {
        const asCDataType& type = descr->parameterTypes[n];
        if (type.IsObject() && !type.IsReference()) {
            void** slot = (void**)&args[offset];
            if (*slot) {
                ctx->m_engine->ReleaseScriptObject(*slot, type.GetTypeInfo());
                *slot = 0;
            }
        }
        offset += type.GetSizeOnStackDWords();
    }
    // The stack grows downwards, so adding frees the words. This comes last because the handler
    // and the releases still use the slots.
    ctx->m_regs.stackPointer += popSize;
    return popSize;
}

void** parameter_slot(asIScriptContext* context, asIScriptFunction* function, asUINT index) {
    asCScriptFunction* descr = static_cast<asCScriptFunction*>(function);
    asDWORD* args = static_cast<asCContext*>(context)->m_regs.stackPointer;
    if (descr->objectType) args += AS_PTR_SIZE;
    if (descr->DoesReturnOnStack()) args += AS_PTR_SIZE;
    // An index past the last parameter stops at the end of the list and gives the address just
    // behind it.
    for (asUINT n = 0; n < index && n < descr->parameterTypes.GetLength(); n++)
        args += descr->parameterTypes[n].GetSizeOnStackDWords();
    return (void**)args;
}

void* stack_top_object(asIScriptContext* context) {
    return (void*)*(asPWORD*)static_cast<asCContext*>(context)->m_regs.stackPointer;
}

bool running_bytecode(asIScriptContext* context) {
    return static_cast<asCContext*>(context)->m_regs.programPointer != 0;
}

void set_call_frame_counters(asIScriptContext* context, asUINT used, asUINT capacity) {
    asCContext* ctx = static_cast<asCContext*>(context);
    ctx->m_zoqNativeFramesUsed = used;
    ctx->m_zoqNativeFramesCapacity = capacity;
}

void raise_script_exception(asIScriptContext* context, const char* text, bool allow_catch) {
    static_cast<asCContext*>(context)->SetInternalException(text, allow_catch);
}

StackHandOver hand_over_stack(asIScriptContext* context, asUINT block, long long free_words) {
    asCContext* ctx = static_cast<asCContext*>(context);
    // A context that already owns blocks is refused, as new ones would be mixed with them.
    if (ctx->m_stackBlocks.GetLength() != 0) return StackHandOver::has_blocks;
    asUINT size = ctx->m_engine->ep.initContextStackSize;
    // free_words may equal the whole block, which means an empty stack: with 1024 initial words,
    // block 1 has 2048 words and accepts 0 to 2048.
    if (block > 30 || free_words < 0 || free_words > ((long long)size << block)) return StackHandOver::invalid_position;
    for (asUINT j = 0; j <= block; j++) {
        asDWORD* memory = asNEWARRAY(asDWORD, size << j);
        if (memory == 0) {
            // Frees the blocks made so far and empties the list, so that the context counts as
            // having no blocks again.
            for (asUINT k = 0; k < ctx->m_stackBlocks.GetLength(); k++) asDELETEARRAY(ctx->m_stackBlocks[k]);
            ctx->m_stackBlocks.SetLength(0);
            return StackHandOver::no_memory;
        }
        ctx->m_stackBlocks.PushLast(memory);
    }
    ctx->m_stackBlockSize = size;
    ctx->m_stackIndex = block;
    ctx->m_regs.stackPointer = ctx->m_stackBlocks[block] + free_words;
    return StackHandOver::done;
}

// Reverse of hand_over_stack. Without blocks neither output is written; with an invalid index only
// block is.
StackPlace current_stack_position(asIScriptContext* context, asUINT& block, long long& free_words) {
    asCContext* ctx = static_cast<asCContext*>(context);
    if (ctx->m_stackBlocks.GetLength() == 0) return StackPlace::no_blocks;
    block = ctx->m_stackIndex;
    if (block >= ctx->m_stackBlocks.GetLength()) return StackPlace::invalid_block;
    free_words = ctx->m_regs.stackPointer - ctx->m_stackBlocks[block];
    return StackPlace::placed;
}

void* exchange_thread_state(void* state) { return asCThreadManager::ExchangeLocalData(state); }

void destroy_thread_state(void* state) { asCThreadManager::DestroyLocalData(state); }

} // namespace zoq_engine

END_AS_NAMESPACE
