# Sourced: installs what is missing, then builds the given targets of the
# 64-bit Windows build in build/win64 (the one that runs under Wine).
. "$root/scripts/deps.sh"
tovrane_deps
build_win64() {
    cmake -S "$root" -B "$root/build/win64" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$root/build/win64" -j"$(nproc)" --target "$@" >/dev/null
}
