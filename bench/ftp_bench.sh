#!/usr/bin/env bash
# Upload benchmark: loomz-ftp "put" against lftp "mirror -R", side by side
# on two servers on 127.0.0.1 (pyftpdlib and vsftpd), in plain FTP and in
# FTPS (explicit TLS, data connections protected; vsftpd with
# require_ssl_reuse). Two loads: 1,000 files of 4 KB, and one big file
# (BIG_MB, default 200). The tools alternate, ROUNDS times each (default 3);
# the median run counts. Every copy is checked byte for byte. Prints files/s
# and MB/s and the ratio loomz-ftp / lftp (above 1: loomz-ftp is faster).
#
# lftp checks the server's certificate against the test CA file; loomz-ftp
# pins its fingerprint. Both send one file at a time on one connection.
#
# usage: bench/ftp_bench.sh [BUILD_DIR]   (default build/ftp-release, built here)
#        BIG_MB=100 ROUNDS=5 SERVERS="vsftpd" MODES="tls" bench/ftp_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
repo=$PWD
build=${1:-build/ftp-release}
big_mb=${BIG_MB:-200}
rounds=${ROUNDS:-3}
servers=${SERVERS:-pyftpdlib vsftpd}
modes=${MODES:-plain tls}

# lftp is for the comparison only: not one of the project's dependencies.
kl_bench_need lftp lftp > /dev/null
[ -x "$build/bin/loomz-ftp" ] || kl_bench_build "$build" loomz-ftp
loomz=$repo/$build/bin/loomz-ftp

work=$(mktemp -d /tmp/kl-ftp-bench-XXXXXX)
vsftpd_pid=""
cleanup() {
  exec 3>&- 4>&- 2> /dev/null || true
  [ -n "$vsftpd_pid" ] && kill -- "-$vsftpd_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Preparing 1000 x 4 KB and 1 x $big_mb MB ..."
mkdir -p "$work/src/small" "$work/src/big" "$work/py-plain" "$work/py-tls" "$work/vs"
head -c $((1000 * 4096)) /dev/urandom > "$work/blob"
split -b 4096 -a 4 -d "$work/blob" "$work/src/small/f"
rm "$work/blob"
head -c $((big_mb * 1024 * 1024)) /dev/urandom > "$work/src/big/big.bin"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$work/cert.pem" | cut -d= -f2)

# pyftpdlib, plain and FTPS: each tells its port through a fifo and lives
# until we close its stdin.
start_py() { # $1 = name, $2 = fd, then server options
  local name=$1 fd=$2
  shift 2
  mkfifo "$work/$name.in"
  /usr/bin/python3 "$repo/testing/ftp_server.py" "$work/$name" "$@" < "$work/$name.in" > "$work/$name.port" &
  eval "exec $fd> \"$work/$name.in\""
  for _ in $(seq 50); do [ -s "$work/$name.port" ] && break; sleep 0.1; done
}
start_py py-plain 3
start_py py-tls 4 --tls "$work/cert.pem" "$work/key.pem"
py_plain_port=$(head -1 "$work/py-plain.port")
py_tls_port=$(head -1 "$work/py-tls.port")

# vsftpd: anonymous with write rights, FTPS offered (not forced) with
# require_ssl_reuse, no logging.
vs_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
chmod 755 "$work/vs"
mkdir -p "$work/vs-empty"
cat > "$work/vsftpd.conf" << EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$vs_port
background=NO
run_as_launching_user=YES
anonymous_enable=YES
local_enable=NO
no_anon_password=YES
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$work/vs
seccomp_sandbox=NO
secure_chroot_dir=$work/vs-empty
pasv_enable=YES
connect_from_port_20=NO
xferlog_enable=NO
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=NO
force_anon_data_ssl=NO
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
EOF
if [[ " $servers " == *" vsftpd "* ]]; then
  setsid /usr/sbin/vsftpd "$work/vsftpd.conf" &
  vsftpd_pid=$!
  for _ in $(seq 50); do (exec 5<> "/dev/tcp/127.0.0.1/$vs_port") 2> /dev/null && break; sleep 0.1; done
fi

now() { date +%s.%N; }
# Where a server keeps its files, and how each tool reaches and logs in to it.
target() { # $1 = server, $2 = mode
  case $1-$2 in
    pyftpdlib-plain) echo "$work/py-plain 127.0.0.1 $py_plain_port user secret" ;;
    pyftpdlib-tls) echo "$work/py-tls 127.0.0.1 $py_tls_port user secret" ;;
    vsftpd-*) echo "$work/vs 127.0.0.1 $vs_port anonymous x" ;;
  esac
}
run_loomz() { # $1 = server, $2 = mode, $3 = load, $4 = remote folder
  local root host port user pass
  read -r root host port user pass <<< "$(target "$1" "$2")"
  local tls=()
  [ "$2" = tls ] && tls=(--fingerprint "$fingerprint")
  local login=(--user "$user")
  [ "$user" = anonymous ] && login=()
  LOOMZ_FTP_PASSWORD=$pass "$loomz" "${login[@]}" "${tls[@]}" put "$host:$port" "$4" "$work/src/$3" \
    2> "$work/loomz.log" || { cat "$work/loomz.log" >&2; return 1; }
}
run_lftp() {
  local root host port user pass
  read -r root host port user pass <<< "$(target "$1" "$2")"
  local tls="set ftp:ssl-allow no"
  [ "$2" = tls ] && tls="set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ftp:ssl-allow-anonymous yes; set ssl:ca-file $work/cert.pem"
  lftp -u "$user,$pass" -p "$port" -e "$tls; set ftp:passive-mode on; set net:max-retries 1; set ftp:sync-mode off; mirror -R --no-perms $work/src/$3 $4/$3; quit" "$host" > /dev/null
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A secs
measure() { # $1 = tool, $2 = server, $3 = mode, $4 = load
  local root
  root=$(target "$2" "$3" | cut -d' ' -f1)
  local remote=$1-$4
  local remote_dir=/$remote
  [ "$2" = vsftpd ] && remote_dir=$root/$remote
  rm -rf "${root:?}/$remote"
  mkdir -p "$root/$remote"
  chmod 777 "$root/$remote"
  sync # the last copy's write-back does not land in this run
  local t0 t1
  t0=$(now)
  "run_$1" "$2" "$3" "$4" "$remote_dir"
  t1=$(now)
  diff -r "$work/src/$4" "$root/$remote/$4" > /dev/null || {
    echo "$1 $2 $3 $4: copy differs" >&2
    exit 1
  }
  rm -rf "${root:?}/$remote"
  echo "$t1 - $t0" | bc -l >> "$work/times-$1-$2-$3-$4"
}

for server in $servers; do
  for mode in $modes; do
    for load in small big; do
      printf '%s %s %s ' "$server" "$mode" "$load"
      for _ in $(seq "$rounds"); do
        for tool in loomz lftp; do measure "$tool" "$server" "$mode" "$load"; done
        printf '.'
      done
      echo
      for tool in loomz lftp; do secs[$tool-$server-$mode-$load]=$(median < "$work/times-$tool-$server-$mode-$load"); done
    done
  done
done

printf '\n%-10s %-6s %-20s %14s %14s %8s\n' "server" "mode" "load" "loomz-ftp" "lftp" "ratio"
for server in $servers; do
  for mode in $modes; do
    l=${secs[loomz-$server-$mode-small]}
    f=${secs[lftp-$server-$mode-small]}
    printf '%-10s %-6s %-20s %10.1f f/s %10.1f f/s %7.2fx\n' "$server" "$mode" "1,000 files x 4 KB" \
      "$(echo "1000 / $l" | bc -l)" "$(echo "1000 / $f" | bc -l)" "$(echo "$f / $l" | bc -l)"
    l=${secs[loomz-$server-$mode-big]}
    f=${secs[lftp-$server-$mode-big]}
    printf '%-10s %-6s %-20s %9.1f MB/s %9.1f MB/s %7.2fx\n' "$server" "$mode" "1 file x $big_mb MB" \
      "$(echo "$big_mb / $l" | bc -l)" "$(echo "$big_mb / $f" | bc -l)" "$(echo "$f / $l" | bc -l)"
  done
done
echo "(medians of $rounds alternating runs; ratio: loomz-ftp's rate over lftp's)"
