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

scripts/install-deps
kl_bench_need /usr/bin/time time

build=build/bench
kl_bench_build "$build" LoomzBuilder builder_gen
builder=$(realpath "${KL_BENCH_BUILDER:-$build/bin/LoomzBuilder}")

export LOOMZBUILDER_PAUSES=0,0
plain=""
[ "${KL_BENCH_PLAIN:-0}" = 1 ] && plain="--plain"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100 1000 10000)

printf "%-8s %-8s %-6s %8s %9s %12s %10s\n" news items text "wall s" "feed MB" "peak RSS MB" "feed/item KB"
for n in "${sizes[@]}"; do
  work=$(mktemp -d /tmp/kl-atom-XXXXXX)
  mkdir -p "$work/bin" "$work/db" "$work/www/Bench"
  "$build/bin/builder_gen" "$work/db/KestLoomz.gdb" $((n * 5)) $plain --news >/dev/null
  (cd "$work/bin" && /usr/bin/time -v -o "$work/time.txt" \
      "$builder" 1 "$work/www/Bench/" >"$work/out.txt" 2>"$work/err.txt") || {
    echo "build of $n news items failed:"; tail -5 "$work/out.txt" "$work/err.txt"; rm -rf "$work"; exit 1; }
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")
  bytes=$(stat -c %s "$work/www/Bench/NEWS-atom.xml")
  feedMB=$(awk -v b="$bytes" 'BEGIN {printf "%.2f", b/1048576}')
  perItem=$(awk -v b="$bytes" -v n="$n" 'BEGIN {printf "%.1f", b/n/1024}')
  kind=rtf; [ -n "$plain" ] && kind=plain
  printf "%-8s %-8s %-6s %8s %9s %12s %10s\n" "$n" $((n * 5)) "$kind" "$wall" "$feedMB" "$rss" "$perItem"
  rm -rf "$work"
done
