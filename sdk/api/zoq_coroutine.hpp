// ZOQ SDK: Co-routines and sleep.
#pragma once
