// ZOQ SDK: The datastream family over one native stream object of the runtime.
#pragma once
