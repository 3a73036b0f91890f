#!/usr/bin/env bash
# scripts/test-env leaves the caller's home as it was: everything it starts (display, sound server, the
# sound client that waits for the server) and the command it runs write below its own private home.
set -euo pipefail
skript=$1
domov=$(mktemp -d "${TMPDIR:-/tmp}/tyrka-domov-volajiciho.XXXXXX")
trap 'rm -rf "$domov"' EXIT
# The command itself sees another home and still reaches the sound server.
HOME="$domov" TYRKA_TEST_MIST=1 "$skript" sh -c '[ "$HOME" != "$1" ] && pactl info >/dev/null' _ "$domov"
zbylo=$(find "$domov" -mindepth 1)
if [ -n "$zbylo" ]; then
  echo "test-env wrote into the caller's home:" >&2
  echo "$zbylo" >&2
  exit 1
fi
echo "the caller's home stayed empty"
