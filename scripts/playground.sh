#!/usr/bin/env bash
# Builds the browser playground (the wasm preset's site) and serves it on
# http://127.0.0.1:PORT (8125, or the first argument; 0 for any free port)
# until stopped with Ctrl-C. Prints the URL to open. AudioWorklet needs a
# secure context: open it as http://127.0.0.1 or http://localhost, not as a
# file and not under another host name.
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8125}"
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target krakle_web_site >/dev/null
exec node formats/web/serve.mjs build/wasm/site "$port"
