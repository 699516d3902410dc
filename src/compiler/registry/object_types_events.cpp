#include "registry/object_type_families.h"
#include "registry/object_type_text.h"

namespace ZOQ::Compiler {
namespace {

// Input kinds: the kind word and the parameters of the event's opCall.
struct EventKind {
    const char* word;
    const char* call_parameters;
};

constexpr EventKind event_kinds[] = {
    {"key", "int key"},
    {"character", "string character"},
    {"touch", "uint64 device, const touch_finger& in finger"},
    {"touch_motion", "uint64 device, const touch_finger& in finger, float relative_x, float relative_y"},
};

ApiObjectType event_type(const std::string& name, const EventKind& kind) {
    ApiObjectType type;
    type.name = name;
    type.no_value_assign = true;
    for (const char* handler : {"_listener", "_callback", "_passthrough_callback"}) {
        const std::string listener = name + handler + "@ listener";
        type.methods.push_back(make_method("int find(" + listener + ")", "zoq_engine_event_find"));
        type.methods.push_back(make_method("bool insert(" + listener + ", int index = -1)", "zoq_engine_event_insert"));
        type.methods.push_back(make_method("bool opAddAssign(" + listener + ")", "zoq_engine_event_insert"));
        type.methods.push_back(make_method("bool remove(" + listener + ")", "zoq_engine_event_remove"));
        type.methods.push_back(make_method("bool opSubAssign(" + listener + ")", "zoq_engine_event_remove"));
    }
    type.methods.push_back(make_method("bool remove(uint index)", "zoq_engine_event_remove_index"));
    type.methods.push_back(
        make_method(std::string("void opCall(") + kind.call_parameters + ")", "zoq_engine_event_fire"));
    type.methods.push_back(make_method("void clear()", "zoq_engine_event_clear"));
    type.methods.push_back(make_method("uint get_count()", "zoq_engine_event_count", method_accessor));
    return type;
}

} // namespace

void append_event_types(std::vector<ApiObjectType>& table) {
    for (const EventKind& kind : event_kinds) {
        const std::string name = std::string("engine_") + kind.word + "_event";
        ApiObjectType listener;
        listener.name = name + "_listener";
        listener.reference_type = true;
        listener.is_interface = true;
        table.push_back(std::move(listener));
        table.push_back(event_type(name, kind));
    }
}

} // namespace ZOQ::Compiler
