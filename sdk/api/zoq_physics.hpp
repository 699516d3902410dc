// ZOQ SDK: Physics members that take script arrays.
#pragma once
