#!/usr/bin/env bash
# Scaling benchmark of LoomzBuilder: generates projects of N items (about
# 2 KB of RTF each; 20 pages, 5 collections with 3 templates each, link
# templates and references), builds each one and reports wall time without
# the program's fixed pauses, items per second and peak RSS (GNU time -v).
#
#   bench/builder.sh [N ...]        default: 1000 10000 100000
#   KL_BENCH_PLAIN=1 bench/builder.sh ...   plain-text items (no RTF conversion)
#   KL_BENCH_REBUILD=1 bench/builder.sh ... also time an unchanged rebuild right
#                                           after and count the files it wrote
#   KL_BENCH_BUILDER=/path/LoomzBuilder ... time another build of the program
#
# Not run by ctest. Uses build/bench (Release) and a scratch folder under /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

kl_builder_bench_setup
pauses=0
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 100000)

# net s = wall time minus the pauses; cpu s = user + system time (the
# machine may be shared, so both are shown); items/s from net s.
printf "%-8s %-6s %8s %8s %8s %9s %12s %9s %9s\n" items text "wall s" "net s" "cpu s" "items/s" "peak RSS MB" "text MB" "site MB"
for n in "${sizes[@]}"; do
  work=$(mktemp -d /tmp/kl-bench-XXXXXX)
  mkdir -p "$work/bin" "$work/db" "$work/www/Bench"
  textBytes=$("$build/bin/builder_gen" "$work/db/KestLoomz.gdb" "$n" $plain)
  kl_builder_bench_run "$work" "$n items" || exit 1
  wall=$(kl_time_wall "$work/time.txt")
  cpu=$(awk -F': ' '/User time|System time/ {s+=$2} END {printf "%.2f", s}' "$work/time.txt")
  rss=$(kl_time_rss "$work/time.txt")
  textMB=$(awk -v b="$textBytes" 'BEGIN {printf "%.1f", b/1048576}')
  siteMB=$(du -sb "$work/www/Bench" | awk '{printf "%.1f", $1/1048576}')
  net=$(awk -v w="$wall" -v p="$pauses" 'BEGIN {printf "%.2f", w-p}')
  rate=$(awk -v n="$n" -v t="$net" 'BEGIN {printf "%.0f", (t > 0 ? n/t : 0)}')
  kind=rtf; [ -n "$plain" ] && kind=plain
  printf "%-8s %-6s %8s %8s %8s %9s %12s %9s %9s\n" "$n" "$kind" "$wall" "$net" "$cpu" "$rate" "$rss" "$textMB" "$siteMB"
  if [ "${KL_BENCH_REBUILD:-0}" = 1 ]; then
    # The bench pages show the build time in minutes: a rebuild in another
    # minute rewrites those, so the count of written files says which it was.
    touch "$work/mark"; sleep 1
    start=$(date +%s.%N)
    (cd "$work/bin" && "$builder" 1 "$work/www/Bench/" >"$work/out.txt" 2>"$work/err.txt")
    again=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.2f", e-s}')
    written=$(find "$work/www/Bench" -maxdepth 1 -type f -newer "$work/mark" | wc -l)
    printf "%-8s %-6s %8s   unchanged rebuild, files written: %s\n" "$n" "$kind" "$again" "$written"
  fi
  rm -rf "$work"
done
