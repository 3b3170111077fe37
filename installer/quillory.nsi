; Quillory's installer and uninstaller: for one user by default, without elevation; for all
; users with /ALLUSERS, elevated. The Windows work is QuilloryInstallerHelper's (installer/helper).
; makensis -DARCH=x86-ansi (shipped)|amd64-unicode (the tests') -DPLUGIN_DIR=<both plug-ins> -DVERSION=<v>
;   -DQUILLORY_EXE=<Quillory.exe> -DOUT_FILE=<setup.exe> [-DSIGN_COMMAND=<signs the file named after it>]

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
!include "WordFunc.nsh"
!include "MUI2.nsh"
!include "x64.nsh"
!addincludedir "${__FILEDIR__}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Quillory"
!define INSTALL_FAILED 2  ; exit code of a refused or failed run
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010  ; work left for the next restart (Windows' code)
!define REPORT_REFERENCE "$WINDIR"  ; the Windows folder dates the system installation
; In the caller's %LOCALAPPDATA% (never the shared temporary folder, which any user may
; write for SYSTEM), a copy of Uninstall.exe that can delete the original. Not the data folder.
!define UNINSTALL_COPY "Quillory-uninstall"
Name "Quillory"
Caption "Quillory Setup"
UninstallCaption "Quillory Uninstall"
OutFile "${OUT_FILE}"
; Everything Quillory keeps is the user's own; /ALLUSERS needs an administrator, and only
; an interactive run asks for elevation (README, "Installing Quillory").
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
; The mode: $AllUsers, the shell folders and SHCTX follow it. Only the exact /ALLUSERS counts
; (GetOptions also finds /ALLUSERSX: refused). Without an administrator's token an interactive
; run asks for elevation and ends with that run's exit code; a silent one is refused.
!macro CHOOSE_MODE
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${If} ${Errors}
    ; Scheduling a deletion at the restart needs an administrator's token (MoveFileEx,
    ; MOVEFILE_DELAY_UNTIL_REBOOT, Remarks), so for one user nothing is ever left for it.
    StrCpy $AtRestart "now"
    SetShellVarContext current
  ${ElseIf} $R1 != ""
    !insertmacro REFUSE "Unknown switch /ALLUSERS$R1: use /ALLUSERS alone to install or remove Quillory for all users."
  ${Else}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      ${IfNot} ${Silent}
        QuilloryInstallerHelper::RunElevated
        Pop $R1
        ${IfThen} $R1 == "cancelled" ${|} StrCpy $R1 ${INSTALL_FAILED} ${|}  ; the user said no
        IntOp $R2 $R1 + 0
        ${If} "$R2" == "$R1"  ; the elevated run's exit code (signed, as ExecWait's), else "error <n>"
          SetErrorLevel $R1
          Quit
        ${EndIf}
      ${EndIf}
      !insertmacro REFUSE "Installing or removing Quillory for all users (/ALLUSERS) needs an elevated run as an administrator. Start it from an elevated prompt, or leave out /ALLUSERS to work for your own account only."
    ${EndIf}
    StrCpy $AllUsers 1
    StrCpy $ModeSwitch " /ALLUSERS"
    StrCpy $AtRestart "restart"
    SetShellVarContext all
  ${EndIf}
!macroend
; Each Quillory of this folder or the last one's asked to exit, waited for (bounded); $R0: "none",
; "ended", "running" or, for all users only (as SYSTEM all are), "elsewhere": in another session.
!macro END_QUILLORY
  QuilloryInstallerHelper::EndQuillory "$INSTDIR" "$PreviousDir"
  Pop $R0
  ${IfThen} $R0 == "ended" ${|} StrCpy $QuilloryWasRunning 1 ${|}
  ${If} $R0 == "elsewhere"
  ${AndIf} $AllUsers != 1
    !insertmacro REFUSE "Quillory of $INSTDIR is running in another session of this computer (another user's, or yours signed in again), so nothing was changed. Exit Quillory there or sign that session out, then try again."
  ${ElseIf} $R0 != "none"
  ${AndIf} $R0 != "ended"
  ${AndIf} $R0 != "running"
  ${AndIf} $R0 != "elsewhere"
    !insertmacro REFUSE "The programs running from $INSTDIR could not be listed, so nothing was changed."
  ${EndIf}
!macroend
; VAR spelled the one full way: no "/", ".." or trailing "\" (installer/helper/path_win.h);
; a path that this installer's character set cannot hold is refused.
!macro NORMALISE VAR
  StrCpy $R9 "${VAR}"
  QuilloryInstallerHelper::NormalisePath "${VAR}"
  Pop ${VAR}
  ${If} ${VAR} == ""
  ${OrIf} ${VAR} == "error"
    !insertmacro REFUSE "The folder $R9 cannot be used: its name cannot be spelled in full, or holds characters that this installer cannot write. Choose another folder."
  ${EndIf}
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
    QuilloryInstallerHelper::UserProgramFiles  ; "" (or "error") when it cannot be named
    Pop $R2
    ${If} $R2 == ""
    ${OrIf} $R2 == "error"
      StrCpy $R2 "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $INSTDIR "$R2\Quillory"
    ${IfNotThen} ${Silent} ${|} StrCpy $R8 "page" ${|}  ; a default with % is changed on the page
  ${EndIf}
  Call CheckFolder
FunctionEnd

; Refusals, again in the section (the directory page may change $INSTDIR): /D= elsewhere
; leaves the last installation behind; a file of ours pending deletion goes at the restart.
Function CheckFolder
  !insertmacro NORMALISE $INSTDIR
  ; cmd expands %NAME% in the silent uninstall's command line (see QuietUninstallCommand).
  ${WordReplace} "$INSTDIR" "%" "" "+" $R5
  Call QuietUninstallCommand
  StrLen $R4 $R0
  IntOp $R4 $R4 + 1  ; a command cut at NSIS's string size fills it
  ReadEnvStr $R6 LOCALAPPDATA  ; never the uninstaller copy's folder (it is emptied)
  StrCpy $R6 "$R6\${UNINSTALL_COPY}\"
  StrLen $R7 $R6
  StrCpy $R7 "$INSTDIR\" $R7
  ${If} $R5 != $INSTDIR
  ${OrIf} $R4 >= ${NSIS_MAX_STRLEN}
  ${OrIf} $R7 == $R6
  ${AndIf} $R8 != "page"
    !insertmacro REFUSE "Quillory cannot be installed into $INSTDIR: its silent uninstall command cannot carry this folder (a name with %, too long a path, or the uninstaller's own folder). Choose another folder."
  ${EndIf}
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
  ${IfThen} $AllUsers != 1 ${|} Exec `"$INSTDIR\Quillory.exe"` ${|}
FunctionEnd
; Ends the installation as failed: the new files deleted, nothing after (the entry) written.
!macro FAIL_INSTALL TEXT
  Delete "$INSTDIR\*.exe.new"
  DetailPrint "${TEXT}"
  SetErrorLevel ${INSTALL_FAILED}
  Abort "${TEXT}"
!macroend

!include "quiet_uninstall_command.nsh"  ; Function QuietUninstallCommand
Section "Quillory"
  StrCpy $R8 ""
  Call CheckFolder
  SetOutPath "$INSTDIR"
  ; Interactively the user may close Quillory and retry. Silently for all users, or in another
  ; session, a program that still runs is updated through the rename, deleted at the restart;
  ; for one user that deletion cannot be scheduled, so the update is refused.
  ${Do}
    !insertmacro END_QUILLORY
    ${IfThen} $R0 != "running" ${|} ${Break} ${|}
    ${If} ${Silent}
    ${AndIf} $AllUsers == 1
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quillory is still running and cannot be updated.$\n$\nClose Quillory, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${INSTALL_FAILED}
    Abort "Quillory is still running; nothing was changed."
    retry:
  ${Loop}
  ; Unpacked beside the old files first, so that a failed unpacking changes nothing; then
  ; both put in place, or neither (installer/helper/file_replacement.h).
  Delete "$INSTDIR\*.exe.new"
  Delete "$INSTDIR\*.exe.*.old"  ; left by an update for one user while the old one ran
  ClearErrors
  File "/oname=Quillory.exe.new" "${QUILLORY_EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro FAIL_INSTALL "Quillory.exe and Uninstall.exe could not be written to $INSTDIR."
  ${EndIf}
  QuilloryInstallerHelper::ReplaceBothWithNew "$INSTDIR\Uninstall.exe" "$INSTDIR\Quillory.exe" "$AtRestart"
  Pop $1
  Pop $2
  ${If} $1 == "restart"
    SetRebootFlag true
    DetailPrint "An old file is still in use: it is removed when Windows restarts ($2)."
  ${ElseIf} $1 == "left"
    DetailPrint "An old file is still in use: it is deleted by the next update, or delete it later ($2)."
  ${ElseIf} $1 != "done"
    !insertmacro FAIL_INSTALL "Quillory.exe or Uninstall.exe is in use and could not be replaced ($2)."
  ${EndIf}
  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"$ModeSwitch _?=$INSTDIR'
  Call QuietUninstallCommand
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" $R0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0  ; in KB
  Corvanta_NSIS_Plugin::Upload_Info "install" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${IfThen} ${RebootFlag} ${|} SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED} ${|}
  ; Silently, Quillory is started again only when it ran before and its new file is in place.
  ${If} ${Silent}
  ${AndIf} $QuilloryWasRunning == 1
  ${AndIfNot} ${RebootFlag}
    Call StartQuillory
  ${EndIf}
SectionEnd

; Run from the program folder (UninstallString, _?= in place) the uninstaller cannot delete
; its own file: interactively it starts a copy in %LOCALAPPDATA% and ends (nobody
; waits); silently it is refused, as it cannot finish. QuietUninstallString runs a copy.
Function un.onInit
  !insertmacro CHOOSE_MODE
  !insertmacro NORMALISE $INSTDIR
  StrCpy $R1 $EXEDIR
  !insertmacro NORMALISE $R1
  ${If} $R1 == $INSTDIR
    ${If} ${Silent}
      !insertmacro REFUSE "Uninstall.exe cannot remove itself from $INSTDIR. Run the command that the uninstall entry names as QuietUninstallString."
    ${EndIf}
    ClearErrors
    ReadEnvStr $R2 LOCALAPPDATA  ; the caller's own, as in QuietUninstallCommand
    StrCpy $R2 "$R2\${UNINSTALL_COPY}"
    ${IfNot} ${Errors}
      RMDir /r "$R2"  ; an earlier copy, once it has ended
      SetOutPath "$R2"  ; the copy's working folder: never the program folder
      CopyFiles /SILENT "$EXEPATH" "$R2"
    ${EndIf}
    ${IfNotThen} ${Errors} ${|} Exec `"$R2\Uninstall.exe"$ModeSwitch _?=$INSTDIR` ${|}
    ${If} ${Errors}
      !insertmacro REFUSE "Uninstall.exe could not be copied to $R2 and started from there, so nothing was removed."
    ${EndIf}
    SetErrorLevel 0  ; a Quit in .onInit otherwise ends with 2
    Quit
  ${EndIf}
FunctionEnd
; FILE removed now, else (all users only) at the next restart (helper/file_replacement.h);
; one still there ends the uninstallation, Uninstall.exe and the entry kept for another try.
!macro UN_REMOVE FILE
  QuilloryInstallerHelper::RemoveFile "${FILE}" "$AtRestart"
  Pop $1
  Pop $2
  ${If} $1 == "restart"
    SetRebootFlag true
  ${ElseIf} $1 != "done"
    !insertmacro REFUSE "${FILE} is in use and could not be removed. Close every program that uses it, then remove Quillory again."
  ${EndIf}
!macroend
Section "Uninstall"
  !insertmacro END_QUILLORY
  ${IfThen} $R0 == "elsewhere" ${|} StrCpy $R0 "running" ${|}
  ${If} $R0 == "running"
  ${AndIf} $AllUsers != 1
    !insertmacro REFUSE "Quillory is still running and could not be ended, so nothing was removed. Close Quillory, then remove it again."
  ${EndIf}
  ${IfThen} $R0 == "running" ${|} DetailPrint "Quillory is still running: its files are removed at the restart." ${|}
  ; The program first: for one user a file in use stays, and then nothing else is removed.
  ${IfThen} $AllUsers == 1 ${|} Delete /REBOOTOK "$INSTDIR\*.exe.*.old" ${|}
  Delete "$INSTDIR\*.exe.*.old"
  !insertmacro UN_REMOVE "$INSTDIR\Quillory.exe"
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
  ${IfThen} ${FileExists} "$LOCALAPPDATA\Quillory\*.*" ${|} DetailPrint "$LOCALAPPDATA\Quillory was left: remove it when Quillory no longer runs." ${|}
  ${IfThen} $AllUsers == 1 ${|} SetShellVarContext all ${|}
  ; This copy runs from its own folder, so Uninstall.exe goes now like any file.
  !insertmacro UN_REMOVE "$INSTDIR\Uninstall.exe"
  ; NSIS sets its restart flag for /REBOOTOK whether or not the folder can ever go, so only
  ; when our own files wait for the restart; else a folder still there holds foreign files.
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
    ${IfThen} ${FileExists} "$INSTDIR\*.*" ${|} DetailPrint "$INSTDIR was left: it holds files that Quillory did not install." ${|}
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
