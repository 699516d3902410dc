// Hook records of subscripts that the changed engine routines consult. The
// engine caches the records it holds as user data under their tags; without a
// record (or with a null member) every hook point behaves as the stock engine.
#ifndef AS_ZOQ_HOOKS_H
#define AS_ZOQ_HOOKS_H

#include "zoq_scripting_execution.hpp"

#define TXT_ZOQ_ADMISSION_FAILED "native execution admission failed"
#define TXT_ZOQ_FIELD_ACCESS_UNAVAILABLE "native source-object field access is unavailable"
#define TXT_ZOQ_HANDLE_STORE_FAILED "native source-object handle field assignment failed"

#endif
