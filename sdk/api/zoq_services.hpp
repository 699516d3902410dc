// ZOQ SDK: Interface to the runtime services library.
#pragma once
