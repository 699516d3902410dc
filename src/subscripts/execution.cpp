// The execution observer and source access table of the compiled program, and
// the admission pair that the engine calls around every context execution.
#include "host_bridge.h"

namespace zoq_subscripts {

// The static lives inside the function, so it is constructed on first use and is ready even for
// callers during static initialisation. Only the pointer is kept: the observer record has to stay
// valid while it is installed.
std::atomic<const zoq_scripting_execution_observer*>& execution_observer() {
    static std::atomic<const zoq_scripting_execution_observer*> observer{nullptr};
    return observer;
}

std::atomic<const zoq_scripting_source_access*>& source_access() {
    static std::atomic<const zoq_scripting_source_access*> access{nullptr};
    return access;
}

namespace {

// The user pointer is the frames vector of the entry that execution_admission_begin is filling.
// Missing text becomes an empty string, since a std::string must not be built from null.
void visit_frame(void* user, const zoq_scripting_execution_frame* frame) {
    auto* frames = static_cast<std::vector<CallerFrame>*>(user);
    frames->push_back(
        {frame->declaration ? frame->declaration : "", frame->file ? frame->file : "", frame->line, frame->column});
}

// The contract the library accepts: two 32-bit words and twenty pointers.
constexpr unsigned source_access_size = 168;
constexpr unsigned source_access_version = 14;

// Size and version are compared before any member is read, because the member offsets hold only
// for that exact layout: 2 * 4 + 20 * 8 = 168 bytes with 8-byte pointers. A larger size or a
// higher version is refused too.
bool complete_source_access(const zoq_scripting_source_access* access) {
    if (access->size != source_access_size || access->version != source_access_version) return false;
    const void* members[] = {
        (const void*)access->retain,
        (const void*)access->release,
        (const void*)access->describe,
        (const void*)access->cast,
        (const void*)access->field,
        (const void*)access->borrow_field,
        (const void*)access->release_field,
        (const void*)access->last_error,
        (const void*)access->borrow_primitive,
        (const void*)access->string_operation,
        (const void*)access->read_handle,
        (const void*)access->write_handle,
        (const void*)access->observe_handle,
        (const void*)access->unobserve_handle,
        (const void*)access->array_token,
        (const void*)access->object_field,
        (const void*)access->read_value,
        (const void*)access->write_value,
        (const void*)access->create_array,
        (const void*)access->create_string,
    };
    for (const void* member : members)
        if (member == nullptr) return false;
    return true;
}

} // namespace

// Returns a negative number to refuse the execution, otherwise the observer's own result, or 1
// without an observer. Each success leaves one entry on the storage's stack for
// execution_admission_end to pop, so nested executions pair up last in, first out.
int execution_admission_begin() {
    try {
        AdmissionEntry entry;
        entry.context = asGetActiveContext();
        // Loaded once and kept in the entry, so that end reaches the observer that saw begin even
        // if another one is installed meanwhile.
        entry.observer = execution_observer().load();
        int result = 1;
        if (entry.observer != nullptr) {
            result = entry.observer->begin();
            if (result < 0) return -1;
            entry.reused = entry.observer->reused_context && entry.observer->reused_context() != 0;
            if (entry.observer->visit_caller) entry.observer->visit_caller(&entry.frames, visit_frame);
        }
        ExecutionStorage* storage = execution_storage();
        // The observer's begin has already succeeded here, and without storage no entry can lead
        // to a later end, so it is balanced at once.
        if (storage == nullptr) {
            if (entry.observer != nullptr) entry.observer->end();
            return -1;
        }
        storage->entries.push_back(std::move(entry));
        return result;
    } catch (...) {
        return -1;
    }
}

void execution_admission_end() {
    try {
        ExecutionStorage* storage = execution_storage();
        if (storage == nullptr || storage->entries.empty()) return;
        // The entry leaves the stack before the observer's end runs, and stays in last afterwards.
        storage->last = std::move(storage->entries.back());
        storage->entries.pop_back();
        if (storage->last.observer != nullptr) storage->last.observer->end();
    } catch (...) {}
}

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" {

void zoq_scripting_set_execution_observer(const zoq_scripting_execution_observer* observer) {
    guarded_void([&] {
        if (observer != nullptr &&
            (!observer->begin || !observer->end || !observer->reused_context || !observer->visit_caller)) {
            set_last_error("invalid native execution observer contract");
            return;
        }
        execution_observer().store(observer);
    });
}

int zoq_scripting_set_source_access(const zoq_scripting_source_access* access) {
    return guarded(int(asERROR), [&] {
        if (access != nullptr && !complete_source_access(access)) {
            set_last_error("invalid native source storage access contract");
            return int(asERROR);
        }
        // Proxies hold leases of the replaced contract, so they are detached only when the pointer
        // really changes; setting the same table again keeps them.
        if (source_access().exchange(access) != access) detach_source_proxies();
        return int(asSUCCESS);
    });
}

} // extern "C"
