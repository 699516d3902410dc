// Generated from the script API description; edit the description, not this file.

#include "registry/api_small_tables.h"

namespace ZOQ::Compiler {

void build_api_funcdef_table(std::vector<ApiFunction>& table)
{
    table = {
        {"thread_callback", "", "void", {{"dictionary@", "args", false, "", 0}}, 0, 0, false},
        {"coroutine", "", "void", {{"dictionary@", "args", false, "", 0}}, 0, 0, false},
        {"coordinate_map_filter_callback", "", "bool", {{"coordinate_map_area@", "area", false, "", 0}}, 0, 0, false},
        {"physics_raycast_callback", "", "float", {{"const raycast_info&in", "info", false, "", 0}}, 0, 0, false},
        {"physics_collision_callback", "", "void", {{"const physics_collision_callback_data&", "data", false, "", 0}}, 0, 0, false},
        {"physics_overlap_callback", "", "void", {{"const physics_overlap_callback_data&", "data", false, "", 0}}, 0, 0, false},
        {"timer_callback", "", "uint", {{"string", "timer_id", false, "", 0}, {"string", "user_data", false, "", 0}}, 0, 0, false},
        {"audio_engine_processing_callback", "", "void", {{"audio_engine@", "engine", false, "", 0}, {"memory_buffer<float>&", "data", false, "", 0}, {"uint64", "frames", false, "", 0}}, 0, 0, false},
        {"system_tray_callback", "", "void", {{"system_tray_menu_item@", "item", false, "", 0}}, 0, 0, false},
        {"android_permission_request_callback", "", "void", {{"string", "permission", false, "", 0}, {"bool", "granted", false, "", 0}, {"string", "user_data", false, "", 0}}, 0, 0, false},
        {"java_proxy_callback", "", "java_object@", {{"string", "method", false, "", 0}, {"java_object@", "arguments", false, "", 0}}, 0, 0, false},
        {"java_ui_callback", "", "void", {}, 0, 0, false},
        {"java_subclass_callback", "", "java_object@", {{"java_object@", "self", false, "", 0}, {"string", "method", false, "", 0}, {"java_object@", "arguments", false, "", 0}}, 0, 0, false},
        {"pathfinder_callback", "", "int", {{"int", "x", false, "", 0}, {"int", "y", false, "", 0}, {"int", "z", false, "", 0}, {"any@", "data", true, "null", 0}}, 0, 0, false},
        {"pathfinder_callback_ex", "", "int", {{"int", "x", false, "", 0}, {"int", "y", false, "", 0}, {"int", "z", false, "", 0}, {"int", "parent_x", false, "", 0}, {"int", "parent_y", false, "", 0}, {"int", "parent_z", false, "", 0}, {"any@", "data", true, "null", 0}}, 0, 0, false},
        {"pathfinder_callback_legacy", "", "int", {{"int", "x", false, "", 0}, {"int", "y", false, "", 0}, {"int", "parent_x", false, "", 0}, {"int", "parent_y", false, "", 0}, {"string", "user_data", false, "", 0}}, 0, 0, false},
        {"engine_key_event_callback", "", "bool", {{"int", "key", false, "", 0}}, 0, 0, false},
        {"engine_key_event_passthrough_callback", "", "void", {{"int", "key", false, "", 0}}, 0, 0, false},
        {"engine_character_event_callback", "", "bool", {{"string", "character", false, "", 0}}, 0, 0, false},
        {"engine_character_event_passthrough_callback", "", "void", {{"string", "character", false, "", 0}}, 0, 0, false},
        {"engine_touch_event_callback", "", "bool", {{"uint64", "device", false, "", 0}, {"const touch_finger& in", "finger", false, "", 0}}, 0, 0, false},
        {"engine_touch_event_passthrough_callback", "", "void", {{"uint64", "device", false, "", 0}, {"const touch_finger& in", "finger", false, "", 0}}, 0, 0, false},
        {"engine_touch_motion_event_callback", "", "bool", {{"uint64", "device", false, "", 0}, {"const touch_finger& in", "finger", false, "", 0}, {"float", "relative_x", false, "", 0}, {"float", "relative_y", false, "", 0}}, 0, 0, false},
        {"engine_touch_motion_event_passthrough_callback", "", "void", {{"uint64", "device", false, "", 0}, {"const touch_finger& in", "finger", false, "", 0}, {"float", "relative_x", false, "", 0}, {"float", "relative_y", false, "", 0}}, 0, 0, false},
    };
}

} // namespace ZOQ::Compiler
