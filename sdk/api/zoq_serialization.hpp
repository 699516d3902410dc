// ZOQ SDK: Tagged dictionary serialisation of the script API.
#pragma once

#include <cstdint>
#include <string>
