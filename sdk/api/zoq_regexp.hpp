// ZOQ SDK: Regular-expression functions.
#pragma once
