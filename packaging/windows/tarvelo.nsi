; The Windows installer: the program folder into Program Files, two Start-menu entries, an entry
; in the list of installed programs and an uninstaller that leaves the user's songs and settings.
; scripts/build-windows-installer.sh passes in:
;   VERSION      the project's version
;   APP_DIR      the program folder as scripts/build-windows-gui.sh makes it
;   FILES        generated: the File commands of every file of APP_DIR
;   UNFILES      generated: the Delete and RMDir commands that undo them, deepest first
;   SIZE_KB      the installed size
;   OUT_FILE     the installer to write

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo"
; The programs look for this file beside themselves: songs and settings go to the user's folders.
!define MARKER "tarvelo-installed.txt"

Name "Tarvelo ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Tarvelo"
; A second install goes where the first one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "Tarvelo ${VERSION}"

!define MUI_ICON "${APP_DIR}/icons/app.ico"
!define MUI_UNICON "${APP_DIR}/icons/app.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Tarvelo needs a 64-bit Windows."
    Abort
  ${EndIf}
  ; The Start-menu entries are every user's, as the programs are.
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Tarvelo"
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\${MARKER}" w
  FileWrite $0 "This copy of Tarvelo was installed. It keeps songs in %LOCALAPPDATA%\Tarvelo\mid$\r$\n"
  FileWrite $0 "and settings in %APPDATA%\Tarvelo; uninstalling it leaves them.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Tarvelo Trainer.lnk" "$INSTDIR\trainer.exe" "" "$INSTDIR\icons\app.ico"
  CreateShortcut "$SMPROGRAMS\Tarvelo Groove Generator.lnk" "$INSTDIR\groovegen.exe" "" "$INSTDIR\icons\pattern.ico"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvelo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\icons\app.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: a folder the user chose for it may hold other files,
; and the songs and settings are in the user's folders.
Section "Uninstall"
  Delete "$SMPROGRAMS\Tarvelo Trainer.lnk"
  Delete "$SMPROGRAMS\Tarvelo Groove Generator.lnk"
  !include "${UNFILES}"
  Delete "$INSTDIR\${MARKER}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
