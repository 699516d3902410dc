// ZOQ SDK: The key code table (key values are scancodes).
#pragma once
