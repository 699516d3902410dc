// zoq_scripting_measure_stack: the build tool's stack measurement on an
// engine of its own, sharing nothing with the library's process engine.
#include "measure/api_configuration.h"
#include "subscripts.h"

namespace {

// Holds the text behind the returned pointer, one per thread, so a result lasts until the same
// thread calls again or ends.
thread_local std::string measure_report;

} // namespace

extern "C" const char* zoq_scripting_measure_stack(const char* option_lines, const char* plugin_names,
                                                   const char* const* section_names, const char* const* section_texts,
                                                   int section_count) {
    using namespace zoq_subscripts::measure;
    try {
        std::vector<Section> sections;
        // A null name or text becomes an empty string, because std::string must not be built from
        // null; a count of zero leaves no sections.
        for (int n = 0; n < section_count; n++)
            sections.push_back({section_names[n] ? section_names[n] : "", section_texts[n] ? section_texts[n] : ""});
        std::string configuration =
            configuration_with_plugins(api_configuration().c_str(), plugin_configuration_sections(), plugin_names);
        measure_report = measure_stack_report(configuration, option_settings(option_lines), sections);
    } catch (...) {
        // Whichever step threw, the caller still gets a report, as no exception may cross the C
        // boundary.
        measure_report = "P\tCALL_POSITIONS\t1\nE\tthe measuring engine could not be created\n";
    }
    return measure_report.c_str();
}
