// ZOQ SDK: Script classes over the runtime's C interface.
#pragma once
