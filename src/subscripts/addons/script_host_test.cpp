// Runs the add-on fixture scripts on an engine with every add-on and
// compares what they print with the expected text beside them.
#include "addons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void collect_message(const asSMessageInfo* message, void* messages) {
    static const char* kinds[] = {"error", "warning", "info"};
    *static_cast<std::string*>(messages) += std::string(message->section) + " (" + std::to_string(message->row) +
                                            "): " + kinds[message->type] + ": " + message->message + "\n";
}

// Builds the script into a module, runs main() and returns what it printed,
// followed by the compiler messages and an uncaught exception, if any.
std::string run_script(const std::string& name, const std::string& source) {
    asIScriptEngine* engine = asCreateScriptEngine();
    std::string messages;
    engine->SetMessageCallback(asFUNCTION(collect_message), &messages, asCALL_CDECL);
    zoq_subscripts::register_standard_addons(engine);
    asIScriptModule* module = engine->GetModule(name.c_str(), asGM_ALWAYS_CREATE);
    module->SetAccessMask(0xFFFFFFFF);
    module->AddScriptSection(name.c_str(), source.c_str(), source.size());
    testing::internal::CaptureStdout();
    std::string outcome;
    if (module->Build() >= 0) {
        asIScriptContext* context = engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("void main()"));
        if (context->Execute() == asEXECUTION_EXCEPTION)
            outcome = std::string("uncaught: ") + context->GetExceptionString() + "\n";
        context->Release();
    }
    std::cout.flush();
    std::string printed = testing::internal::GetCapturedStdout();
    engine->ShutDownAndRelease();
    return printed + messages + outcome;
}

class AddonScript : public testing::TestWithParam<std::string> {};

TEST_P(AddonScript, PrintsExpectedText) {
    std::filesystem::path fixtures = ZOQ_ADDON_FIXTURES;
    std::string name = GetParam();
    std::string actual = run_script(name, read_file(fixtures / (name + ".as")));
    // ZOQ_WRITE_EXPECTED=1 records the current output of a new fixture.
    if (std::getenv("ZOQ_WRITE_EXPECTED")) std::ofstream(fixtures / (name + ".expected"), std::ios::binary) << actual;
    EXPECT_EQ(actual, read_file(fixtures / (name + ".expected")));
}

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(ZOQ_ADDON_FIXTURES))
        if (entry.path().extension() == ".as") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AddonScript, testing::ValuesIn(fixture_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
