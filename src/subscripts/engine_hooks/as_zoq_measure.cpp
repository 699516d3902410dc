// Engine-side bodies of zoq_engine_measure.h; built with the engine sources.
// The engine configuration comes before every other engine header.
#include "as_config.h"

#include "as_module.h"
#include "as_scriptengine.h"
#include "as_scriptfunction.h"
#include "as_typeinfo.h"
#include "zoq_engine_measure.h"

// Measures compiled script functions and the calls in their bytecode, in 4-byte stack words.
// compiled_function exposes a function's bytecode and tables together with its own argument size.
// call_target decodes the instruction at one position, finds the callee's signature through the
// engine's tables or the caller's variables, and reports the words that the call pops. Both take
// the size of the arguments from popped_words, so a function and the calls to it are measured
// alike.
BEGIN_AS_NAMESPACE

namespace zoq_engine {

namespace {

// Rounds up to whole words: 5 bytes take 2 words, 0 bytes take none.
int words_of_bytes(int bytes) { return (bytes + 3) / 4; }

int popped_words(asCScriptFunction* callee) {
    int words = callee->GetSpaceNeededForArguments();
    if (callee->objectType) words += AS_PTR_SIZE;
    if (callee->DoesReturnOnStack()) words += AS_PTR_SIZE;
    return words;
}

// The funcdef of the function-pointer variable at a frame offset: a local or
// temporary object variable, or else a parameter.
asCScriptFunction* funcdef_at(asCScriptFunction* caller, int offset) {
    asCScriptFunction::ScriptFunctionData* data = caller->scriptData;
    for (asUINT n = 0; n < data->objVariablePos.GetLength(); n++) {
        asCTypeInfo* type = data->objVariableTypes[n];
        if (data->objVariablePos[n] == offset && type && (type->flags & asOBJ_FUNCDEF))
            return static_cast<asCFuncdefType*>(type)->funcdef;
    }
    // Parameters lie at zero and negative offsets in the order of the stack. With 64-bit pointers,
    // a method taking an int and a funcdef handle has the object at 0, the int at -2 and the
    // handle at -3.
    int position = 0;
    if (caller->objectType) position -= AS_PTR_SIZE;
    if (caller->DoesReturnOnStack()) position -= AS_PTR_SIZE;
    for (asUINT n = 0; n < caller->parameterTypes.GetLength(); n++) {
        asCDataType& type = caller->parameterTypes[n];
        if (position == offset && type.IsFuncdef()) return static_cast<asCFuncdefType*>(type.GetTypeInfo())->funcdef;
        position -= type.GetSizeOnStackDWords();
    }
    return 0;
}

asCScriptFunction* callee_at(asCScriptFunction* caller, const asDWORD* code) {
    asCScriptEngine* engine = caller->engine;
    switch (asEBCInstr(*(const asBYTE*)code)) {
    case asBC_CALL:
    case asBC_CALLSYS:
    case asBC_CALLINTF:
        return engine->scriptFunctions[asBC_INTARG(code)];
    case asBC_ALLOC: {
        // The object type's pointer comes first in this instruction, so the constructor's id
        // follows it. Id 0 means that there is no constructor to call.
        int id = asBC_INTARG(code + AS_PTR_SIZE);
        return id ? engine->scriptFunctions[id] : 0;
    }
    case asBC_CALLBND: {
        // The id carries a flag bit that must be cleared before it can index the import table.
        int id = asBC_INTARG(code) & ~FUNC_IMPORTED;
        sBindInfo* bind = engine->importedFunctions[id];
        // The declared signature is enough for measuring, so the import need not be bound.
        return bind ? bind->importedFunctionSignature : 0;
    }
    case asBC_CallPtr:
        return funcdef_at(caller, asBC_SWORDARG0(code));
    default:
        return 0;
    }
}

} // namespace

// Returns false and leaves out untouched for anything but a script function with bytecode. The
// pointers refer to the function's own arrays, so they must not outlive its bytecode.
bool compiled_function(asIScriptFunction* function, CompiledFunction* out) {
    asCScriptFunction* f = static_cast<asCScriptFunction*>(function);
    if (f->funcType != asFUNC_SCRIPT || !f->scriptData || f->scriptData->byteCode.GetLength() == 0) return false;
    asCScriptFunction::ScriptFunctionData* data = f->scriptData;
    out->byte_code = data->byteCode.AddressOf();
    out->length = data->byteCode.GetLength();
    out->variable_space = data->variableSpace;
    out->stack_needed = data->stackNeeded;
    out->line_numbers = data->lineNumbers.AddressOf();
    out->line_number_values = data->lineNumbers.GetLength();
    out->call_positions = data->callPositions.AddressOf();
    out->call_position_values = data->callPositions.GetLength();
    out->argument_words = popped_words(f);
    out->returned_value_words = f->DoesReturnOnStack() ? words_of_bytes(f->returnType.GetSizeInMemoryBytes()) : 0;
    return true;
}

// position is a word index into the caller's bytecode and must be the start of an instruction. The
// caller must be a script function, since its scriptData is used unchecked.
CallTarget call_target(asIScriptFunction* caller, asUINT position) {
    asCScriptFunction* f = static_cast<asCScriptFunction*>(caller);
    CallTarget target;
    asCScriptFunction* callee = callee_at(f, f->scriptData->byteCode.AddressOf() + position);
    target.callee = callee;
    // Without a callee the result is the size of one pointer.
    target.popped_words = callee ? popped_words(callee) : AS_PTR_SIZE;
    return target;
}

} // namespace zoq_engine

END_AS_NAMESPACE
