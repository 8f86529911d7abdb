# Sourced by the run and test scripts: a throw-away Wine prefix on an X display.
#   wine_up PREFIX   boots the prefix (once), starts Xvfb when there is no display
#                    and a persistent wineserver
#   wine_down        ends that wineserver and the Xvfb started here
# Wine runs as /usr/lib/wine/wine64; for a 32-bit prefix set WINE to the
# 32-bit loader and WINEARCH=win32 before wine_up (scripts/win32-env.sh).

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
export LANG=C.UTF-8
_xvfb_pid=

wine_up() {
    export WINEPREFIX=$1
    # The size of Wine's virtual desktop (a new prefix only) and of the Xvfb screen.
    local desk=${TOVRANE_DESKTOP:-1024x768}
    local screen=$(( ${desk%x*} + 256 ))x$(( ${desk#*x} + 256 ))
    # Wine keeps a Linux file descriptor per open file handle; Windows has no
    # such limit, and protection holds a handle per file.
    ulimit -n 1048576 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
    if [ -z "${DISPLAY:-}" ] || [ -n "${TOVRANE_OWN_DISPLAY:-}" ]; then
        local n
        for n in $(seq 91 140); do
            [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
            Xvfb :$n -screen 0 ${screen}x24 -nolisten tcp >/dev/null 2>&1 &
            _xvfb_pid=$!
            export DISPLAY=:$n
            break
        done
        local i
        for i in $(seq 50); do [ -e /tmp/.X11-unix/X${DISPLAY#:} ] && break; sleep 0.1; done
    fi
    # One server for the prefix's whole life: each program start then finds it.
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$WINE" wineboot -i >/dev/null 2>&1
        # A virtual desktop gives windows a frame and a tray, and makes hiding
        # a window fast; the font links let the dialog fonts show Chinese.
        local font='wqy-zenhei.ttc,WenQuanYi Zen Hei'
        local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
        "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
        "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desk" /f >/dev/null 2>&1
        "$WINE" reg add "$key" /v Tahoma /t REG_MULTI_SZ /d "$font" /f >/dev/null 2>&1
        "$WINE" reg add "$key" /v 'MS Shell Dlg' /t REG_MULTI_SZ /d "$font" /f >/dev/null 2>&1
        "$WINE" reg add "$key" /v 'MS Shell Dlg 2' /t REG_MULTI_SZ /d "$font" /f >/dev/null 2>&1
        # "宋体" (SimSun) is not installed: draw it with AR PL UMing, a Song face
        # close to its metrics.
        "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '宋体' /d "${TOVRANE_SONG_FONT:-AR PL UMing CN}" /f >/dev/null 2>&1
        "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /d "${TOVRANE_SONG_FONT:-AR PL UMing CN}" /f >/dev/null 2>&1
        # R: is a removable drive (a USB stick, for the tests of drives that
        # arrive): a folder of the prefix, typed "floppy" as Wine reads it at
        # the server's start.
        mkdir -p "$WINEPREFIX/stick"
        ln -sfn "$WINEPREFIX/stick" "$WINEPREFIX/dosdevices/r:"
        "$WINE" reg add 'HKLM\Software\Wine\Drives' /v r: /d floppy /f >/dev/null 2>&1
        # Started again, so that the desktop is made with these settings.
        "$WINESERVER" -k
        "$WINESERVER" -w
        "$WINESERVER" -p
    fi
    "$WINE" cmd /c exit >/dev/null 2>&1
}

wine_down() {
    # Also called when the server has already gone (test.sh ends it after a
    # stage, then again on exit): under set -e a failing -k must not end the
    # caller.
    if [ -n "${WINEPREFIX:-}" ]; then
        "$WINESERVER" -k >/dev/null 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    if [ -n "$_xvfb_pid" ]; then
        kill "$_xvfb_pid" 2>/dev/null
        wait "$_xvfb_pid" 2>/dev/null
        _xvfb_pid=
    fi
    return 0
}
