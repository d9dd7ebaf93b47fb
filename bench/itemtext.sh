#!/usr/bin/env bash
# Item switch and save figures of the item text editor in the main window on
# a real database (Release build): generated texts of 2 KB to 1 MB and the
# shared RTF corpus. Usage: bench/itemtext.sh [build-dir]
# (Its own configure: the editor part must be on, which kl_bench_build turns off.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" --target item_text_bench -j2 > /dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/item_text_bench" ../shared/rtf-corpus
