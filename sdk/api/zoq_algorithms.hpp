// ZOQ SDK: Combination generators and the SDK side of the pathfinder.
#pragma once
