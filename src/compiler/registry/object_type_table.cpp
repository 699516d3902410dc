#include "registry/api_rows.h"
#include "registry/qualified_table.h"

namespace ZOQ::Compiler {

namespace {

// A few rows of the engine's object types.
void build_object_type_table(std::vector<ApiObjectType>& table)
{
    table = {
        {"vector", {}, {{"x", "float"}, {"y", "float"}, {"z", "float"}},
         {{"vector", "zoq_vector_construct", "void", {{"float", "x", true, "0.0f", 0}, {"float", "y", true, "0.0f", 0}, {"float", "z", true, "0.0f", 0}}, 0, 0, false},
          {"length", "zoq_vector_length", "float", {}, 0, 0, false}},
         false, false, true, false},
        {"sound", {}, {},
         {{"sound", "zoq_sound_construct", "void", {}, 0, 0, false},
          {"load", "zoq_sound_load", "bool", {{"const string&in", "filename", false, "", 0}, {"audio_engine@", "engine", true, "sound_default_engine", 0}}, 0, 0, false},
          {"get_playing", "zoq_sound_playing", "bool", {}, 1, 0, false}},
         true, false, false, true},
        {"game_window", {}, {},
         {{"game_window", "zoq_bind_2023", "void", {{"const string&in", "title", false, "", 0}, {"uint", "w", false, "", 0}, {"uint", "h", false, "", 0}, {"uint", "flags", true, "0", 0}}, 0, 0, false},
          {"show", "zoq_bind_2024", "bool", {}, 0, 0, false},
          {"set_title", "zoq_bind_2032", "bool", {{"const string&in", "title", false, "", 0}}, 0, 0, false},
          {"get_title", "zoq_bind_2033", "string", {}, 1, 0, false}},
         true, false, false, true},
    };
}

} // namespace

TableView<ApiObjectType> object_type_table()
{
    thread_local QualifiedTableCache<ApiObjectType> cache;
    return thread_view(process_table<ApiObjectType, build_object_type_table>(), cache, qualify_object_type_row);
}

} // namespace ZOQ::Compiler
