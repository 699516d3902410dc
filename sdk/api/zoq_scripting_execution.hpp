// ZOQ SDK: Plain C declarations shared with the script-module library: execution frames,
// stack positions, observers and the source-access contract.
#pragma once
