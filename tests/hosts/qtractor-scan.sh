#!/usr/bin/env bash
# Qtractor's plug-in scanner on our VST3 or CLAP: qtractor-scan.sh FORMAT MONO STEREO.
# qtractor_plugin_scan (SCANNER) reads "TYPE:FILE" lines and answers one
# line per plug-in: "TYPE|name|audio ins:outs|MIDI ins:outs|parameters in:out|flags|file|index|id".
# Each file must give one plug-in with its name, no audio input, its
# outputs (1 and 2), no MIDI, and its automatable parameters. Exit 77 (a
# skip) when this build of the scanner has no support for the format: it
# then answers nothing at all, not even its "plugin file error".
set -euo pipefail
format="$1" mono="$2" stereo="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
type=$(tr '[:lower:]' '[:upper:]' <<<"$format")
# The VST3 scanner opens the bundle's binary.
file_of() {
    if [ "$format" = vst3 ]; then echo "$1/Contents/x86_64-linux/$(basename "$1" .vst3).so"; else echo "$1"; fi
}
answer=$(printf '%s:%s\n%s:%s\n' "$type" "$(file_of "$mono")" "$type" "$(file_of "$stereo")" |
         timeout 60 "$SCANNER" 2>scan.err) || fail "the scanner failed: $(cat scan.err)"
if [ -z "$answer" ]; then
    echo "SKIP: this qtractor_plugin_scan answers nothing for $type (built without $type support)"
    exit 77
fi
echo "$answer"
check() {
    local line name="$2" outs="$3"
    line=$(grep "^$type|$name|" <<<"$answer") || fail "no $type plug-in named $name in: $answer"
    IFS='|' read -r _ _ audio midi params _ <<<"$line"
    [ "$audio" = "0:$outs" ] || fail "$name: audio ports $audio, not 0:$outs"
    [ "$midi" = "0:0" ] || fail "$name: MIDI ports $midi, not 0:0"
    [ "${params%%:*}" -ge "$4" ] || fail "$name: $params parameters, fewer than $4 inputs"
}
check "$mono" "Krakle" 1 6
check "$stereo" "Krakle Stereo" 2 6
echo "PASS qtractor scans the $type"
