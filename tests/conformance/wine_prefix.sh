#!/bin/bash
# Makes the wine prefix that the Windows runs of the corpus share and starts its wine server with
# the session's services, once and before the runs start in parallel: wine processes that race
# to create the prefix, or to start a server and its services, lose their output. The server
# stays up through the test run (15 minutes past its last wine process at most); "stop" ends it.
#   wine_prefix.sh WORK_DIR [stop]
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
[ -n "$wine" ] || exit 0 # the Windows runs skip themselves
server=$(command -v wineserver || ls /usr/lib/wine/wineserver64 2>/dev/null)
export WINEPREFIX=$1/wineprefix WINEDEBUG=-all
if [ "${2:-}" = stop ]; then
    [ -z "$server" ] || [ ! -d "$WINEPREFIX" ] || "$server" -k > /dev/null 2>&1
    exit 0
fi
# A server of an earlier run keeps its own time to live: it is ended first.
[ -z "$server" ] || [ ! -d "$WINEPREFIX" ] || { "$server" -k > /dev/null 2>&1; "$server" -w; }
boot() { mkdir -p "$1" && "$wine" wineboot -i < /dev/null > /dev/null 2>&1; }
# Now and then a first boot fails at once (wine cannot load its own libraries): the prefix is
# then made again from nothing.
boot "$1" || { [ -z "$server" ] || "$server" -k > /dev/null 2>&1; rm -rf "$WINEPREFIX"; boot "$1"; } || exit 1
[ -n "$server" ] || exit 0
"$server" -w
# Detached from the test's output, so that the test ends while the server runs; the first
# program starts the session's services.
"$server" -p900 < /dev/null > /dev/null 2>&1 && "$wine" cmd.exe /c exit < /dev/null > /dev/null 2>&1
