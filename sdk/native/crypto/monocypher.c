// ZOQ SDK: cryptography library, compiled into every program.
#include "monocypher.h"
