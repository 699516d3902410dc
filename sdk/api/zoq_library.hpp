// ZOQ SDK: Calls from scripts into native dynamic libraries.
#pragma once
