# The test builds, as scripts/test.sh makes them and scripts/soak.sh makes or reuses them: each
# build's folder and how it is configured and built. Sourced; $top is the checkout.
#   tests    the plain build (GCC): the suites, the packages and the install check
#   windows  MinGW-w64; its tests run under Wine with the plain build's simulated module. Line
#            tables only: full debug information in static executables doubles their link time
#   asan     the address and undefined behaviour sanitizers, with Clang, which builds the
#            instrumented code in two thirds of GCC's time and is a second compiler's warnings
#   tsan     the thread sanitizer over the parts without widgets (Qt is not built for it), Clang
build_dir() { echo "$top/build-$1"; }

make_build() {  # name
  local dir
  dir="$(build_dir "$1")"
  local options=(-S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug)
  case "$1" in
    tests) options+=(-DTESMAR_SANITIZE=) ;;
    windows) options+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
                       -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
                       -DTESMAR_LINUX_BIN_DIR="$top/build-tests/bin") ;;
    asan) options+=(-DCMAKE_CXX_COMPILER=clang++ -DTESMAR_SANITIZE=address,undefined) ;;
    tsan) options+=(-DCMAKE_CXX_COMPILER=clang++ -DTESMAR_SANITIZE=thread -DTESMAR_GUI=OFF) ;;
    *) echo "no build called $1" >&2; return 2 ;;
  esac
  cmake "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
