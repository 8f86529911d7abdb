# Sourced by the test script: running 32-bit Windows programs on a 64-bit
# Debian 12 machine whose kernel cannot run 32-bit code itself. Debian's
# 32-bit Wine (wine32:i386) runs through qemu user-mode emulation, which the
# kernel is told to use for i386 ELF files through binfmt_misc.
#   win32_deps     installs the i386 architecture, wine32:i386 at wine64's
#                  version and a qemu-i386 of version 8 or later (backports)
#   win32_emu_check fails, saying so, when the machine cannot emulate
#   win32_emu_up   mounts binfmt_misc when needed and registers qemu for i386
#                  ELF; fails, saying so, when the machine cannot do that
#   win32_emu_down takes back what win32_emu_up did, once no other run of
#                  this script on the machine still needs it
# TOVRANE_SKIP_WIN32_TESTS=1 is the setting that skips the 32-bit runs.

WINE32=/usr/lib/wine/wine
QEMU_I386=/usr/bin/qemu-i386-static
_binfmt=/proc/sys/fs/binfmt_misc
_binfmt_name=tovrane-i386
# Machine-wide, as the binfmt entry is; /run is emptied at boot as the entries are.
_emu_state=/run/tovrane-i386
_emu_token=

_win32_apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}

_qemu_major() {
    [ -x "$QEMU_I386" ] || { echo 0; return; }
    "$QEMU_I386" --version 2>/dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p;q'
}

# Adds <codename>-backports on the host that the machine's own Debian entry
# names, in the same format, unless some entry already has it.
_backports_added=
_win32_backports_source() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "win32: no Debian codename in /etc/os-release" >&2; return 1; }
    local files=$(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources 2>/dev/null)
    [ -n "$files" ] || { echo "win32: no apt sources configured" >&2; return 1; }
    if grep -Eqs "^[^#]*[[:space:]]$codename-backports([[:space:]]|$)" $files; then
        return 0
    fi
    local f uri= signed=
    for f in $files; do
        case $f in
        *.sources)
            # deb822 stanzas: the first with a URIs line and the release suite.
            uri=$(awk -v s="$codename" '
                /^[[:space:]]*$/ { if (u != "" && hit) { print u; exit } u = ""; hit = 0; next }
                /^URIs:/ { u = $2 }
                /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) hit = 1 }
                END { if (u != "" && hit) print u }' "$f" | head -n1)
            signed=$(awk -v u="$uri" '
                /^[[:space:]]*$/ { if (m) exit; next }
                /^URIs:/ { m = ($2 == u) }
                m && /^Signed-By:/ { print $2; exit }' "$f")
            if [ -n "$uri" ]; then
                printf 'Types: deb\nURIs: %s\nSuites: %s-backports\nComponents: main\n%s' \
                    "$uri" "$codename" "${signed:+Signed-By: $signed
}" >/etc/apt/sources.list.d/tovrane-backports.sources
                _backports_added=1
                echo "win32: added $codename-backports from $uri"
                return 0
            fi
            ;;
        *)
            local line
            line=$(grep -E "^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[a-z]+://[^[:space:]]+[[:space:]]+$codename[[:space:]]" "$f" | head -n1)
            if [ -n "$line" ]; then
                echo "$line" | sed -E "s/[[:space:]]$codename[[:space:]].*/ $codename-backports main/" \
                    >/etc/apt/sources.list.d/tovrane-backports.list
                _backports_added=1
                echo "win32: added $codename-backports: $(cat /etc/apt/sources.list.d/tovrane-backports.list)"
                return 0
            fi
            ;;
        esac
    done
    echo "win32: no Debian $codename entry in the apt sources to take the backports host from" >&2
    return 1
}

win32_deps() {
    [ "$(id -u)" -eq 0 ] || { _win32_cannot "setting it up needs root (apt-get, binfmt_misc)"; return 1; }
    local wine_version updated=
    wine_version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) || {
        echo "win32: wine64 is not installed" >&2
        return 1
    }
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "win32: adding the i386 architecture"
        dpkg --add-architecture i386
    fi
    local have
    have=$(dpkg-query -W -f='${Status} ${Version}' wine32:i386 2>/dev/null || true)
    if [ "$have" != "install ok installed $wine_version" ]; then
        echo "win32: installing wine32:i386 $wine_version"
        _win32_apt update
        updated=1
        _win32_apt install --no-install-recommends "wine32:i386=$wine_version" \
            "libwine:i386=$wine_version" >/dev/null || return 1
    fi
    if [ "$(_qemu_major)" -lt 8 ]; then
        _win32_backports_source || return 1
        local codename
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "win32: installing qemu-user-static from $codename-backports"
        [ -n "$updated" ] && [ -z "$_backports_added" ] || _win32_apt update
        _win32_apt install --no-install-recommends -t "$codename-backports" qemu-user-static \
            >/dev/null || return 1
        [ "$(_qemu_major)" -ge 8 ] || {
            echo "win32: $QEMU_I386 is older than version 8 (too slow to run Wine)" >&2
            return 1
        }
    fi
}

_win32_cannot() {
    echo "win32: this machine cannot run 32-bit Windows programs: $1." >&2
    echo "win32: to build the 32-bit release without running it, set TOVRANE_SKIP_WIN32_TESTS=1." >&2
    return 1
}

# "pid:start time" of this shell: a number the kernel does not reuse for a
# later process while the machine runs.
_win32_token() { echo "$1:$(cut -d' ' -f22 /proc/"$1"/stat 2>/dev/null)"; }

# Under the state lock: drops users whose process has gone, then gives the
# entry and the mount back when no user is left.
_win32_release_unused() {
    local t users=
    for t in $(cat "$_emu_state/users" 2>/dev/null); do
        [ "$t" = "$_emu_token" ] && continue
        [ "$(_win32_token "${t%%:*}")" = "$t" ] && users="$users $t"
    done
    if [ -n "$users" ]; then
        printf '%s\n' $users >"$_emu_state/users"
        return 0
    fi
    : >"$_emu_state/users"
    if [ -e "$_emu_state/registered" ]; then
        [ -e "$_binfmt/$_binfmt_name" ] && echo -1 >"$_binfmt/$_binfmt_name"
        rm -f "$_emu_state/registered"
    fi
    if [ -e "$_emu_state/mounted" ]; then
        umount "$_binfmt" 2>/dev/null
        rm -f "$_emu_state/mounted"
    fi
}

# An enabled entry that already sends i386 ELF files to an interpreter.
_win32_existing_entry() {
    local e
    for e in "$_binfmt"/*; do
        case ${e##*/} in register | status) continue ;; esac
        grep -qx enabled "$e" 2>/dev/null || continue
        grep -q '^magic 7f454c4601010100000000000000000002000300' "$e" 2>/dev/null && {
            echo "$e"
            return 0
        }
    done
    return 1
}

win32_emu_check() {
    grep -qw binfmt_misc /proc/filesystems ||
        { _win32_cannot "the kernel has no binfmt_misc"; return 1; }
    [ -x "$QEMU_I386" ] || { _win32_cannot "$QEMU_I386 is missing"; return 1; }
    [ -x "$WINE32" ] || { _win32_cannot "$WINE32 (wine32:i386) is missing"; return 1; }
}

win32_emu_up() {
    [ -z "$_emu_token" ] || return 0
    win32_emu_check || return 1
    mkdir -p "$_emu_state"
    _emu_token=$(_win32_token $$)
    (
        flock 9
        _win32_release_unused  # what runs that ended without cleaning up left
        if [ ! -e "$_binfmt/register" ]; then
            mount -t binfmt_misc binfmt_misc "$_binfmt" 2>/dev/null ||
                { _win32_cannot "binfmt_misc could not be mounted at $_binfmt"; exit 1; }
            touch "$_emu_state/mounted"
        fi
        local existing
        if existing=$(_win32_existing_entry); then
            [ "$existing" = "$_binfmt/$_binfmt_name" ] || echo "win32: using the i386 entry ${existing##*/}"
        else
            printf '%s' ":$_binfmt_name:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$QEMU_I386:PF" \
                >"$_binfmt/register" 2>/dev/null || {
                _win32_release_unused
                _win32_cannot "the i386 entry could not be registered in binfmt_misc"
                exit 1
            }
            touch "$_emu_state/registered"
        fi
        echo "$_emu_token" >>"$_emu_state/users"
    ) 9>"$_emu_state/lock" || { _emu_token=; return 1; }
}

win32_emu_down() {
    [ -n "$_emu_token" ] || return 0
    (
        flock 9
        _win32_release_unused
    ) 9>"$_emu_state/lock"
    _emu_token=
    return 0
}
