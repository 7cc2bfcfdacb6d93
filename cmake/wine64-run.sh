#!/bin/sh
# Runs a 64-bit Windows program under wine64 in a 64-bit prefix of its own
# (KRAKLE_WINE64_PREFIX, by default ~/.wine-krakle-win64), made on first use
# under a lock, so that tests started in parallel share one finished prefix
# and never meet a 32-bit one. Quiet unless WINEDEBUG says otherwise.
set -e
WINEPREFIX="${KRAKLE_WINE64_PREFIX:-$HOME/.wine-krakle-win64}"
WINEARCH=win64
WINEDEBUG="${WINEDEBUG:--all}"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; }'
fi
exec "$wine64" "$@"
