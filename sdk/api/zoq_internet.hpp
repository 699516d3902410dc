// ZOQ SDK: HTTP, FTP and socket members, HTTP constants.
#pragma once
