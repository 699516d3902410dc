// ZOQ SDK: The keyboard input state machine.
#pragma once
