#!/usr/bin/env bash
# scripts/new-module.sh NAME [FOLDER]: a new module project, a copy of
# examples/template with Smooth renamed to NAME everywhere (files, class,
# texts, targets), in FOLDER (default ./NAME). NAME is a C++ identifier that
# starts with a capital letter. FOLDER must not exist yet: nothing already
# there is touched. Build it as examples/template/CMakeLists.txt says.
# Installed with the kit as zt-new-module, beside share/ztmodule/template.
set -euo pipefail

usage() {
    echo "usage: $0 NAME [FOLDER]   (NAME: a letter A-Z, then letters and digits)" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
name=$1
folder=${2:-./$name}
[[ $name =~ ^[A-Z][A-Za-z0-9]*$ ]] || usage
if [ -e "$folder" ]; then
    echo "$0: $folder already exists; choose a new folder" >&2
    exit 1
fi

# The installed template (bin/../share/ztmodule), or the checkout's.
here=$(dirname "$0")
if [ -d "$here/../share/ztmodule/template" ]; then
    template="$(cd "$here/../share/ztmodule/template" && pwd)"
else
    template="$(cd "$here/../examples/template" && pwd)"
fi
lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')

# Made beside the folder and moved into place whole, so a failure leaves
# nothing behind.
parent=$(dirname "$folder")
mkdir -p "$parent"
work=$(mktemp -d "$parent/.new-module.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$template" && find . -type f ! -path './build*' -print) | while read -r file; do
    target="$work/$(printf '%s' "$file" | sed -e "s/Smooth/$name/g" -e "s/smooth/$lower/g")"
    mkdir -p "$(dirname "$target")"
    sed -e "s/Smooth/$name/g" -e "s/smooth/$lower/g" -e "s/SMOOTH/$upper/g" "$template/$file" > "$target"
done
mv "$work" "$folder"
trap - EXIT
echo "$folder: the module $name (from examples/template); build it as its CMakeLists.txt says"
