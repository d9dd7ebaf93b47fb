#!/usr/bin/env bash
# Converter figures of one or more builds side by side, with unrtf (when
# installed) as the yardstick, in one run on the same inputs:
#   - one process per file over the shared corpus files of 100 kB or more
#     (start-up counts), each file's best of five runs, MB/s of input, the
#     processor time, and how many times unrtf's speed that is;
#   - in-process MB/s over the same files (converter_bench, one converter),
#     plain and with tables, lists, headings and notes on as rtf2xhtml has them
#     (the wall clock, and the processor time, which the machine's other
#     users do not inflate);
#   - peak memory (maximum resident set) on a generated 20 MB document and on
#     1 MB of tabs.
# Each BUILD_DIR needs bin/rtf2xhtml and bin/converter_bench (Release), the
# first one bin/process_time too. Extra
# rtf2xhtml options (e.g. --set ConvertTables=false) go in KL_BENCH_SET.
#   bench/converter-compare.sh build/bench [build/other ...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR..." >&2; exit 2; }
corpus=$(realpath ../shared/rtf-corpus)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(find "$corpus" -name '*.rtf' -size +100k | sort)
[ ${#files[@]} -gt 0 ] || { echo "no corpus files of 100 kB or more in $corpus" >&2; exit 1; }
bytes=$(cat "${files[@]}" | wc -c)
python3 - "$work" <<'PY'
import sys, random
work = sys.argv[1]
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "caf\\'e9", "\\u8364?", "na\\'efve", "x"]
parts = ["{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
         "{\\colortbl;\\red0\\green0\\blue255;}\n"]
size = len(parts[0])
while size < 20_000_000:
    p = "\\pard " + " ".join(random.choice(words) for _ in range(12)) + " {\\b bold} {\\i\\f1 it} \\cf1\\ul link\\ulnone\\cf0 \\par\n"
    parts.append(p)
    size += len(p)
parts.append("}")
open(f"{work}/doc20mb.rtf", "w").write("".join(parts))
open(f"{work}/tabs1mb.rtf", "w").write("{\\rtf1 " + "\\tab" * (1_000_000 // 4) + "}")
PY
timer=$(realpath "$1")/bin/process_time
[ -x "$timer" ] || { echo "$timer is missing: cmake --build $1 --target process_time" >&2; exit 1; }
mbs() { python3 -c "print(f'{$1/1e6/$2:.1f}')"; }
# Seconds of "$@ FILE > /dev/null" summed over the files, each file's best of
# five runs: the wall clock and the processor time (user + system) of the
# process itself, started as a build tool starts it (process_time).
per_process() {
  local f
  # In the scratch folder: unrtf writes the pictures it meets beside it.
  for f in "${files[@]}"; do (cd "$work" && "$timer" 5 "$@" "$f"); done |
    awk '{ wall += $1; cpu += $2 } END { print wall, cpu }'
}
ms() { python3 -c "print(f'{$1 * 1000:.0f}')"; }
ratio() { python3 -c "print(f'{$1 / $2:.1f}')"; }
# NAME WALL CPU [UNRTF_WALL UNRTF_CPU]: MB/s, the times, and against unrtf.
report() {
  local line
  line="$1: one process per file $(mbs "$bytes" "$2") MB/s ($(ms "$2") ms, processor time $(ms "$3") ms)"
  [ $# -ge 5 ] && line+=", $(ratio "$4" "$2") times unrtf's speed ($(ratio "$5" "$3") by processor time)"
  echo "$line"
}
echo "corpus: ${#files[@]} files of 100 kB or more, $((bytes / 1000)) kB"
unrtf=()
if command -v unrtf > /dev/null; then
  read -r unrtf_wall unrtf_cpu < <(per_process unrtf --html)
  report "unrtf --html" "$unrtf_wall" "$unrtf_cpu"
  unrtf=("$unrtf_wall" "$unrtf_cpu")
fi
for build in "$@"; do
  echo "== $build"
  build=$(realpath "$build")
  # shellcheck disable=SC2086
  read -r s c < <(per_process "$build/bin/rtf2xhtml" ${KL_BENCH_SET:-})
  report rtf2xhtml "$s" "$c" "${unrtf[@]}"
  echo "in-process: $("$build/bin/converter_bench" --min-seconds 3 "${files[@]}")"
  if "$build/bin/converter_bench" --structure --min-seconds 0 "${files[0]}" > /dev/null 2>&1; then
    echo "in-process, structure on: $("$build/bin/converter_bench" --structure --min-seconds 3 "${files[@]}")"
  fi
  echo "in-process, 20 MB document: $("$build/bin/converter_bench" --min-seconds 3 "$work/doc20mb.rtf")"
  for doc in doc20mb tabs1mb; do
    # shellcheck disable=SC2086
    kb=$(/usr/bin/time -f %M "$build/bin/rtf2xhtml" ${KL_BENCH_SET:-} "$work/$doc.rtf" 2>&1 > /dev/null | tail -1)
    echo "peak memory, $doc: $((kb / 1024)) MB (input $(( $(wc -c < "$work/$doc.rtf") / 1000000 )) MB)"
  done
done
