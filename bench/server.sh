#!/usr/bin/env bash
# The shared database's figures on a private Firebird server (started and
# stopped by server_bench, as the tests do): a build of the N-item bench
# project from the server against the same build from the embedded file,
# and how long an editor's post waits while a build runs.
#
#   bench/server.sh [N] [RUNS]      default: 10000 items, best of 3 builds
#
# Not run by ctest. Needs root (the server runs as the firebird user) and
# firebird3.0-server (scripts/install-deps). Uses build/bench-server (Release).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps
items=${1:-10000}
runs=${2:-3}
build=build/bench-server
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target LoomzBuilder builder_gen server_bench -j2 >/dev/null

work=$(mktemp -d /tmp/kl-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/builder_gen" "$work/bench.gdb" "$items" >/dev/null
echo "LoomzBuilder, $items items (bench/builder_gen), Release build:"
"$build/bin/server_bench" "$(realpath "$build/bin/LoomzBuilder")" "$work/bench.gdb" "$runs"
