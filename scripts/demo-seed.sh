# Sourced after wine_up: AutoCAD profiles as a Chinese AutoCAD 2008 on Windows
# XP-style folders and AutoCAD 2010 with two profiles would leave them, with
# support folders and a few planted start-up files.
seed_demo() {
    local c="$WINEPREFIX/drive_c" user
    user=$(ls "$c/users" | grep -v -x Public | head -n 1)
    local home="$c/users/$user"
    local key='HKCU\Software\Autodesk\AutoCAD'
    local p08="$key\\R17.1\\ACAD-6001:804\\Profiles\\<<未命名配置>>"
    local p10="$key\\R18.0\\ACAD-8001:804\\Profiles"
    local s08='%USERPROFILE%\Application Data\Autodesk\AutoCAD 2008\R17.1\chs\support'
    local s10="C:\\users\\$user\\AppData\\Roaming\\Autodesk\\AutoCAD 2010\\R18.0\\chs\\support"
    local prog08='C:\Program Files\AutoCAD 2008' prog10='C:\Program Files\AutoCAD 2010'

    reg() { "$WINE" reg add "$1" /v "$2" /t REG_EXPAND_SZ /d "$3" /f >/dev/null; }
    reg "$p08\\General Configuration" MenuFile "$s08\\acad"
    reg "$p08\\General" ACAD "$s08;$prog08\\support;$prog08\\fonts;$prog08\\help;$prog08\\Express;$prog08\\support\\color"
    local profile
    for profile in '<<未命名配置>>' '天正建筑'; do
        reg "$p10\\$profile\\General Configuration" MenuFile "$s10\\acad"
        reg "$p10\\$profile\\General" ACAD "$s10;$prog10\\support;;$prog10\\fonts;$prog10\\Express;"
    done

    local d08="$home/Application Data/Autodesk/AutoCAD 2008/R17.1/chs/support"
    local d10="$home/AppData/Roaming/Autodesk/AutoCAD 2010/R18.0/chs/support"
    mkdir -p "$d08" "$d10" "$c/Program Files/AutoCAD 2008/support" "$c/Program Files/AutoCAD 2010/support" \
        "$c/Program Files/AutoCAD 2008/fonts" "$c/Program Files/AutoCAD 2010/fonts"
    printf '(load "acad.fas")\r\n' >"$d10/acaddoc.lsp"              # planted by a virus
    printf '(defun s::startup () (princ))\r\n' >"$d08/user.lsp"
    printf '\x01\x02fas' >"$c/Program Files/AutoCAD 2010/support/acad.fas"
    printf '(princ "AutoCAD 2008")\r\n' >"$c/Program Files/AutoCAD 2008/support/acad2008.lsp"
    printf '(princ "menu")\r\n' >"$c/Program Files/AutoCAD 2008/support/acad.mnl"
    : >"$d08/acad.lsp"                                               # an empty start-up file
}
