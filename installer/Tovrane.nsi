; Tovrane's installer. Built by CMake (target "installer"):
;   makensis -DARCH=x86|amd64 -DEXE=<Tovrane.exe> -DSCAN_EXE=<TovraneScan.exe> -DVERSION=<x.y.z>
;            -DOUTFILE=<setup.exe> -DSOURCE=<checkout> Tovrane.nsi
; The release is the 32-bit (x86) build; the amd64 build exists for tests on
; machines that cannot run 32-bit programs.
Unicode true
!include "WinMessages.nsh"

!if "${ARCH}" == "amd64"
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Tovrane"
!else
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Tovrane"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrane"
; The event source of both programs. One source, one message file: Tovrane.exe
; (TovraneScan.exe carries the same message table, so either would do).
!define EVENTLOG_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Tovrane"
; "用 Tovrane 扫描" on drives and folders in Explorer (per machine): the scanner
; in a console window of its own, in Chinese, that waits for a key at the end.
; "%1\." names the folder itself (E:\ would end in a backslash that the next
; quote would escape; the scanner reads the "." away).
!define EXPLORER_VERB "TovraneScan"
!define EXPLORER_CAPTION "用 Tovrane 扫描"
; The exit button of the main window (app/Controls.h): a running copy ends
; through it, stopping its protection and saving its options.
!define IDC_BTN_EXIT 210

Name "Tovrane"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tovrane"
VIAddVersionKey "CompanyName" "Pellworth"
VIAddVersionKey "FileDescription" "Tovrane Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Pellworth"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Asks a running copy to end as its exit button would, and waits up to ten
; seconds for its window to go; then up to five more for the process to end,
; which it has once its program file opens for writing (a running program's
; file can be neither replaced nor deleted).
!macro CLOSE_RUNNING_COPY prefix
Function ${prefix}CloseRunningCopy
  StrCpy $1 0
  FindWindow $0 "TForm1" "Tovrane"
  IntCmp $0 0 done
  SendMessage $0 ${WM_COMMAND} ${IDC_BTN_EXIT} 0
  wait:
    Sleep 100
    FindWindow $0 "TForm1" "Tovrane"
    IntCmp $0 0 done
    IntOp $1 $1 + 1
    IntCmp $1 100 0 wait
  DetailPrint "Tovrane is still running."
  done:
  IfFileExists "$INSTDIR\Tovrane.exe" 0 ended
  StrCpy $1 0
  busy:
    ClearErrors
    FileOpen $2 "$INSTDIR\Tovrane.exe" a
    IfErrors 0 free
    IntOp $1 $1 + 1
    IntCmp $1 50 ended
    Sleep 100
    Goto busy
  free:
    FileClose $2
  ended:
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_COPY ""
!insertmacro CLOSE_RUNNING_COPY "un."

Function .onInit
  SetShellVarContext all
!if "${ARCH}" == "amd64"
  SetRegView 64
!endif
FunctionEnd

Function un.onInit
  SetShellVarContext all
!if "${ARCH}" == "amd64"
  SetRegView 64
!endif
FunctionEnd

!macro EXPLORER_ENTRY class
  WriteRegStr HKCR "${class}\shell\${EXPLORER_VERB}" "" "${EXPLORER_CAPTION}"
  WriteRegStr HKCR "${class}\shell\${EXPLORER_VERB}" "Icon" "$INSTDIR\TovraneScan.exe"
  WriteRegStr HKCR "${class}\shell\${EXPLORER_VERB}\command" "" \
      '"$INSTDIR\TovraneScan.exe" --lang zh --pause "%1\."'
!macroend

Section "Tovrane"
  Call CloseRunningCopy
  SetOutPath "$INSTDIR"
  File "/oname=Tovrane.exe" "${EXE}"
  ; The console scanner for drawing folders, shares and USB drives.
  File "/oname=TovraneScan.exe" "${SCAN_EXE}"
  ; The Group Policy template (copy into PolicyDefinitions) and the fleet scripts.
  SetOutPath "$INSTDIR\PolicyDefinitions"
  File "${SOURCE}\installer\PolicyDefinitions\Tovrane.admx"
  SetOutPath "$INSTDIR\PolicyDefinitions\en-US"
  File "${SOURCE}\installer\PolicyDefinitions\en-US\Tovrane.adml"
  SetOutPath "$INSTDIR\PolicyDefinitions\zh-CN"
  File "${SOURCE}\installer\PolicyDefinitions\zh-CN\Tovrane.adml"
  SetOutPath "$INSTDIR\deploy"
  File "${SOURCE}\deploy\*.ps1"
  File "${SOURCE}\deploy\*.xml"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Tovrane"
  ; The working folder is $OUTDIR, the program's own: Log.txt goes there when
  ; the user may write there, else to the user's %LOCALAPPDATA%\Tovrane.
  CreateShortcut "$SMPROGRAMS\Tovrane\Tovrane.lnk" "$INSTDIR\Tovrane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tovrane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pellworth"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tovrane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Information, warning and error events (EVENTLOG_*_TYPE 1 | 2 | 4).
  WriteRegExpandStr HKLM "${EVENTLOG_KEY}" "EventMessageFile" "$INSTDIR\Tovrane.exe"
  WriteRegDWORD HKLM "${EVENTLOG_KEY}" "TypesSupported" 7
  !insertmacro EXPLORER_ENTRY "Drive"
  !insertmacro EXPLORER_ENTRY "Directory"
SectionEnd

; Removes what the installer put there, and the startup shortcut of the
; uninstalling user, which would point nowhere; guard files, backups, Log.txt
; and the options are the program's data and stay.
Section "Uninstall"
  Call un.CloseRunningCopy
  SetShellVarContext current
  Delete "$SMSTARTUP\Tovrane.lnk"
  SetShellVarContext all
  DeleteRegKey HKCR "Drive\shell\${EXPLORER_VERB}"
  DeleteRegKey HKCR "Directory\shell\${EXPLORER_VERB}"
  Delete "$INSTDIR\Tovrane.exe"
  Delete "$INSTDIR\TovraneScan.exe"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\PolicyDefinitions\en-US\Tovrane.adml"
  Delete "$INSTDIR\PolicyDefinitions\zh-CN\Tovrane.adml"
  Delete "$INSTDIR\PolicyDefinitions\Tovrane.admx"
  RMDir "$INSTDIR\PolicyDefinitions\en-US"
  RMDir "$INSTDIR\PolicyDefinitions\zh-CN"
  RMDir "$INSTDIR\PolicyDefinitions"
  Delete "$INSTDIR\deploy\*.ps1"
  Delete "$INSTDIR\deploy\*.xml"
  RMDir "$INSTDIR\deploy"
  Delete "$SMPROGRAMS\Tovrane\Tovrane.lnk"
  RMDir "$SMPROGRAMS\Tovrane"
  ; Events already written stay in the log; without the source they show their inserts only.
  DeleteRegKey HKLM "${EVENTLOG_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  RMDir "$INSTDIR"
SectionEnd
