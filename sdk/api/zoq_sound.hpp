// ZOQ SDK: Sound members that need SDK types, and the global sound functions.
#pragma once
