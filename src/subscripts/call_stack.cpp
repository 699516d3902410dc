// Call stacks of contexts as frame lists and as the text of the error lists.
#include "library.h"

namespace zoq_subscripts {

// Level 0 is the running function, so the innermost frame comes first and callers can take it with
// front().
std::vector<StackFrame> collect_call_stack(asIScriptContext* context, bool with_namespace) {
    std::vector<StackFrame> frames;
    if (context == nullptr) return frames;
    for (asUINT level = 0; level < context->GetCallstackSize(); level++) {
        StackFrame frame;
        const char* section = nullptr;
        frame.line = context->GetLineNumber(level, &frame.column, &section);
        // A negative value is an error code; 0 makes format_call_stack leave out the line entry.
        if (frame.line < 0) frame.line = 0;
        frame.section = section ? section : "";
        // A level without a function still gets a frame, later printed as "(unknown)", so the
        // printed size matches the context's depth.
        if (asIScriptFunction* function = context->GetFunction(level))
            frame.declaration = function->GetDeclaration(true, with_namespace, false);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// An empty list still gives the header, "Call stack size: 0", followed by blank lines.
std::string format_call_stack(const std::vector<StackFrame>& frames) {
    std::string text = "Call stack size: " + std::to_string(frames.size()) + "\r\n\r\n";
    for (const StackFrame& frame : frames) {
        text += "Function: " + (frame.declaration.empty() ? std::string("(unknown)") : frame.declaration) + "\r\n";
        text += "File: " + (frame.section.empty() ? std::string("(unknown)") : frame.section) + "\r\n";
        if (frame.line != 0)
            text += "Line: " + std::to_string(frame.line) + " (" + std::to_string(frame.column) + ")\r\n";
    }
    return text + "\r\n";
}

// No context gives an empty text, not a header with size 0.
std::string call_stack_text(asIScriptContext* context) {
    return context ? format_call_stack(collect_call_stack(context, true)) : "";
}

} // namespace zoq_subscripts
