#!/usr/bin/env bash
# Sets a Debian machine up and builds, runs or tests the simulator.
#   ./build.sh run    build and boot the bundled LEON3 guest (or run vorn with
#                     the arguments given)
#   ./build.sh test   build and run every test (and the benchmarks, which
#                     build while the tests run)
#   ./build.sh build  build only, the benchmarks too
# Each also makes the user's settings file (~/.config/vorn/config.yaml),
# with no setting in it, where there is none.

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libyaml-cpp-dev nlohmann-json3-dev libffi-dev libpugixml-dev
          libedit-dev gcc-sparc64-linux-gnu lib32gcc-12-dev-sparc64-cross
          gcc-powerpc-linux-gnu lld tmux ccache libmpfr-dev libpython3.11 tshark
          asciidoctor graphviz gdb-multiarch python3 libasmjit-dev llvm-14-dev
          xterm xvfb xauth x11-utils clang)
# The emu dialect and its lowering (on unless VORN_CMAKE_ARGS turns
# VORN_ENABLE_EMU_DIALECT off) need MLIR and LLVM 13; clang-13 only
# regenerates the lowering's example input.
if [[ ! "${VORN_CMAKE_ARGS:-}" =~ -DVORN_ENABLE_EMU_DIALECT(:BOOL)?=(OFF|off|0|NO|no|FALSE|false)( |$) ]]; then
  packages+=(libmlir-13-dev mlir-13-tools llvm-13-dev llvm-13-tools
             llvm-13-runtime llvm-13-linker-tools clang-13)
fi

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# settings_file: makes an empty settings file where the user has none, so
# that vorn does not report it missing at every start; a file that is there
# (even a dangling link) is never touched, and one that cannot be made does
# not stop the build.
settings_file() {
  [ -n "${HOME:-}" ] || return 0
  local file="$HOME/.config/vorn/config.yaml"
  { [ -e "$file" ] || [ -L "$file" ]; } && return 0
  if mkdir -p "${file%/*}" 2>/dev/null &&
     (set -o noclobber
      echo "# vorn's settings (YAML); none set: each has its default" >"$file"
     ) 2>/dev/null; then
    echo "Made an empty settings file: $file"
  else
    echo "Could not make $file: vorn will report it missing" >&2
  fi
  return 0
}

# build [TARGET...]: configures build/ and builds the targets (all without).
build() {
  install_missing
  # Compiler cache entries are shared between clones of the tree.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  local jobs
  jobs=$(nproc)
  cmake -S . -B build -G Ninja ${VORN_CMAKE_ARGS:-} >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build build -j "$jobs" "${targets[@]}"
}

main() {
  set -euo pipefail
  cd "$(dirname "$0")"
  settings_file
  case "${1:-run}" in
    build) build all benchmarks ;;
    test)
      build
      cd build
      # No test runs the benchmarks: they compile meanwhile, at the lowest
      # priority, in the processor time that the tests leave idle.
      nice -n 19 cmake --build . --target benchmarks -j "$(nproc)" \
        >benchmarks.log 2>&1 &
      local benchmarks=$! status=0
      ctest --output-on-failure -j "$(nproc)" --timeout 300 || status=$?
      if ! wait "$benchmarks"; then
        cat benchmarks.log
        echo "The benchmarks did not build (build/benchmarks.log)" >&2
        status=1
      fi
      return "$status"
      ;;
    run)
      # The program, its plug-ins and the bundled guests; not the tests.
      build simulator
      shift || true
      # Without arguments the LEON3 board boots the bundled guest.
      [ $# -eq 0 ] && set -- -D elf=build/examples/leon3/primes.elf \
        build/share/vorn/sysconfig/leon3.vorn
      exec build/bin/vorn "$@"
      ;;
    *) echo "usage: $0 [run|test|build]" >&2; exit 2 ;;
  esac
}

# Sourced (as the tests do) it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
