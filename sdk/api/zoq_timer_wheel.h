// ZOQ SDK: A hierarchical timer wheel.
#pragma once
