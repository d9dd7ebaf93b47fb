# Shared set-up of the benchmark scripts; they source it after `cd` to the
# repository root.

# Installs the Debian package `pkg` unless `path_or_command` is already
# there (a path is tested for being executable, a name looked up on PATH).
kl_bench_need() {
  local what=$1 pkg=$2
  if [[ $what == /* ]]; then [ -x "$what" ] && return 0; else command -v "$what" > /dev/null && return 0; fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$pkg"
}

# Configures `build_dir` as a Release build without tests or editor and
# builds the given targets in it.
kl_bench_build() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKL_BUILD_EDITOR=OFF > /dev/null
  cmake --build "$build" --target "$@" -j2 > /dev/null
}

# Set-up of the LoomzBuilder scaling scripts: GNU time, and LoomzBuilder and
# builder_gen built in build/bench. Sets `build`, `builder` (KL_BENCH_BUILDER
# or the one just built) and `plain` ("--plain" under KL_BENCH_PLAIN=1), and
# turns off the builder's pauses so wall time is work time.
kl_builder_bench_setup() {
  scripts/install-deps
  kl_bench_need /usr/bin/time time
  build=build/bench
  kl_bench_build "$build" LoomzBuilder builder_gen
  builder=$(realpath "${KL_BENCH_BUILDER:-$build/bin/LoomzBuilder}")
  export LOOMZBUILDER_PAUSES=0,0
  plain=""
  if [ "${KL_BENCH_PLAIN:-0}" = 1 ]; then plain="--plain"; fi
}

# Builds project 1 of the program root `work` (bin/, db/, www/Bench/) with
# `builder` under GNU time, into work/time.txt. On failure shows the end of
# its output under "build of <what> failed:" and returns 1.
kl_builder_bench_run() {
  local work=$1 what=$2
  (cd "$work/bin" && /usr/bin/time -v -o "$work/time.txt" \
      "$builder" 1 "$work/www/Bench/" >"$work/out.txt" 2>"$work/err.txt") && return 0
  echo "build of $what failed:"; tail -n 5 "$work/out.txt" "$work/err.txt"
  return 1
}

# Wall seconds and peak resident MB from a GNU time -v report.
kl_time_wall() {
  awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$1"
}
kl_time_rss() {
  awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$1"
}
