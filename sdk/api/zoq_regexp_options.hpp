// ZOQ SDK: The regular-expression option table.
#pragma once
