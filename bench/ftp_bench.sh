#!/usr/bin/env bash
# Upload benchmark: loomz-ftp against lftp ("mirror -R"), both to the same
# pyftpdlib server on 127.0.0.1. Two loads: 1,000 files of 4 KB, and one
# 200 MB file. Prints files/s and MB/s side by side.
#
# usage: bench/ftp_bench.sh [BUILD_DIR]   (default build/ftp-release, built here)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-build/ftp-release}

if ! command -v lftp > /dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends lftp > /dev/null
fi
if [ ! -x "$build/bin/loomz-ftp" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKL_BUILD_EDITOR=OFF > /dev/null
  cmake --build "$build" --target loomz-ftp -j2 > /dev/null
fi
loomz=$repo/$build/bin/loomz-ftp

work=$(mktemp -d /tmp/kl-ftp-bench-XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root" "$work/src/small" "$work/src/big"
echo "Preparing 1000 x 4 KB and 1 x 200 MB ..."
head -c $((1000 * 4096)) /dev/urandom > "$work/blob"
split -b 4096 -a 4 -d "$work/blob" "$work/src/small/f"
rm "$work/blob"
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/src/big/big.bin"

# The server reads its port to us through a fifo and lives until we close its stdin.
mkfifo "$work/in"
/usr/bin/python3 "$repo/testing/ftp_server.py" "$work/root" < "$work/in" > "$work/port" &
server_pid=$!
exec 3> "$work/in"
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")

now() { date +%s.%N; }
run_loomz() { # $1 = local folder, $2 = remote folder
  "$loomz" --user user --password secret put "127.0.0.1:$port" "$2" "$1" 2> "$work/loomz.log"
}
run_lftp() {
  lftp -u user,secret -p "$port" -e "set ftp:passive-mode on; set net:max-retries 1; set ftp:sync-mode off; mirror -R --no-perms $1 $2/$(basename "$1"); quit" 127.0.0.1 > /dev/null
}

declare -A secs
measure() { # $1 = tool, $2 = load
  mkdir -p "$work/root/$1-$2"
  local t0 t1
  t0=$(now)
  "run_$1" "$work/src/$2" "/$1-$2"
  t1=$(now)
  secs[$1-$2]=$(echo "$t1 - $t0" | bc -l)
  # every byte arrived
  diff -r "$work/src/$2" "$work/root/$1-$2/$2" > /dev/null || { echo "$1 $2: copy differs" >&2; exit 1; }
}

for tool in loomz lftp; do
  for load in small big; do
    measure "$tool" "$load"
    rm -rf "${work:?}/root/$tool-$load"
  done
done

printf '\n%-28s %14s %14s %8s\n' "load" "loomz-ftp" "lftp mirror -R" "ratio"
fs_l=$(echo "1000 / ${secs[loomz-small]}" | bc -l)
fs_f=$(echo "1000 / ${secs[lftp-small]}" | bc -l)
mb_l=$(echo "200 / ${secs[loomz-big]}" | bc -l)
mb_f=$(echo "200 / ${secs[lftp-big]}" | bc -l)
printf '%-28s %10.1f f/s %10.1f f/s %7.2fx\n' "1,000 files x 4 KB" "$fs_l" "$fs_f" "$(echo "$fs_l / $fs_f" | bc -l)"
printf '%-28s %9.1f MB/s %9.1f MB/s %7.2fx\n' "1 file x 200 MB" "$mb_l" "$mb_f" "$(echo "$mb_l / $mb_f" | bc -l)"
exec 3>&-
