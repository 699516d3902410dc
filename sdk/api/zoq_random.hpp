// ZOQ SDK: Random generators.
#pragma once
