// ZOQ SDK: Window, dialog, input and graphics members that need SDK types.
#pragma once
