# Sourced: installs with apt-get whatever the build and tests need and is missing.
_tovrane_packages="cmake make g++ libgtest-dev googletest mingw-w64 g++-mingw-w64-x86-64
  g++-mingw-w64-i686 wine wine64 xvfb fonts-wqy-zenhei fonts-wine fonts-arphic-uming imagemagick nsis
  clang libclang-rt-14-dev python3 clang-format libxml2-utils"

tovrane_deps() {
    local missing= p
    for p in $_tovrane_packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends $missing >/dev/null || return 1
}
