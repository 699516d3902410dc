#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_decryption_key_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void set_sound_default_decryption_key(const string&in key)", {}, property},
             });
}

void add_screen_reader_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"bool get_SCREEN_READER_AVAILABLE()", "zoq_screen_reader_load", property},
                 {"string screen_reader_detect()"},
                 {"bool screen_reader_has_speech()"},
                 {"bool screen_reader_has_braille()"},
                 {"bool screen_reader_is_speaking()"},
                 {"bool screen_reader_output(const string& in text, bool interrupt = true)", "zoq_screen_reader_speak"},
                 {"bool screen_reader_speak(const string& in text, bool interrupt = true)"},
                 {"bool screen_reader_braille(const string& in text)"},
                 {"bool screen_reader_silence()"},
             });
}

void add_sound_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"bool set_sound_global_hrtf(bool enabled)"},
                 {"bool get_sound_global_hrtf()", {}, property},
                 {"sound@ sound_play(const string& in path, const vector& in position = vector(FLOAT_MAX, FLOAT_MAX, "
                  "FLOAT_MAX), float volume = 0.0, float pan = 0.0, float pitch = 100.0, mixer@ mix = null, const "
                  "pack_interface@ pack_file = sound_default_pack, bool autoplay = true)",
                  "zoq_sound_play_full"},
             });
}

void add_sound_device_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"string[]@ get_sound_output_devices()", {}, property},
                 {"string[]@ get_sound_input_devices()", {}, property},
                 {"int get_sound_output_device()", {}, property},
                 {"void set_sound_output_device(int device)", {}, property},
                 {"pack_interface@ get_sound_default_pack()", {}, property},
                 {"void set_sound_default_pack(pack_interface@ storage)", {}, property},
                 {"audio_engine@ get_sound_default_engine()", {}, property},
                 {"void set_sound_default_engine(audio_engine@ engine)", {}, property},
                 {"mixer@ get_sound_default_mixer()", {}, property},
                 {"void set_sound_default_mixer(mixer@ mix)", {}, property},
                 {"audio_error_state get_SOUNDSYSTEM_LAST_ERROR()", "zoq_get_soundsystem_last_error", property},
                 {"string get_SOUNDSYSTEM_LAST_ERROR_TEXT()", "zoq_get_soundsystem_last_error_text", property},
                 {"void set_sound_default_3d_panner(int panner_id)"},
                 {"int get_sound_default_3d_panner()", {}, property},
                 {"void set_sound_default_3d_attenuator(int attenuator_id)"},
                 {"int get_sound_default_3d_attenuator()", {}, property},
                 {"void set_sound_3d_panner_enabled(int panner_id, bool enabled)"},
                 {"bool get_sound_3d_panner_enabled(int panner_id)"},
                 {"void set_sound_3d_attenuator_enabled(int attenuator_id, bool enabled)"},
                 {"bool get_sound_3d_attenuator_enabled(int attenuator_id)"},
                 {"bool sound_set_spatialization(int panner, int attenuator, bool disable_previous = false, bool "
                  "set_default = true)"},
             });
}

void add_listener_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"bool sound_set_listener_position(float x, float y, float z, uint listener_index = 0)",
                  "zoq_sound_set_listener_position_coords"},
                 {"bool sound_set_listener_position(const vector& in position, uint listener_index = 0)",
                  "zoq_sound_set_listener_position_vector"},
                 {"vector sound_get_listener_position(uint listener_index = 0)"},
                 {"float get_sound_master_volume()", {}, property},
                 {"void set_sound_master_volume(float volume)", {}, property},
             });
}

} // namespace ZOQ::Compiler::global_rows
