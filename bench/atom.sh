#!/usr/bin/env bash
# Atom feed scaling of LoomzBuilder: projects whose "NEWS" collection holds
# N items (the generated project has 5 collections, so 5 N items in all),
# each shown in the feed with its text (about 2 KB of RTF). Reports the feed
# size, the build time without the program's pauses and peak RSS: the feed
# should grow linearly with N.
#
#   bench/atom.sh [N ...]                      default: 100 1000 10000
#   KL_BENCH_PLAIN=1 bench/atom.sh ...         plain-text items
#   KL_BENCH_BUILDER=/path/LoomzBuilder ...    time another build of the program
#
# Not run by ctest. Uses build/bench (Release) and a scratch folder under /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

kl_builder_bench_setup
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100 1000 10000)

printf "%-8s %-8s %-6s %8s %9s %12s %10s\n" news items text "wall s" "feed MB" "peak RSS MB" "feed/item KB"
for n in "${sizes[@]}"; do
  work=$(mktemp -d /tmp/kl-atom-XXXXXX)
  mkdir -p "$work/bin" "$work/db" "$work/www/Bench"
  "$build/bin/builder_gen" "$work/db/KestLoomz.gdb" $((n * 5)) $plain --news >/dev/null
  kl_builder_bench_run "$work" "$n news items" || { rm -rf "$work"; exit 1; }
  wall=$(kl_time_wall "$work/time.txt")
  rss=$(kl_time_rss "$work/time.txt")
  bytes=$(stat -c %s "$work/www/Bench/NEWS-atom.xml")
  feedMB=$(awk -v b="$bytes" 'BEGIN {printf "%.2f", b/1048576}')
  perItem=$(awk -v b="$bytes" -v n="$n" 'BEGIN {printf "%.1f", b/n/1024}')
  kind=rtf; [ -n "$plain" ] && kind=plain
  printf "%-8s %-8s %-6s %8s %9s %12s %10s\n" "$n" $((n * 5)) "$kind" "$wall" "$feedMB" "$rss" "$perItem"
  rm -rf "$work"
done
