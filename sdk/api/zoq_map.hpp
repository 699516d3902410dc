// ZOQ SDK: Coordinate maps.
#pragma once
