#!/bin/bash
# Makes the wine prefix that the Windows runs of the corpus share, once and
# before they start in parallel: wine processes that race to create it lose
# their output. wine_prefix.sh WORK_DIR
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
[ -n "$wine" ] || exit 0 # the Windows runs skip themselves
server=$(command -v wineserver || ls /usr/lib/wine/wineserver64 2>/dev/null)
export WINEPREFIX=$1/wineprefix WINEDEBUG=-all
mkdir -p "$1" && "$wine" wineboot -i > /dev/null 2>&1 && { [ -z "$server" ] || "$server" -w; }
