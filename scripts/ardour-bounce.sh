#!/usr/bin/env bash
# Krakle in Ardour 7, headless (not part of CI): tests/formats/ardour-bounce.sh
# says what it checks and the settings it takes (TRIES, START, FRAMES, BUILD, KEEP).
exec "$(dirname "$0")/../tests/formats/ardour-bounce.sh" "$@"
