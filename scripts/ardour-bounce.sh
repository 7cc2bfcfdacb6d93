#!/usr/bin/env bash
# Krakle in Ardour 7, headless (not part of CI): scripts/ardour-bounce.sh
# [--format lv2|vst3] bounces the LV2 (the default) or the VST3 plug-ins;
# tests/formats/ardour-bounce.sh says what it checks and the settings it
# takes (TRIES, START, FRAMES, BUILD, KEEP).
exec "$(dirname "$0")/../tests/formats/ardour-bounce.sh" "$@"
