// The generated engine API: enums, object classes whose members reach the runtime's entry
// points, and the "not available" exception of the services this runtime lacks.
#include "sdk_test_checks.h"

int main() {
    check(raised([] { tone_synth t; }) == "tone_synth::tone_synth is not available in this runtime",
          "a constructor of a missing service");
    check(raised([] { zoq_make_handle<tone_synth>(); }) == "tone_synth::tone_synth is not available in this runtime",
          "a handle construction of a missing service");
    check(raised([] {
              tone_synth t(zoq_engine_tag{});
              t.reset();
          }) == "tone_synth::reset is not available in this runtime",
          "a method of a missing service");
    check(raised([] {
              sound s(zoq_engine_tag{});
              s.close();
          }) == "sound::close is not available in this runtime",
          "a method inherited through the generated bases");
    zoq_handle<spec::uri> none;
    check(raised([&] { none->get_host(); }) == "Null pointer access", "a null engine handle");
    const regexp_options options = RE_UTF8;
    check(options == RE_UTF8 && static_cast<int>(spec::PATH_STYLE_WINDOWS) == 1, "engine enum members");
    std::printf(failures ? "%d failures\n" : "engine api checks passed\n", failures);
    return failures ? 1 : 0;
}
