// The script context on which comparisons and callbacks of an add-on run:
// the calling thread's active context, nested, when it belongs to the same
// engine; else a new context or one from the engine's pool.
#pragma once

#include <angelscript.h>

namespace zoq_subscripts {

class ComparisonContext {
public:
    // A null engine makes no context (for operations that run no script).
    ComparisonContext(asIScriptEngine* engine, bool pooled) : engine(engine) {
        if (!engine) return;
        asIScriptContext* active = asGetActiveContext();
        if (active && active->GetEngine() == engine && active->PushState() >= 0) {
            context = active;
            kind = Kind::nested;
        } else if (pooled) {
            context = engine->RequestContext();
            kind = Kind::pooled;
        } else {
            context = engine->CreateContext();
            kind = Kind::created;
        }
    }

    ~ComparisonContext() {
        if (!context) return;
        switch (kind) {
        case Kind::nested: {
            bool aborted = context->GetState() == asEXECUTION_ABORTED;
            context->PopState();
            if (aborted) context->Abort();
            break;
        }
        case Kind::pooled:
            engine->ReturnContext(context);
            break;
        case Kind::created:
            context->Release();
            break;
        }
    }

    ComparisonContext(const ComparisonContext&) = delete;
    ComparisonContext& operator=(const ComparisonContext&) = delete;

    asIScriptContext* get() const { return context; }

private:
    enum class Kind { nested, pooled, created };
    asIScriptEngine* engine;
    asIScriptContext* context = nullptr;
    Kind kind = Kind::created;
};

} // namespace zoq_subscripts
