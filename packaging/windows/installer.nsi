; The Windows installer: the zip's ZORVA folder installed for the current
; user (no elevation), a Start-menu shortcut, a desktop shortcut on request,
; an entry in the list of installed programs and an uninstaller that removes
; what was installed and leaves the player's table.
;
; Built by the zorva_installer target (cmake/windows.cmake), which defines:
;   VERSION       1.0.0             VERSION_QUAD  1.0.0.0
;   OUTFILE       the installer     ICON          the game's .ico
;   LICENSE_FILE  the licence page  FILES_NSH     the staged files' list
;   SIDE_BITMAP   the finish page's picture       (installer-files.cmake)
;                 (zorva-icongen --installer-side)

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; Installed files get the time of the install: no build's time stamps are
; carried in the installer.
SetDateSave off

!include MUI2.nsh
!include LogicLib.nsh
!include "${FILES_NSH}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORVA"
!define PUBLISHER "The ZORVA developers"

Name "ZORVA"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZORVA"
; A reinstall goes where the last install went, unless told otherwise.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "ZORVA ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "ZORVA"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "ZORVA ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}; MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zorva.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ZORVA"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Sets $R0 to the first installed file that cannot be opened for writing
; (a running zorva.exe and the DLL it loaded cannot), or leaves it alone.
!macro ZORVA_CHECK_FILE REL
  ${If} $R0 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${REL}"
    ClearErrors
    FileOpen $R1 "$INSTDIR\${REL}" a
    ${If} ${Errors}
      StrCpy $R0 "${REL}"
    ${Else}
      FileClose $R1
    ${EndIf}
  ${EndIf}
!macroend

; Returns (on the stack) "" once no installed file is in use, or "busy" when
; the player gave up; a silent run gives up at once. Nothing is replaced or
; removed before this says so.
!macro ZORVA_WAIT_FOR_GAME PREFIX
Function ${PREFIX}WaitForGame
  Push $R0
  Push $R1
  ${Do}
    StrCpy $R0 ""
    !insertmacro ZORVA_CHECK_FILES
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
    DetailPrint "In use: $INSTDIR\$R0"
    ${If} ${Silent}
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "ZORVA is running from $INSTDIR.$\r$\n$\r$\nClose the game, then choose Retry." /SD IDCANCEL IDCANCEL`
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $R0 != ""
    StrCpy $R0 "busy"
  ${EndIf}
  Pop $R1
  Exch $R0
FunctionEnd
!macroend
!insertmacro ZORVA_WAIT_FOR_GAME ""
!insertmacro ZORVA_WAIT_FOR_GAME "un."

; Exit code 3 when a silent run finds the game running.
!define ERROR_GAME_RUNNING 3

Function DirectoryLeave
  Call WaitForGame
  Pop $0
  ${If} $0 != ""
    Abort  ; stays on the directory page
  ${EndIf}
FunctionEnd

Section "ZORVA" SecGame
  SectionIn RO
  ; Checked again here: a silent run has no directory page.
  Call WaitForGame
  Pop $0
  ${If} $0 != ""
    SetErrorLevel ${ERROR_GAME_RUNNING}
    DetailPrint "ZORVA is running: nothing was changed."
    Abort
  ${EndIf}

  !insertmacro ZORVA_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcuts start the game in its own folder.
  CreateShortcut "$SMPROGRAMS\ZORVA.lnk" "$INSTDIR\zorva.exe" "" "$INSTDIR\zorva.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZORVA"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zorva.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ZORVA_SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\ZORVA.lnk" "$INSTDIR\zorva.exe" "" "$INSTDIR\zorva.exe" 0
SectionEnd

Section "Uninstall"
  Call un.WaitForGame
  Pop $0
  ${If} $0 != ""
    SetErrorLevel ${ERROR_GAME_RUNNING}
    DetailPrint "ZORVA is running: nothing was removed."
    Abort
  ${EndIf}

  Delete "$SMPROGRAMS\ZORVA.lnk"
  Delete "$DESKTOP\ZORVA.lnk"
  ; The installed files by name: Info\Data.txt (the table) and the log stay,
  ; and so do their folders.
  !insertmacro ZORVA_REMOVE_FILES
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
