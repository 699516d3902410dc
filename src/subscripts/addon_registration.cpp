// Chooses the add-on set: the project's standard add-ons when they are part of
// the build, otherwise the engine package's string, array and helper add-ons.
#include "addon_registration.h"

#if defined(ZOQ_SUBSCRIPTS_ADDONS)
#include "addons.h"
#ifdef ZOQ_SUBSCRIPTS_ADDONS_CONFIG_WRITER
#include ZOQ_SUBSCRIPTS_ADDONS_CONFIG_WRITER
#endif
#elif defined(ZOQ_SUBSCRIPTS_STOCK_ADDONS)
#include <scriptarray/scriptarray.h>
#include <scripthelper/scripthelper.h>
#include <scriptstdstring/scriptstdstring.h>
#endif

namespace zoq_subscripts {

void register_addons(asIScriptEngine* engine) {
#if defined(ZOQ_SUBSCRIPTS_ADDONS)
    register_standard_addons(engine);
#elif defined(ZOQ_SUBSCRIPTS_STOCK_ADDONS)
    RegisterStdString(engine);
    RegisterScriptArray(engine, true);
    RegisterStdStringUtils(engine);
    RegisterExceptionRoutines(engine);
#endif
}

#if !defined(ZOQ_SUBSCRIPTS_ADDONS_CONFIG_WRITER)
int write_engine_configuration(asIScriptEngine* engine, std::ostream& stream) {
#if defined(ZOQ_SUBSCRIPTS_STOCK_ADDONS)
    return WriteConfigToStream(engine, stream);
#else
    return -1;
#endif
}
#endif

} // namespace zoq_subscripts
