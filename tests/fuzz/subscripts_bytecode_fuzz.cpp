// Loads the input as saved module bytecode into an engine with the standard
// add-ons through the memory stream of the script-module library's C
// interface, as a program does with a file a player may have changed. A load
// either succeeds or gives a negative code; the loaded code is never run.
// Seeds are saved modules of scripts (see CMakeLists.txt):
//   ./build-fuzz/tests/fuzz/zoq_subscripts_bytecode_fuzz -save_seeds=seeds tests/subscripts/addons/*.as
//   ./build-fuzz/tests/fuzz/zoq_subscripts_bytecode_fuzz -max_total_time=600 corpus seeds

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../../src/subscripts/bytecode_stream.h"
#include "addons.h"

namespace {

void print_message(const asSMessageInfo* message, void* shown) {
    if (*static_cast<bool*>(shown))
        std::fprintf(stderr, "%s (%d): %s\n", message->section, message->row, message->message);
}

bool show_messages = false;

asIScriptEngine* engine() {
    static asIScriptEngine* engine = [] {
        asIScriptEngine* made = asCreateScriptEngine();
        made->SetMessageCallback(asFUNCTION(print_message), &show_messages, asCALL_CDECL);
        // As in the library: a load does not run the global variables' initialisers
        made->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
        zoq_subscripts::register_standard_addons(made);
        return made;
    }();
    return engine;
}

asIScriptModule* fresh_module(const char* name) {
    asIScriptModule* module = engine()->GetModule(name, asGM_ALWAYS_CREATE);
    module->SetAccessMask(0xFFFFFFFF);
    return module;
}

// Writes each script's saved module, with and without debug information, as
// DIRECTORY/NAME.bytecode and DIRECTORY/NAME.stripped; a script that does not
// build is reported and left out.
int save_seeds(const std::string& directory, int count, char** scripts) {
    show_messages = true;
    for (int i = 0; i < count; i++) {
        std::ifstream in(scripts[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        asIScriptModule* module = fresh_module("seed");
        if (module->AddScriptSection(scripts[i], text.str().c_str(), text.str().size()) < 0 || module->Build() < 0)
            continue;
        std::string stem = scripts[i];
        stem = stem.substr(stem.find_last_of('/') + 1);
        for (bool strip : {false, true}) {
            zoq_subscripts::BytecodeStream stream;
            if (module->SaveByteCode(&stream, strip) < 0) continue;
            std::ofstream(directory + "/" + stem + (strip ? ".stripped" : ".bytecode"), std::ios::binary)
                << stream.buffer();
        }
        module->Discard();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* flag = "-save_seeds=";
    if (*argc >= 2 && std::strncmp((*argv)[1], flag, std::strlen(flag)) == 0)
        std::exit(save_seeds((*argv)[1] + std::strlen(flag), *argc - 2, *argv + 2));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    asIScriptModule* module = fresh_module("fuzz");
    zoq_subscripts::BytecodeStream stream(std::string(reinterpret_cast<const char*>(data), size));
    bool stripped = false;
    module->LoadByteCode(&stream, &stripped);
    module->Discard();
    engine()->GarbageCollect(asGC_FULL_CYCLE);
    return 0;
}
