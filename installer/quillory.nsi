; Quillory's installer and uninstaller: for one user by default, without elevation; for all
; users with /ALLUSERS when started elevated. The Windows work is QuilloryInstallerHelper's
; (installer/helper). One NSIS target per run (absolute paths; see installer/CMakeLists.txt):
;   makensis -DARCH=x86-ansi|amd64-unicode -DPLUGIN_DIR=<folder of both plug-in DLLs>
;            -DQUILLORY_EXE=<Quillory.exe> -DVERSION=<version> -DOUT_FILE=<setup.exe>
;            [-DSIGN_COMMAND=<signs the file named after it>] quillory.nsi
; x86-ansi is shipped; amd64-unicode is the 64-bit build's, which the tests run under Wine.

!ifndef ARCH | PLUGIN_DIR | QUILLORY_EXE | OUT_FILE | VERSION
  !error "ARCH, PLUGIN_DIR, QUILLORY_EXE, OUT_FILE and VERSION must be defined"
!endif
; One version: the program's version resource must say the version this installer shows.
!getdllversion "${QUILLORY_EXE}" PROGRAM_VERSION_
!if "${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}" != "${VERSION}"
  !error "Quillory.exe is version ${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}, the installer ${VERSION}"
!endif

!if "${ARCH}" == "amd64-unicode"
  Unicode true
  Target amd64-unicode
  !define MACHINE_PROGRAM_FILES "$PROGRAMFILES64"
!else if "${ARCH}" == "x86-ansi"
  Unicode false
  Target x86-ansi
  !define MACHINE_PROGRAM_FILES "$PROGRAMFILES"
!else
  !error "ARCH must be x86-ansi or amd64-unicode"
!endif
!addplugindir /${ARCH} "${PLUGIN_DIR}"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Quillory"
!define INSTALL_FAILED 2  ; exit code of a refused or failed run
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010  ; work left for the next restart (Windows' code)
; The last copy of a waiting uninstaller waits this long for it, then tries 5 s to delete it.
!define LAST_COPY_WAIT_MS 120000
!define LAST_COPY_TRIES 20
!define REPORT_REFERENCE "$WINDIR"  ; the Windows folder dates the system installation

Name "Quillory"
Caption "Quillory Setup"
UninstallCaption "Quillory Uninstall"
OutFile "${OUT_FILE}"
; Everything Quillory keeps is the user's own; /ALLUSERS needs a caller that is already
; elevated (a deployment tool, an elevated prompt) and never asks for it.
RequestExecutionLevel user
SetCompressor /SOLID lzma
AllowSkipFiles off  ; a file that cannot be written ends the installation, never skipped
SetDateSave off  ; reproducible: no file times stored
; A signed release signs the uninstaller before it is packed, then the installer;
; makensis stops unless the command returns 0.
!ifdef SIGN_COMMAND
  !uninstfinalize `${SIGN_COMMAND} "%1"` = 0
  !finalize `${SIGN_COMMAND} "%1"` = 0
!endif

Var AllUsers            ; 1 with /ALLUSERS: Program Files, HKLM, the common Start menu
Var ModeSwitch          ; " /ALLUSERS" with /ALLUSERS, else empty, for the uninstaller
Var QuilloryWasRunning  ; 1 when a running Quillory was asked to exit
Var PreviousDir         ; the last installation's folder in this mode, else empty
Var WaitingUninstaller  ; 1 in the copy that a silent uninstaller waits for
Var AtRestart           ; "restart" for all users: a file in use may go at the restart; else "now"

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillory"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuillory
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpdate
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW OfferStartForOneUserOnly
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quillory"
VIAddVersionKey "CompanyName" "Corvanta"
VIAddVersionKey "FileDescription" "Quillory Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Corvanta"

; Ends the run as refused with TEXT, before anything has changed.
!macro REFUSE TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${INSTALL_FAILED}
  Quit
!macroend

; The mode from the command line: $AllUsers, the shell folders and SHCTX (HKCU or HKLM)
; follow it. /ALLUSERS without administrator rights is refused before anything changes.
!macro CHOOSE_MODE
  ${GetParameters} $R0  ; kept in $R0 for the caller
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      !insertmacro REFUSE "Installing or removing Quillory for all users (/ALLUSERS) needs an elevated run as an administrator. Start it from an elevated prompt, or leave out /ALLUSERS to work for your own account only."
    ${EndIf}
    StrCpy $AllUsers 1
    StrCpy $ModeSwitch " /ALLUSERS"
    StrCpy $AtRestart "restart"
    SetShellVarContext all
  ${Else}
    ; Scheduling a deletion at the restart needs an administrator's token (MoveFileEx,
    ; MOVEFILE_DELAY_UNTIL_REBOOT, Remarks), so for one user nothing is ever left for it.
    StrCpy $AtRestart "now"
    SetShellVarContext current
  ${EndIf}
!macroend

; Each Quillory of this folder or the last one's asked to exit, waited for (bounded); $R0:
; "none", "ended" or "running".
!macro END_QUILLORY
  QuilloryInstallerHelper::EndQuillory "$INSTDIR" "$PreviousDir"
  Pop $R0
  ${IfThen} $R0 == "ended" ${|} StrCpy $QuilloryWasRunning 1 ${|}
!macroend

; VAR spelled the one full way: no "/", ".." or trailing "\" (installer/helper/path_win.h).
!macro NORMALISE VAR
  QuilloryInstallerHelper::NormalisePath "${VAR}"
  Pop ${VAR}
!macroend

Function .onInit
  !insertmacro CHOOSE_MODE
  ; The other mode's installation: the two never hold Quillory at once.
  ${If} $AllUsers == 1
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R3 "for your account in $R2. Remove it first (Settings, Apps), then install for all users."
  ${Else}
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R3 "for all users in $R2. Update it with /ALLUSERS from an elevated prompt, or remove it first."
  ${EndIf}
  ${If} $R2 != ""
    !insertmacro REFUSE "Quillory is already installed $R3"
  ${EndIf}
  ReadRegStr $PreviousDir SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ; Without /D=: the last installation's folder, else the mode's default.
  ${If} $PreviousDir != ""
    !insertmacro NORMALISE $PreviousDir
    ${IfThen} $INSTDIR == "" ${|} StrCpy $INSTDIR $PreviousDir ${|}
  ${ElseIf} $INSTDIR != ""
  ${ElseIf} $AllUsers == 1
    StrCpy $INSTDIR "${MACHINE_PROGRAM_FILES}\Quillory"
  ${Else}
    QuilloryInstallerHelper::UserProgramFiles
    Pop $R2
    ${IfThen} $R2 == "" ${|} StrCpy $R2 "$LOCALAPPDATA\Programs" ${|}
    StrCpy $INSTDIR "$R2\Quillory"
  ${EndIf}
  Call CheckFolder
FunctionEnd

; Refusals, again in the section (the directory page may change $INSTDIR): /D= elsewhere
; leaves the last installation behind; a file of ours pending deletion goes at the restart.
Function CheckFolder
  !insertmacro NORMALISE $INSTDIR
  ${If} $PreviousDir != ""
  ${AndIf} ${FileExists} "$PreviousDir\Quillory.exe"
  ${AndIf} $PreviousDir != $INSTDIR  ; StrCmp ignores case, as Windows' paths do
    !insertmacro REFUSE "Quillory is installed in $PreviousDir. Uninstall it first, or install into that folder."
  ${EndIf}
  QuilloryInstallerHelper::FilesPendingAtRestart "$INSTDIR"
  Pop $R0
  ${If} $R0 == "yes"
    !insertmacro REFUSE "Files of an earlier Quillory in $INSTDIR are deleted when Windows restarts. Restart Windows first, then install Quillory."
  ${ElseIf} $R0 != "no"
    !insertmacro REFUSE "The list of files that Windows changes at its next restart (PendingFileRenameOperations in HKLM\SYSTEM\CurrentControlSet\Control\Session Manager) could not be read. Restart Windows first, then install Quillory."
  ${EndIf}
FunctionEnd
Function SkipDirectoryOnUpdate  ; in a page's pre function, Abort skips it (NSIS manual, "Page")
  ${IfThen} $PreviousDir != "" ${|} Abort ${|}
FunctionEnd

; The program is started for one user only: elevated, it would run with the wrong account.
Function OfferStartForOneUserOnly
  ${If} $AllUsers == 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd
Function StartQuillory
  ${If} $AllUsers != 1
    Exec '"$INSTDIR\Quillory.exe"'
  ${EndIf}
FunctionEnd

; Ends the installation as failed: the new files deleted, nothing after (the entry) written.
!macro FAIL_INSTALL TEXT
  Delete "$INSTDIR\*.exe.new"
  DetailPrint "${TEXT}"
  SetErrorLevel ${INSTALL_FAILED}
  Abort "${TEXT}"
!macroend

; $R0.new put in the place of $R0, never leaving neither (installer/helper/file_replacement.h).
; Only the helper's positive words go on; anything else ("failed", "error") fails.
Function ReplaceWithNew
  QuilloryInstallerHelper::ReplaceWithNew "$R0" "$AtRestart"
  Pop $1
  Pop $2
  ${If} $1 == "done"
  ${ElseIf} $1 == "restart"
    SetRebootFlag true
    DetailPrint "The old $R0 is still in use: it is removed when Windows restarts."
  ${ElseIf} $1 == "left"
    DetailPrint "The old $R0 is still in use: it is deleted by the next update, or delete $2 later."
  ${Else}
    !insertmacro FAIL_INSTALL "$R0 is in use and could not be replaced."
  ${EndIf}
FunctionEnd

Section "Quillory"
  Call CheckFolder
  SetOutPath "$INSTDIR"
  ; Interactively the user may close Quillory and retry. Silently for all users, a program
  ; that still runs is updated through the rename, its old file deleted at the restart;
  ; for one user that deletion cannot be scheduled, so the update is refused.
  ${Do}
    !insertmacro END_QUILLORY
    ${If} $R0 != "running"
      ${Break}
    ${EndIf}
    ${If} ${Silent}
    ${AndIf} $AllUsers == 1
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quillory is still running and cannot be updated.$\n$\nClose Quillory, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${INSTALL_FAILED}
    Abort "Quillory is still running; nothing was changed."
    retry:
  ${Loop}
  ; Unpacked beside the old files first, so that a failed unpacking changes nothing; the
  ; uninstaller goes in before the program, since every uninstaller removes every version.
  Delete "$INSTDIR\*.exe.new"
  Delete "$INSTDIR\*.exe.*.old"  ; left by an update for one user while the old one ran
  ClearErrors
  File "/oname=Quillory.exe.new" "${QUILLORY_EXE}"
  ${If} ${Errors}
    !insertmacro FAIL_INSTALL "Quillory.exe could not be written to $INSTDIR."
  ${EndIf}
  WriteUninstaller "$INSTDIR\Uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro FAIL_INSTALL "Uninstall.exe could not be written to $INSTDIR."
  ${EndIf}
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call ReplaceWithNew
  StrCpy $R0 "$INSTDIR\Quillory.exe"
  Call ReplaceWithNew
  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"$ModeSwitch'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe"$ModeSwitch /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0  ; in KB
  Corvanta_NSIS_Plugin::Upload_Info "install" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${IfThen} ${RebootFlag} ${|} SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED} ${|}
SectionEnd

; Silently, Quillory is started again only when it ran before and its new file is in place.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $QuilloryWasRunning == 1
  ${AndIfNot} ${RebootFlag}
    Call StartQuillory
  ${EndIf}
FunctionEnd

; Started as QuietUninstallString says (silently, in place, with _?=), the uninstaller runs
; a copy of itself from the temporary folder, waits for it and passes its exit code on.
; NSIS keeps its own file open (sharing reading only), so a last copy removes Uninstall.exe
; and the folder once this process has ended.
Function un.onInit
  !insertmacro CHOOSE_MODE
  ClearErrors
  ${GetOptions} $R0 "/AFTER=" $R1
  ${IfNot} ${Errors}
    ; The last copy: wait for the uninstaller that started it, then remove its file and
    ; the folder, unless an installation has begun there meanwhile (its files are there).
    QuilloryInstallerHelper::WaitForProcess $R1 ${LAST_COPY_WAIT_MS}
    Pop $R2
    ${ForEach} $R3 1 ${LAST_COPY_TRIES} + 1
      ${If} ${FileExists} "$INSTDIR\Quillory.exe"
      ${OrIf} ${FileExists} "$INSTDIR\Quillory.exe.new"
      ${OrIf} ${FileExists} "$INSTDIR\Uninstall.exe.new"
        Quit
      ${EndIf}
      Delete "$INSTDIR\Uninstall.exe"
      ${IfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
        ${Break}
      ${EndIf}
      Sleep 250
    ${Next}
    ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
      Call un.RemoveUninstallerFolder  ; still held: at the restart
    ${Else}
      RMDir "$INSTDIR"
    ${EndIf}
    Quit
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/WAITED" $R1
  ${IfNotThen} ${Errors} ${|} StrCpy $WaitingUninstaller 1 ${|}
  ${If} ${Silent}
  ${AndIf} $EXEDIR == $INSTDIR
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$PLUGINSDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ClearErrors
      ExecWait '"$PLUGINSDIR\Uninstall.exe"$ModeSwitch /S /WAITED _?=$INSTDIR' $0
      ${IfNot} ${Errors}
        SetErrorLevel $0
        ; A failed removal keeps its uninstaller (and entry) for another try.
        ${If} $0 != 0
        ${AndIf} $0 != ${ERROR_SUCCESS_REBOOT_REQUIRED}
          Quit
        ${EndIf}
        ; The last copy runs from its own file in the temporary folder (left to Windows'
        ; clean-up), not from $PLUGINSDIR, which NSIS would leave for the restart.
        System::Call 'kernel32::GetCurrentProcessId() i .r1'
        StrCpy $R3 "$TEMP\Quillory-uninstall-$1.exe"
        ClearErrors
        CopyFiles /SILENT "$EXEPATH" "$R3"
        ${IfNot} ${Errors}
          Exec '"$R3"$ModeSwitch /S /AFTER=$1 _?=$INSTDIR'
        ${EndIf}
        ${If} ${Errors}
          Call un.RemoveUninstallerFolder  ; no last copy: Uninstall.exe goes at the restart
          ${If} $0 == 0
          ${AndIf} ${RebootFlag}
            SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
          ${EndIf}
        ${EndIf}
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; NSIS sets its restart flag for /REBOOTOK whether or not the deletion could be scheduled,
; so /REBOOTOK only for all users, where the token may schedule it.
Function un.RemoveUninstallerFolder
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call un.DeleteNowOrAtRestart
  ${If} $AllUsers == 1
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
    ${If} ${FileExists} "$INSTDIR\*.*"
      DetailPrint "$INSTDIR was left: it holds files that are not Quillory's."
    ${EndIf}
  ${EndIf}
FunctionEnd

; $R0 removed now, else (all users only) at the next restart
; (installer/helper/file_replacement.h). $1: "done", "restart", or anything else when $R0
; is still there.
Function un.DeleteNowOrAtRestart
  QuilloryInstallerHelper::RemoveFile "$R0" "$AtRestart"
  Pop $1
  Pop $2
  ${If} $1 == "restart"
    SetRebootFlag true
  ${EndIf}
FunctionEnd

; Ends an uninstallation that could not finish: Uninstall.exe and the entry stay so that
; it can be run again.
!macro FAIL_UNINSTALL TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  DetailPrint "${TEXT}"
  SetErrorLevel ${INSTALL_FAILED}
  Quit
!macroend

Section "Uninstall"
  !insertmacro END_QUILLORY
  ${If} $R0 == "running"
    ${If} $AllUsers == 1
      DetailPrint "Quillory is still running: its files are removed at the restart."
    ${Else}
      !insertmacro REFUSE "Quillory is still running and could not be ended, so nothing was removed. Close Quillory, then remove it again."
    ${EndIf}
  ${EndIf}
  ; The program first: for one user a file in use stays, and then nothing else is removed.
  ${If} $AllUsers == 1
    Delete /REBOOTOK "$INSTDIR\*.exe.*.old"
  ${Else}
    Delete "$INSTDIR\*.exe.*.old"
  ${EndIf}
  StrCpy $R0 "$INSTDIR\Quillory.exe"
  Call un.DeleteNowOrAtRestart
  ${If} $1 != "done"
  ${AndIf} $1 != "restart"
    !insertmacro FAIL_UNINSTALL "$R0 is in use and could not be removed, so nothing else was removed. Close every program that uses it, then remove Quillory again."
  ${EndIf}
  Delete "$INSTDIR\*.exe.new"  ; left by an update that failed part way

  ; The running user's own settings go: start with Windows, and the key with the stored ID,
  ; a credential that must not outlive the program. Other users' are theirs (README).
  DeleteRegValue HKCU "${RUN_KEY}" "Quillory"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  ; The data folder, only when no junction or link leads elsewhere, never at the restart.
  SetShellVarContext current
  QuilloryInstallerHelper::IsPlainFolder "$LOCALAPPDATA\Quillory"
  Pop $R1
  ${If} $R1 == "yes"
    Corvanta_NSIS_Plugin::Uninstall_Quillory
    Delete "$LOCALAPPDATA\Quillory\*.*"
    RMDir "$LOCALAPPDATA\Quillory"
  ${EndIf}
  ${If} ${FileExists} "$LOCALAPPDATA\Quillory\*.*"
    DetailPrint "$LOCALAPPDATA\Quillory was left: remove it when Quillory no longer runs."
  ${EndIf}
  ${IfThen} $AllUsers == 1 ${|} SetShellVarContext all ${|}
  ; The uninstaller's own file: kept for the last copy while an uninstaller waits.
  ${If} $WaitingUninstaller == 0
    Call un.RemoveUninstallerFolder
    ${If} $1 != "done"
    ${AndIf} $1 != "restart"
      !insertmacro FAIL_UNINSTALL "$INSTDIR\Uninstall.exe is in use and could not be removed. Close every program that uses it, then remove Quillory again."
    ${EndIf}
  ${EndIf}
  Delete "$SMPROGRAMS\Quillory\Quillory.lnk"
  RMDir "$SMPROGRAMS\Quillory"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  Corvanta_NSIS_Plugin::Upload_Info "uninstall" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
    MessageBox MB_OK|MB_ICONINFORMATION "Some of Quillory's files are still in use. They are removed when Windows restarts." /SD IDOK
  ${EndIf}
SectionEnd
