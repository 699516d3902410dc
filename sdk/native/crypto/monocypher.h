// ZOQ SDK: cryptography library header.
#pragma once
