#!/usr/bin/env bash
# Publishing benchmark over a link with a round trip: loomz-ftp mirror
# against lftp "mirror -R --parallel=4", both to the same pyftpdlib server
# behind bench/delay_proxy.py (DELAY_MS each way, default 10: a 20 ms round
# trip). A 300-file site in 15 folders: first publish, then a re-publish
# after 2 files changed. Runs alternate between the tools; every copy is
# checked byte for byte.
#
# usage: bench/ftp_mirror_bench.sh [BUILD_DIR]   (default build/ftp-release, built here)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
repo=$PWD
build=${1:-build/ftp-release}
delay=${DELAY_MS:-10}

kl_bench_need lftp lftp > /dev/null
[ -x "$build/bin/loomz-ftp" ] || kl_bench_build "$build" loomz-ftp
loomz=$repo/$build/bin/loomz-ftp

work=$(mktemp -d /tmp/kl-ftp-mirror-bench-XXXXXX)
cleanup() {
  exec 3>&- 4>&- 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Preparing a 300-file site ..."
mkdir -p "$work/root" "$work/site"
for i in $(seq 0 299); do
  d="$work/site/section$((i % 15))"
  mkdir -p "$d"
  head -c $((1024 + (i * 397) % 40000)) /dev/urandom > "$d/page$i.html"
done

# Server and proxy tell their ports through fifos and live until we close their stdin.
mkfifo "$work/in" "$work/pin"
/usr/bin/python3 "$repo/testing/ftp_server.py" "$work/root" < "$work/in" > "$work/port" &
exec 3> "$work/in"
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
/usr/bin/python3 "$repo/bench/delay_proxy.py" "$port" "$delay" < "$work/pin" > "$work/pport" &
exec 4> "$work/pin"
for _ in $(seq 50); do [ -s "$work/pport" ] && break; sleep 0.1; done
pport=$(head -1 "$work/pport")

now() { date +%s.%N; }
run_loomz() { # $1 = remote folder
  "$loomz" --user user --password secret mirror "$work/site" "127.0.0.1:$pport" "$1" --parallel 4 2> "$work/loomz.log"
}
run_lftp() {
  lftp -u user,secret -p "$pport" -e "set net:max-retries 1; set ftp:sync-mode off; mirror -R --parallel=4 --no-perms $work/site $1; quit" 127.0.0.1 > /dev/null
}

declare -A secs
measure() { # $1 = tool, $2 = round
  local t0 t1
  t0=$(now)
  "run_$1" "/$1-site"
  t1=$(now)
  secs[$1-$2]=$(echo "$t1 - $t0" | bc -l)
  diff -r "$work/site" "$work/root/$1-site" > /dev/null || { echo "$1 $2: copy differs" >&2; exit 1; }
}

for tool in loomz lftp; do measure "$tool" first; done
sleep 1.1 # the changed files get a later time, whatever the clock's resolution
echo changed >> "$work/site/section3/page3.html"
echo changed >> "$work/site/section7/page7.html"
for tool in loomz lftp; do measure "$tool" again; done

printf '\n%-40s %12s %12s %8s\n' "300-file site, ${delay} ms each way" "loomz-ftp" "lftp" "ratio"
for round in first again; do
  label=$([ $round = first ] && echo "first publish" || echo "re-publish, 2 files changed")
  printf '%-40s %10.2f s %10.2f s %7.2fx\n' "$label" "${secs[loomz-$round]}" "${secs[lftp-$round]}" \
    "$(echo "${secs[lftp-$round]} / ${secs[loomz-$round]}" | bc -l)"
done
echo "(ratio: lftp's time over loomz-ftp's; above 1 means loomz-ftp is faster)"
tail -1 "$work/loomz.log"
