; The Windows installer, VelmarinSetup.exe. Built by the Windows tree's target `installer`:
;   makensis -DVERSION=x.y.z -DPROGRAMS=<folder of the .exe files> -DSOURCE=<this folder>
;            -DOUTFILE=<VelmarinSetup.exe> Velmarin.nsi
; /S installs silently into $PROGRAMFILES64\Velmarin, or into /D=<folder> (last on the line).
Unicode true
; The 32-bit stub of the default target does not start under 64-bit Wine, yet reports success.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarin"

Name "Velmarin Launcher"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velmarin"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Velmarin Launcher"
VIAddVersionKey "FileDescription" "Velmarin Launcher setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Velmarin"

Page directory
Page instfiles

; The uninstaller removes the install folder with its contents, so the install goes only into
; a folder that is empty, missing or already this toolkit's: never into one that holds the
; user's other files (a typed "C:\Games", say).
Function .onInit
  Call IsForeignFolder
  Pop $0
  StrCmp $0 1 0 usable
    MessageBox MB_ICONSTOP|MB_OK "$INSTDIR holds other files. Choose an empty folder for Velmarin." /SD IDOK
    SetErrorLevel 2
    Abort
  usable:
FunctionEnd

Function .onVerifyInstDir
  Call IsForeignFolder
  Pop $0
  StrCmp $0 1 0 usable
    Abort
  usable:
FunctionEnd

; Pushes 1 when $INSTDIR holds anything and no Velmarin.exe, else 0.
Function IsForeignFolder
  Push $1
  Push $2
  StrCpy $2 0
  IfFileExists "$INSTDIR\Velmarin.exe" done
  FindFirst $0 $1 "$INSTDIR\*"
  loop:
    StrCmp $1 "" found_all
    StrCmp $1 "." next
    StrCmp $1 ".." next
    StrCpy $2 1
    Goto found_all
    next:
    FindNext $0 $1
    Goto loop
  found_all:
  FindClose $0
  done:
  StrCpy $0 $2
  Pop $2
  Pop $1
  Push $0
FunctionEnd
UninstPage uninstConfirm
UninstPage instfiles

; Every local user plays from the same install and data folders: the launcher writes its log
; and updates beside itself, and keeps profiles and downloads in the data folder. It opens
; them to its user's local groups itself, but a player without the right to change the
; folders' security cannot, so the installer does it once for all local users. Full control,
; inherited by sub-folders and files, as the launcher's own grant gives. SIDs, not names,
; which are translated on other-language systems.
!macro OpenToLocalUsers FOLDER
  nsExec::Exec '"$SYSDIR\icacls.exe" "${FOLDER}" /grant *S-1-5-32-545:(OI)(CI)F'
  Pop $0
!macroend

Section "Velmarin"
  SetShellVarContext all
  SetRegView 64

  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\Velmarin.exe"
  File "${PROGRAMS}\ExePatcher.exe"
  CreateDirectory "$INSTDIR\Screenshots"
  SetOutPath "$INSTDIR\Data"
  ; A reinstall keeps the player's settings (the chosen server).
  SetOverwrite off
  File "${SOURCE}\GlobalSettings.ini"
  SetOverwrite on

  ; The data folder that the launcher expects to find (and ends with a message without).
  CreateDirectory "$APPDATA\Velmarin\Profiles"
  CreateDirectory "$APPDATA\Velmarin\Temp Data"
  !insertmacro OpenToLocalUsers "$APPDATA\Velmarin"
  !insertmacro OpenToLocalUsers "$INSTDIR"

  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Velmarin Launcher.lnk" "$INSTDIR\Velmarin.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velmarin Launcher"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Velmarin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the install folder with everything the launcher's updates brought into it, except
; the player's screenshots. The data folder (profiles) stays: it is the players' own.
Section "Uninstall"
  SetShellVarContext all
  SetRegView 64

  Delete "$SMPROGRAMS\Velmarin Launcher.lnk"
  FindFirst $0 $1 "$INSTDIR\*"
  entry:
    StrCmp $1 "" entries_done
    StrCmp $1 "." next
    StrCmp $1 ".." next
    StrCmp $1 "Screenshots" next
    IfFileExists "$INSTDIR\$1\*.*" 0 file
      RMDir /r "$INSTDIR\$1"
      Goto next
    file:
      Delete "$INSTDIR\$1"
    next:
    FindNext $0 $1
    Goto entry
  entries_done:
  FindClose $0
  ; Both only when empty. The uninstaller that started this copy may still be ending: until
  ; it has, its deleted file keeps the folder from being empty, so try again for a while.
  RMDir "$INSTDIR\Screenshots"
  IfFileExists "$INSTDIR\Screenshots\*.*" folder_done
  StrCpy $2 0
  remove_folder:
    RMDir "$INSTDIR"
    IfFileExists "$INSTDIR\*.*" 0 folder_done
    IntOp $2 $2 + 1
    IntCmp $2 50 folder_done
    Sleep 200
    Goto remove_folder
  folder_done:

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
