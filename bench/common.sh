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
