; Installer and uninstaller of Quillory, built for one NSIS target per run of makensis:
;   makensis -DARCH=x86-ansi|amd64-unicode -DPLUGIN_DIR=<folder of Corvanta_NSIS_Plugin.dll
;            and QuilloryInstallerHelper.dll> -DQUILLORY_EXE=<Quillory.exe> -DVERSION=<version>
;            -DOUT_FILE=<setup.exe> [-DSIGN_COMMAND=<command that signs the file named after it>]
;            quillory.nsi
; Give absolute paths. The build's `installer` target runs it (installer/CMakeLists.txt).
; The shipped installer is x86-ansi with the 32-bit program; amd64-unicode is the same
; script for the 64-bit build, which the tests run under Wine.
; For one user by default, without elevation; for all users with /ALLUSERS, when started
; elevated. The Windows work is done by QuilloryInstallerHelper (installer/helper).

!ifndef ARCH | PLUGIN_DIR | QUILLORY_EXE | OUT_FILE | VERSION
  !error "ARCH, PLUGIN_DIR, QUILLORY_EXE, OUT_FILE and VERSION must be defined"
!endif

; One version: the program's version resource must carry the version this installer shows.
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
; Exit code of a refused or failed run.
!define INSTALL_FAILED 2
; Exit code of a run that leaves work for the next restart (Windows' own convention).
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
; The last copy of a waiting uninstaller waits this long for it to end, then tries to
; delete its file for up to five seconds.
!define LAST_COPY_WAIT_MS 120000
!define LAST_COPY_TRIES 20
; The report's reference path: the Windows folder dates the system installation.
!define REPORT_REFERENCE "$WINDIR"

Name "Quillory"
Caption "Quillory Setup"
UninstallCaption "Quillory Uninstall"
OutFile "${OUT_FILE}"
; Everything Quillory keeps is the user's own; /ALLUSERS needs a caller that is already
; elevated (a deployment tool, an elevated prompt) and never asks for it.
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written ends the installation instead of being skipped silently.
AllowSkipFiles off
; Reproducible: no file times stored with the files.
SetDateSave off
; A signed release signs the uninstaller before it is packed, then the installer;
; makensis stops unless the command returns 0.
!ifdef SIGN_COMMAND
  !uninstfinalize `${SIGN_COMMAND} "%1"` = 0
  !finalize `${SIGN_COMMAND} "%1"` = 0
!endif

Var AllUsers            ; 1 with /ALLUSERS: Program Files, HKLM, the common Start menu
Var QuilloryWasRunning  ; 1 when a running Quillory was asked to exit
Var OldFile             ; where the file being replaced was moved aside, else empty
Var PreviousDir         ; the last installation's folder in this mode, else empty
Var WaitingUninstaller  ; 1 in the copy that a silent uninstaller waits for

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

; Ends the run as refused or failed with TEXT, before or without any change it names.
!macro REFUSE TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${INSTALL_FAILED}
  Quit
!macroend

; The mode from the command line: $AllUsers, the shell folders and SHCTX (HKCU or HKLM)
; follow it. /ALLUSERS without administrator rights is refused before anything changes.
!macro CHOOSE_MODE
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      !insertmacro REFUSE "Installing or removing Quillory for all users (/ALLUSERS) needs an elevated run as an administrator. Start it from an elevated prompt, or leave out /ALLUSERS to work for your own account only."
    ${EndIf}
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; Every running Quillory of this installation (or of the last one's folder) asked to exit
; and waited for, bounded; $R0: "none", "ended" or "running".
!macro END_QUILLORY
  QuilloryInstallerHelper::EndQuillory "$INSTDIR" "$PreviousDir"
  Pop $R0
  ${If} $R0 == "ended"
    StrCpy $QuilloryWasRunning 1
  ${EndIf}
!macroend

; $0, a path, spelled the one full way (QuilloryInstallerHelper::NormalisePath).
!macro NORMALISE VAR
  QuilloryInstallerHelper::NormalisePath "${VAR}"
  Pop ${VAR}
!macroend

Function .onInit
  StrCpy $QuilloryWasRunning 0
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
  ${If} $INSTDIR == ""  ; no /D=: the last installation's folder, else the mode's default
    ${If} $PreviousDir != ""
      StrCpy $INSTDIR $PreviousDir
    ${ElseIf} $AllUsers == 1
      StrCpy $INSTDIR "${MACHINE_PROGRAM_FILES}\Quillory"
    ${Else}
      ; FOLDERID_UserProgramFiles, where per-user programs go.
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Quillory"
    ${EndIf}
  ${EndIf}
  ${If} $PreviousDir != ""
    !insertmacro NORMALISE $PreviousDir
  ${EndIf}
  Call CheckFolder
FunctionEnd

; Refusals that leave everything as it was, run again in the section since the directory
; page may have changed $INSTDIR. An update that /D= sends elsewhere would leave the last
; installation's program behind; a file of ours pending deletion at the restart would be
; deleted by name then, after this installation put it back.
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

Function SkipDirectoryOnUpdate
  ${If} $PreviousDir != ""
    Abort  ; in a page's pre function, Abort skips the page (NSIS manual, "Page")
  ${EndIf}
FunctionEnd

; Only for one user is the program started by the installer: an elevated installer would
; start it with its own rights, as another account, or as SYSTEM.
Function OfferStartForOneUserOnly
  ${If} $AllUsers == 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function StartQuillory
  ${If} $AllUsers == 0
    Exec '"$INSTDIR\Quillory.exe"'
  ${EndIf}
FunctionEnd

; Ends the installation as failed: the new files are deleted, nothing after this point
; (the uninstall entry in particular) is written.
!macro FAIL_INSTALL TEXT
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  DetailPrint "${TEXT}"
  SetErrorLevel ${INSTALL_FAILED}
  Abort "${TEXT}"
!macroend

; $1, a unique name for $R0 moved aside: the tick count, unsigned.
!macro ASIDE_NAME
  System::Call 'kernel32::GetTickCount() i .r1'
  IntFmt $1 "%u" $1
  StrCpy $1 "$R0.$1.old"
!macroend

; Puts $R0.new in the place of $R0 without ever leaving neither: the old file is renamed
; aside first (Windows lets a running program's file be renamed, never deleted or
; overwritten), the new one takes its name, and only then is the old one deleted, at the
; next restart while a program still runs from it. A failed step puts the old file back.
Function ReplaceWithNew
  StrCpy $OldFile ""
  ${If} ${FileExists} "$R0"
    !insertmacro ASIDE_NAME
    StrCpy $OldFile $1
    ClearErrors
    Rename "$R0" "$OldFile"
    ${If} ${Errors}
      !insertmacro FAIL_INSTALL "$R0 is in use and could not be replaced."
    ${EndIf}
  ${EndIf}
  ClearErrors
  Rename "$R0.new" "$R0"
  ${If} ${Errors}
    ${If} $OldFile != ""
      Rename "$OldFile" "$R0"
    ${EndIf}
    !insertmacro FAIL_INSTALL "The new $R0 could not be put in place."
  ${EndIf}
  ${If} $OldFile != ""
    ClearErrors
    Delete "$OldFile"
    ${If} ${Errors}
      Call DeleteAtRestart
    ${EndIf}
  ${EndIf}
  ClearErrors
FunctionEnd

; $OldFile deleted at the next restart. Not Delete /REBOOTOK: NSIS sets neither the error
; flag nor a result when MoveFileEx fails (MoveFileOnReboot in NSIS's util.c).
Function DeleteAtRestart
  System::Call 'kernel32::MoveFileEx(t "$OldFile", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r1'
  ${If} $1 != 0
    SetRebootFlag true
    DetailPrint "$OldFile is still in use: it is removed when Windows restarts."
  ${Else}
    DetailPrint "$OldFile could not be marked for removal: delete it later."
  ${EndIf}
FunctionEnd
Function un.DeleteAtRestart
  System::Call 'kernel32::MoveFileEx(t "$OldFile", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r1'
  ${If} $1 != 0
    SetRebootFlag true
  ${Else}
    DetailPrint "$OldFile could not be marked for removal: delete it later."
  ${EndIf}
FunctionEnd

Section "Quillory"
  Call CheckFolder
  SetOutPath "$INSTDIR"
  ; Interactively the user may close Quillory and retry, or cancel; silently, a program
  ; that still runs is updated through the rename above.
  ${Do}
    !insertmacro END_QUILLORY
    ${If} $R0 != "running"
    ${OrIf} ${Silent}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quillory is still running and cannot be updated.$\n$\nClose Quillory, then choose Retry." IDRETRY retry
    SetErrorLevel ${INSTALL_FAILED}
    Abort "Quillory is still running; nothing was changed."
    retry:
  ${Loop}
  ; Unpacked beside the old files first, so that a failed unpacking changes nothing; the
  ; uninstaller goes in before the program, since every uninstaller removes every version.
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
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
  StrCpy $R1 ""
  ${IfThen} $AllUsers == 1 ${|} StrCpy $R1 " /ALLUSERS" ${|}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"$R1'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe"$R1 /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0  ; in KB

  Corvanta_NSIS_Plugin::Upload_Info "install" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
  ${EndIf}
SectionEnd

; Silently, Quillory is started again only when it ran before, for one user, and only
; once its new file is in place.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $QuilloryWasRunning == 1
  ${AndIfNot} ${RebootFlag}
    Call StartQuillory
  ${EndIf}
FunctionEnd

; Started as the uninstall entry's QuietUninstallString says (silently, in place, with
; _?=), the uninstaller runs a copy of itself from the temporary folder, waits for it and
; passes its exit code on. NSIS keeps its own file open while it runs, sharing reading
; only, so Uninstall.exe cannot be deleted while this waits: a last copy removes it and
; the folder as soon as this process has ended.
Function un.onInit
  StrCpy $QuilloryWasRunning 0
  StrCpy $WaitingUninstaller 0
  StrCpy $PreviousDir ""
  !insertmacro CHOOSE_MODE
  ${GetParameters} $R0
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
  ${IfNot} ${Errors}
    StrCpy $WaitingUninstaller 1
  ${EndIf}
  StrCpy $R2 ""
  ${IfThen} $AllUsers == 1 ${|} StrCpy $R2 " /ALLUSERS" ${|}
  ${If} ${Silent}
  ${AndIf} $EXEDIR == $INSTDIR
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$PLUGINSDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ClearErrors
      ExecWait '"$PLUGINSDIR\Uninstall.exe"$R2 /S /WAITED _?=$INSTDIR' $0
      ${IfNot} ${Errors}
        SetErrorLevel $0
        ; A failed removal keeps its uninstaller (and entry) for another try.
        ${If} $0 != 0
        ${AndIf} $0 != ${ERROR_SUCCESS_REBOOT_REQUIRED}
          Quit
        ${EndIf}
        ; The last copy runs from a file of its own in the temporary folder, not from
        ; $PLUGINSDIR: NSIS would leave a running file there for deletion at the restart.
        ; It is left in the temporary folder, which Windows' clean-up empties.
        System::Call 'kernel32::GetCurrentProcessId() i .r1'
        StrCpy $R3 "$TEMP\Quillory-uninstall-$1.exe"
        ClearErrors
        CopyFiles /SILENT "$EXEPATH" "$R3"
        ${IfNot} ${Errors}
          Exec '"$R3"$R2 /S /AFTER=$1 _?=$INSTDIR'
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

Function un.RemoveUninstallerFolder
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call un.DeleteNowOrAtRestart
  RMDir /REBOOTOK "$INSTDIR"
FunctionEnd

; Deletes the file $R0, else renames it to a unique name and deletes that at the next
; restart: a delete at restart goes by name, so scheduling $R0 itself would delete the
; file of an installation made into the same folder before the restart. The uninstaller's
; own file cannot be renamed while NSIS holds it open: only then is the name scheduled.
Function un.DeleteNowOrAtRestart
  Delete "$R0"
  ${If} ${FileExists} "$R0"
    !insertmacro ASIDE_NAME
    StrCpy $OldFile $1
    ClearErrors
    Rename "$R0" "$OldFile"
    ${If} ${Errors}
      Delete /REBOOTOK "$R0"
    ${Else}
      Call un.DeleteAtRestart
    ${EndIf}
  ${EndIf}
  ClearErrors
FunctionEnd

Section "Uninstall"
  !insertmacro END_QUILLORY
  ${If} $R0 == "running"
    DetailPrint "Quillory is still running: its files are removed when Windows restarts."
  ${EndIf}

  ; The running user's own settings go with the program: start with Windows, and the key
  ; that holds the stored ID, a credential that must not outlive the program. Other users'
  ; settings and data are theirs to remove (README).
  DeleteRegValue HKCU "${RUN_KEY}" "Quillory"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  ; The data folder, only when no junction or link leads elsewhere, never at the restart
  ; (by then it may lead anywhere): the plug-in's clean-up, then whatever it left.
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

  Delete /REBOOTOK "$INSTDIR\Quillory.exe.*.old"
  Delete /REBOOTOK "$INSTDIR\Uninstall.exe.*.old"
  StrCpy $R0 "$INSTDIR\Quillory.exe"
  Call un.DeleteNowOrAtRestart
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  ; The uninstaller's own file: kept for the last copy while an uninstaller waits.
  ${If} $WaitingUninstaller == 0
    Call un.RemoveUninstallerFolder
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
