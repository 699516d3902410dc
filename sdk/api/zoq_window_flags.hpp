// ZOQ SDK: The window flag table.
#pragma once
