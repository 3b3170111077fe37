; Installer and uninstaller of Quillory, built for one NSIS target per run of makensis:
;   makensis -DARCH=x86-ansi|amd64-unicode -DPLUGIN_DIR=<folder of Corvanta_NSIS_Plugin.dll>
;            -DQUILLORY_EXE=<Quillory.exe> -DVERSION=<project version> -DOUT_FILE=<setup.exe>
;            [-DSIGN_COMMAND=<command that signs the file named after it in place>] quillory.nsi
; Give absolute paths: makensis reads them from the script's folder. The build's
; `installer` target runs it with the project version (installer/CMakeLists.txt).
; The shipped installer is x86-ansi with the 32-bit program; amd64-unicode is the same
; script for the 64-bit build, which the tests run under Wine.

!ifndef ARCH | PLUGIN_DIR | QUILLORY_EXE | OUT_FILE | VERSION
  !error "ARCH, PLUGIN_DIR, QUILLORY_EXE, OUT_FILE and VERSION must be defined"
!endif

; One version: the program's version resource must carry the version this installer shows.
!getdllversion "${QUILLORY_EXE}" PROGRAM_VERSION_
!if "${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}" != "${VERSION}"
  !error "Quillory.exe is version ${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}, the installer ${VERSION}"
!endif

; PROCESSENTRY32(W) as tlhelp32.h lays it out for the target; th32ProcessID is at offset 8
; in both. Process32First without a suffix is the ANSI function.
!if "${ARCH}" == "amd64-unicode"
  Unicode true
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Quillory"
  !define PROCESSENTRY32_SIZE 568
  !define PROCESS32_FIRST Process32FirstW
  !define PROCESS32_NEXT Process32NextW
!else if "${ARCH}" == "x86-ansi"
  Unicode false
  Target x86-ansi
  InstallDir "$PROGRAMFILES\Quillory"
  !define PROCESSENTRY32_SIZE 296
  !define PROCESS32_FIRST Process32First
  !define PROCESS32_NEXT Process32Next
!else
  !error "ARCH must be x86-ansi or amd64-unicode"
!endif
!addplugindir /${ARCH} "${PLUGIN_DIR}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Quillory"
!define WINDOW_TITLE "Quillory - Corvanta"
; The main dialog's status line: message boxes of the program share the dialog's class
; and caption, but only the main dialog holds this control.
!define STATUS_CONTROL 170
; The command of the program's tray menu "Exit": it shuts down cleanly.
!define EXIT_COMMAND 193
; Waiting for the program to end: ten seconds in slices of a quarter of a second.
!define EXIT_WAIT_SLICE_MS 250
!define EXIT_WAIT_SLICES 40
; The last copy of a waiting uninstaller waits for it to end (it ends right after starting
; the copy), then tries to delete its file for up to five seconds.
!define LAST_COPY_WAIT_MS 120000
!define LAST_COPY_TRIES 20
!define SYNCHRONIZE 0x00100000
!define IDNO 7
!define WAIT_TIMEOUT 258
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define TH32CS_SNAPPROCESS 2
!define INVALID_HANDLE_VALUE -1
; PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE: granted for other users' processes too
; when the installer runs as an administrator.
!define QUERY_AND_WAIT 0x00101000
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define TOKEN_QUERY 8
!define TOKEN_USER_CLASS 1  ; TokenUser of TOKEN_INFORMATION_CLASS
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400
; (HKEY)(LONG)0x80000002 as winreg.h defines it: sign-extended in a 64-bit pointer.
!define HKEY_LOCAL_MACHINE -2147483646
!define KEY_QUERY_VALUE 1
!define REG_MULTI_SZ 7
!define ERROR_FILE_NOT_FOUND 2
!define SESSION_MANAGER_KEY "SYSTEM\CurrentControlSet\Control\Session Manager"
; Exit code of a failed installation.
!define INSTALL_FAILED 2
; Exit code of a run that leaves work for the next restart (Windows' own convention).
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010
; The report's reference path: the Windows folder dates the system installation.
!define REPORT_REFERENCE "$WINDIR"

Name "Quillory"
Caption "Quillory Setup"
UninstallCaption "Quillory Uninstall"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written ends the installation instead of being skipped silently
; (a silent installer would otherwise answer its own error box with Ignore).
AllowSkipFiles off
; Reproducible: no file times stored with the files, so a rebuild gives the same bytes.
SetDateSave off
; A signed release signs the uninstaller before it is packed into the installer, then the
; installer; makensis stops unless the command returns 0.
!ifdef SIGN_COMMAND
  !uninstfinalize `${SIGN_COMMAND} "%1"` = 0
  !finalize `${SIGN_COMMAND} "%1"` = 0
!endif
; An update goes where the last installation went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

Var QuilloryWasRunning  ; 1 when a running Quillory was asked to exit
Var QuilloryEnded       ; 1 when no Quillory runs any more
Var RunningCount        ; Quillory processes found by the last look
Var ProcessId           ; the process whose windows are answered
Var AskToExit           ; 1 while Exit is to be posted to the main dialogs found
Var OldFile             ; where the file being replaced was moved aside, else empty
Var PreviousDir         ; the last installation's folder, else empty
Var WaitingUninstaller  ; 1 in the copy that a silent uninstaller waits for

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillory"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuilloryAsUser
; An update keeps its folder: the page is shown only for a first installation.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpdate
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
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

; Ending a running Quillory, for the installer (UN empty) and the uninstaller (UN "un.").
; Quillory is found by its executable's path among all processes, not by its window: a
; window is found only on the installer's own desktop, while the program may run in
; another user's session, on a terminal server, or while the installer runs as SYSTEM.
!macro QUILLORY_PROCESS_FUNCTIONS UN
  ; Posts to the windows of process $ProcessId: "Exit" to its main dialog when $AskToExit
  ; is 1, and "No" to each of its prompts. A prompt such as the update offer runs its own
  ; modal loop inside the program's main thread, so the process cannot end while it is
  ; open; "No" is the answer that starts nothing. It can open after Exit was posted
  ; (while the update check's request still runs), so this is repeated while waiting.
  Function ${UN}AnswerWindowsOf
    StrCpy $R6 0
    ${Do}
      FindWindow $R6 "#32770" "${WINDOW_TITLE}" 0 $R6
      ${If} $R6 == 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p R6, *i .R7) i'
      ${If} $R7 == $ProcessId
        System::Call 'user32::GetDlgItem(p R6, i ${STATUS_CONTROL}) p .R8'
        ${If} $R8 != 0
          ${If} $AskToExit == 1
            System::Call 'user32::PostMessage(p R6, i ${WM_COMMAND}, p ${EXIT_COMMAND}, p 0)'
          ${EndIf}
        ${Else}
          System::Call 'user32::GetDlgItem(p R6, i ${IDNO}) p .R8'
          ${If} $R8 != 0
            System::Call 'user32::PostMessage(p R6, i ${WM_COMMAND}, p ${IDNO}, p R8)'
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${Loop}
  FunctionEnd

  ; Walks the running processes (CreateToolhelp32Snapshot, Process32First/Next) and, for
  ; each whose image is $INSTDIR\Quillory.exe, or the last installation's when /D= chose
  ; another folder, and that still runs, answers its windows.
  ; Each process is opened afresh by its id, so a Quillory started again since the last
  ; look is seen, and one that has ended is not. $RunningCount: how many were found.
  Function ${UN}VisitQuilloryProcesses
    StrCpy $RunningCount 0
    System::Call 'kernel32::CreateToolhelp32Snapshot(i ${TH32CS_SNAPPROCESS}, i 0) p .R1'
    ${If} $R1 == ${INVALID_HANDLE_VALUE}
      Return
    ${EndIf}
    System::Alloc ${PROCESSENTRY32_SIZE}
    Pop $R2
    System::Call '*$R2(i ${PROCESSENTRY32_SIZE})'  ; dwSize
    System::Call 'kernel32::${PROCESS32_FIRST}(p R1, p R2) i .R4'
    ${DoWhile} $R4 != 0
      System::Call '*$R2(i, i, i .s)'  ; th32ProcessID
      Pop $ProcessId
      System::Call 'kernel32::OpenProcess(i ${QUERY_AND_WAIT}, i 0, i $ProcessId) p .R3'
      ${If} $R3 != 0
        StrCpy $R5 ""
        ; QueryFullProcessImageName: the Win32 path of the running image.
        System::Call 'kernel32::QueryFullProcessImageName(p R3, i 0, t .R5, *i ${NSIS_MAX_STRLEN}) i .R4'
        ; Compared without regard to case, as Windows does.
        ${If} $R4 == 0
          StrCpy $R4 ""
        ${ElseIf} $R5 == "$INSTDIR\Quillory.exe"
          StrCpy $R4 1
        ${ElseIf} $PreviousDir != ""
        ${AndIf} $R5 == "$PreviousDir\Quillory.exe"
          StrCpy $R4 1
        ${Else}
          StrCpy $R4 ""
        ${EndIf}
        ${If} $R4 == 1
          System::Call 'kernel32::WaitForSingleObject(p R3, i 0) i .R4'
          ${If} $R4 == ${WAIT_TIMEOUT}
            IntOp $RunningCount $RunningCount + 1
            Call ${UN}AnswerWindowsOf
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p R3)'
      ${EndIf}
      System::Call 'kernel32::${PROCESS32_NEXT}(p R1, p R2) i .R4'
    ${Loop}
    System::Free $R2
    System::Call 'kernel32::CloseHandle(p R1)'
  FunctionEnd

  ; Asks every running Quillory of this installation to exit as its tray menu's "Exit"
  ; does, then waits up to ten seconds in short slices, answering its prompts in each.
  ; Sets $QuilloryEnded (1 when none runs any more) and $QuilloryWasRunning.
  Function ${UN}EndQuillory
    StrCpy $AskToExit 1
    StrCpy $R9 0
    ${Do}
      Call ${UN}VisitQuilloryProcesses
      ${If} $RunningCount == 0
      ${OrIf} $R9 >= ${EXIT_WAIT_SLICES}
        ${Break}
      ${EndIf}
      StrCpy $QuilloryWasRunning 1
      StrCpy $AskToExit 0
      Sleep ${EXIT_WAIT_SLICE_MS}
      IntOp $R9 $R9 + 1
    ${Loop}
    ${If} $RunningCount == 0
      StrCpy $QuilloryEnded 1
    ${Else}
      StrCpy $QuilloryEnded 0
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro QUILLORY_PROCESS_FUNCTIONS ""
!insertmacro QUILLORY_PROCESS_FUNCTIONS "un."

; Interactively the user may close Quillory and retry, or cancel; silently, a program
; that is still running is updated through a rename (ReplaceWithNew).
Function EndQuilloryBeforeUpdate
  ${Do}
    Call EndQuillory
    ${If} $QuilloryEnded == 1
    ${OrIf} ${Silent}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quillory is still running and cannot be updated.$\n$\nClose Quillory, then choose Retry." IDRETRY retry
    Abort "Quillory is still running; nothing was changed."
    retry:
  ${Loop}
FunctionEnd

; Ends the installation as failed: the exit code is not 0, the new files unpacked beside
; the old ones are deleted, and nothing after this point (the uninstall entry in
; particular) is written.
!macro FAIL_INSTALL TEXT
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  DetailPrint "${TEXT}"
  SetErrorLevel ${INSTALL_FAILED}
  Abort "${TEXT}"
!macroend

; Puts $R0.new in the place of $R0 without ever leaving neither: the old file is renamed
; aside first (Windows lets a running program's file be renamed, never deleted or
; overwritten), the new one takes its name, and only then is the old one deleted, at the
; next restart while a program still runs from it. A failed step puts the old file back.
Function ReplaceWithNew
  StrCpy $OldFile ""
  ${If} ${FileExists} "$R0"
    System::Call 'kernel32::GetTickCount() i .r0'
    IntFmt $0 "%u" $0  ; unsigned: past 24.8 days of uptime the count is negative as an int
    StrCpy $OldFile "$R0.$0.old"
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
      ; Not Delete /REBOOTOK: NSIS ignores whether MoveFileEx scheduled anything and sets
      ; neither the error flag nor a result (MoveFileOnReboot in NSIS's util.c).
      System::Call 'kernel32::MoveFileEx(t "$OldFile", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r0'
      ${If} $0 != 0
        SetRebootFlag true
        DetailPrint "$R0 is still in use: the old file is removed when Windows restarts."
      ${Else}
        DetailPrint "The old file could not be marked for removal: delete $OldFile later."
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ClearErrors
FunctionEnd

; The new program and uninstaller are unpacked beside the old ones first, so that a failed
; unpacking changes nothing. The uninstaller is replaced before the program: every
; uninstaller removes every version, so a program that then cannot be replaced leaves the
; old version with a working uninstaller, and the entry is not rewritten.
Function PutFilesInPlace
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  ClearErrors
  File "/oname=Quillory.exe.new" "${QUILLORY_EXE}"
  ${If} ${Errors}
    !insertmacro FAIL_INSTALL "Quillory.exe could not be written to $INSTDIR."
  ${EndIf}
  ClearErrors
  WriteUninstaller "$INSTDIR\Uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro FAIL_INSTALL "Uninstall.exe could not be written to $INSTDIR."
  ${EndIf}
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call ReplaceWithNew
  StrCpy $R0 "$INSTDIR\Quillory.exe"
  Call ReplaceWithNew
FunctionEnd

; Starts Quillory as the signed-in user, never with the installer's administrator
; rights: an elevated tray program would read other programs' windows with those rights
; and keep its settings under the wrong user. The shell (Explorer) runs unelevated as
; the signed-in user, so the installer asks it to start the program through the desktop
; folder view's automation object, IShellDispatch2::ShellExecute, as described in
; https://devblogs.microsoft.com/oldnewthing/20131118-00/?p=2643
; Interface method numbers are vtable slots from the Windows SDK headers (exdisp.h,
; servprov.h, shobjidl.h, shldisp.h).
!define CLSID_ShellWindows "{9BA05972-F6A8-11CF-A442-00A0C90A8F39}"
!define IID_IShellWindows "{85CB6900-4D95-11CF-960C-0080C7F4EE85}"
!define IID_IServiceProvider "{6D5140C1-7436-11CE-8034-00AA006009FA}"
!define SID_STopLevelBrowser "{4C96BE40-915C-11CF-99D3-00AA004AE837}"
!define IID_IShellBrowser "{000214E2-0000-0000-C000-000000000046}"
!define IID_IDispatch "{00020400-0000-0000-C000-000000000046}"
!define IID_IShellFolderViewDual "{E7A1AF80-4D96-11CF-960C-0080C7F4EE85}"
!define IID_IShellDispatch2 "{A4C6892C-3BA9-11D2-9DEA-00C04FB16162}"
Function StartQuilloryAsUser
  System::Call 'ole32::CoInitializeEx(p 0, i 2) i .r9'  ; COINIT_APARTMENTTHREADED
  StrCpy $1 0
  StrCpy $5 0
  StrCpy $6 0
  StrCpy $7 0
  StrCpy $R5 0
  StrCpy $R6 0
  StrCpy $R7 0
  StrCpy $R8 0
  StrCpy $R9 0
  StrCpy $0 1  ; 1 until the shell has started the program
  ; Two VARIANTs of 24 bytes (the size on 64-bit; 16 on 32-bit), zeroed: VT_EMPTY.
  System::Alloc 24
  Pop $2
  System::Alloc 24
  Pop $3
  System::Call '*$2(&i2 3)'  ; VT_I4 holding CSIDL_DESKTOP (0): the desktop

  System::Call 'ole32::CoCreateInstance(g "${CLSID_ShellWindows}", p 0, i 4, g "${IID_IShellWindows}", *p .r1) i .r8'
  ${If} $8 == 0
    ; IShellWindows::FindWindowSW(SWC_DESKTOP, SWFO_NEEDDISPATCH)
    System::Call '$1->15(p r2, p r3, i 8, *i .r4, i 1, *p .r5) i .r8'
  ${EndIf}
  ${If} $8 == 0
  ${AndIf} $5 != 0
    System::Call '$5->0(g "${IID_IServiceProvider}", *p .r6) i .r8'
  ${EndIf}
  ${If} $8 == 0
    System::Call '$6->3(g "${SID_STopLevelBrowser}", g "${IID_IShellBrowser}", *p .r7) i .r8'  ; QueryService
  ${EndIf}
  ${If} $8 == 0
    System::Call '$7->15(*p .R5) i .r8'  ; IShellBrowser::QueryActiveShellView
  ${EndIf}
  ${If} $8 == 0
    System::Call '$R5->15(i 0, g "${IID_IDispatch}", *p .R6) i .r8'  ; IShellView::GetItemObject(SVGIO_BACKGROUND)
  ${EndIf}
  ${If} $8 == 0
    System::Call '$R6->0(g "${IID_IShellFolderViewDual}", *p .R7) i .r8'
  ${EndIf}
  ${If} $8 == 0
    System::Call '$R7->7(*p .R8) i .r8'  ; IShellFolderViewDual::get_Application
  ${EndIf}
  ${If} $8 == 0
    System::Call '$R8->0(g "${IID_IShellDispatch2}", *p .R9) i .r8'
  ${EndIf}
  ${If} $8 == 0
    System::Call 'oleaut32::SysAllocString(w "$INSTDIR\Quillory.exe") p .r4'
    ; IShellDispatch2::ShellExecute(File, vArgs, vDir, vOperation, vShow), the four
    ; VARIANTs empty and passed by value: on x64 as a pointer to a copy, on x86 as
    ; sixteen bytes each on the stack.
    !if "${ARCH}" == "amd64-unicode"
      System::Call '$R9->31(p r4, p r3, p r3, p r3, p r3) i .r8'
    !else
      System::Call '$R9->31(p r4, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0) i .r8'
    !endif
    System::Call 'oleaut32::SysFreeString(p r4)'
    ${If} $8 == 0
      StrCpy $0 0
    ${EndIf}
  ${EndIf}

  ${ForEach} $4 1 9 + 1
    ${Select} $4
      ${Case} 1
        StrCpy $8 $1
      ${Case} 2
        StrCpy $8 $5
      ${Case} 3
        StrCpy $8 $6
      ${Case} 4
        StrCpy $8 $7
      ${Case} 5
        StrCpy $8 $R5
      ${Case} 6
        StrCpy $8 $R6
      ${Case} 7
        StrCpy $8 $R7
      ${Case} 8
        StrCpy $8 $R8
      ${Case} 9
        StrCpy $8 $R9
    ${EndSelect}
    ${If} $8 != 0
      System::Call '$8->2()'  ; IUnknown::Release
    ${EndIf}
  ${Next}
  System::Free $2
  System::Free $3
  ${If} $9 == 0
  ${OrIf} $9 == 1
    System::Call 'ole32::CoUninitialize()'
  ${EndIf}
  ${If} $0 != 0
    DetailPrint "Quillory could not be started for you; start it from the Start menu."
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $QuilloryWasRunning 0
  StrCpy $QuilloryEnded 1
  ReadRegStr $PreviousDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  Call NormaliseInstDir
  Call RefuseOtherFolder
  Call RefusePendingDelete
FunctionEnd

; $0, a path, spelled the one full way: no "/", ".." or trailing "\" (a drive's root keeps
; its own). /D= and the directory page give $INSTDIR as typed ("Command Line Usage" in the
; NSIS manual), earlier releases wrote InstallLocation so, and Windows keeps the paths of
; pending deletions its own way. Worked on as UTF-16 ("w"), not by a character loop: in an
; ANSI installer under a double-byte code page a character's trail byte may be the byte
; of "\".
Function NormalisePath
  Push $1
  Push $2
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 > 0
  ${AndIf} $2 < ${NSIS_MAX_STRLEN}
    StrCpy $0 $1
  ${EndIf}
  ${Do}
    StrCpy $1 $0
    System::Call 'shlwapi::PathRemoveBackslashW(w r0 r0)'
  ${LoopUntil} $0 == $1
  Pop $2
  Pop $1
FunctionEnd

Function NormaliseInstDir
  StrCpy $0 $INSTDIR
  Call NormalisePath
  StrCpy $INSTDIR $0
FunctionEnd

; A file that an earlier uninstallation left for deletion at the restart is deleted by
; name then, whatever the file is by that time: an installation over it would lose its
; program or uninstaller at the next start of Windows. Such deletions are listed in the
; Session Manager's PendingFileRenameOperations (MoveFileEx, "MOVEFILE_DELAY_UNTIL_REBOOT"),
; a REG_MULTI_SZ of source and target pairs, the target empty for a deletion, each path
; with the prefix \??\ (a target may start with "!": replace). ReadRegStr cannot read
; REG_MULTI_SZ, so RegQueryValueEx reads it. A list that cannot be read is not known to
; be harmless: only a missing one is (RegQueryValueEx).
Function RefusePendingDelete
  Push $R2
  Push $R3
  StrCpy $0 "$INSTDIR\Quillory.exe"
  Call NormalisePath
  StrCpy $R2 $0
  StrCpy $0 "$INSTDIR\Uninstall.exe"
  Call NormalisePath
  StrCpy $R3 $0
  StrCpy $4 0  ; 0: nothing of ours pending, 1: ours pending, 2: the list unreadable
  System::Call 'advapi32::RegOpenKeyEx(p ${HKEY_LOCAL_MACHINE}, t "${SESSION_MANAGER_KEY}", i 0, i ${KEY_QUERY_VALUE}, *p .r1) i .r0'
  ${If} $0 != 0
    ${IfThen} $0 != ${ERROR_FILE_NOT_FOUND} ${|} StrCpy $4 2 ${|}
  ${Else}
    System::Call 'advapi32::RegQueryValueEx(p r1, t "PendingFileRenameOperations", p 0, *i .r2, p 0, *i 0 r3) i .r0'
    ${If} $0 != 0
    ${AndIf} $0 != ${ERROR_FILE_NOT_FOUND}
      StrCpy $4 2
    ${EndIf}
    ${If} $0 == 0
    ${AndIf} $2 != ${REG_MULTI_SZ}
    ${AndIf} $3 > 0
      StrCpy $4 2
    ${EndIf}
    ${If} $0 == 0
    ${AndIf} $2 == ${REG_MULTI_SZ}
    ${AndIf} $3 > 0
      ; Room for the list to grow in between, and zeroed room after it, so that reading
      ; the last string as a fixed-size buffer stays inside the block and every string ends.
      IntOp $3 $3 * 2
      IntOp $5 ${NSIS_MAX_STRLEN} * ${NSIS_CHAR_SIZE}
      IntOp $5 $5 + $3
      System::Alloc $5
      Pop $5
      ${If} $5 == 0
        StrCpy $0 -1  ; no memory: the list stays unread
      ${Else}
        System::Call 'advapi32::RegQueryValueEx(p r1, t "PendingFileRenameOperations", p 0, p 0, p r5, *i r3 r3) i .r0'
      ${EndIf}
      ${If} $0 != 0
      ${AndIf} $0 != ${ERROR_FILE_NOT_FOUND}
        StrCpy $4 2
      ${EndIf}
      ${If} $0 == 0
        StrCpy $6 0
        ${DoWhile} $6 < $3
          ; An address: IntOp would cut it to 32 bits in a 64-bit installer ("IntPtrOp").
          IntPtrOp $7 $5 + $6
          !ifdef NSIS_UNICODE
            System::Call 'kernel32::lstrlenW(p r7) i .r8'
          !else
            System::Call 'kernel32::lstrlenA(p r7) i .r8'
          !endif
          System::Call '*$7(&t${NSIS_MAX_STRLEN} .r9)'
          StrCpy $0 $9 1
          ${IfThen} $0 == "!" ${|} StrCpy $9 $9 "" 1 ${|}
          StrCpy $0 $9 8
          ${If} $0 == "\??\UNC\"
            StrCpy $9 $9 "" 8
            StrCpy $9 "\\$9"
          ${Else}
            StrCpy $0 $9 4
            ${IfThen} $0 == "\??\" ${|} StrCpy $9 $9 "" 4 ${|}
          ${EndIf}
          ${If} $9 != ""
            StrCpy $0 $9
            Call NormalisePath
            ${If} $0 == $R2
            ${OrIf} $0 == $R3
              ${IfThen} $4 == 0 ${|} StrCpy $4 1 ${|}
            ${EndIf}
          ${EndIf}
          IntOp $8 $8 + 1
          IntOp $8 $8 * ${NSIS_CHAR_SIZE}
          IntOp $6 $6 + $8
        ${Loop}
      ${EndIf}
      ${IfThen} $5 != 0 ${|} System::Free $5 ${|}
    ${EndIf}
    System::Call 'advapi32::RegCloseKey(p r1)'
  ${EndIf}
  Pop $R3
  Pop $R2
  ${If} $4 == 1
    MessageBox MB_OK|MB_ICONSTOP "Files of an earlier Quillory in $INSTDIR are deleted when Windows restarts. Restart Windows first, then install Quillory." /SD IDOK
    SetErrorLevel ${INSTALL_FAILED}
    Abort
  ${ElseIf} $4 == 2
    MessageBox MB_OK|MB_ICONSTOP "The list of files that Windows changes at its next restart (PendingFileRenameOperations in HKLM\${SESSION_MANAGER_KEY}) could not be read. Restart Windows first, then install Quillory." /SD IDOK
    SetErrorLevel ${INSTALL_FAILED}
    Abort
  ${EndIf}
FunctionEnd

; An update that /D= sends elsewhere would leave the last installation's program and
; uninstaller behind (its uninstaller would later delete the new entry): refused before
; anything is ended or changed. $INSTDIR already holds /D= here ("Installer Attributes,
; InstallDir" in the NSIS manual); StrCmp ignores case, as Windows' paths do.
Function RefuseOtherFolder
  ${If} $PreviousDir == ""
  ${OrIfNot} ${FileExists} "$PreviousDir\Quillory.exe"
    Return
  ${EndIf}
  StrCpy $0 $PreviousDir
  Call NormalisePath
  ${If} $0 != $INSTDIR
    MessageBox MB_OK|MB_ICONSTOP "Quillory is installed in $PreviousDir. Uninstall it first, or install into that folder." /SD IDOK
    SetErrorLevel ${INSTALL_FAILED}
    Abort
  ${EndIf}
FunctionEnd

Function SkipDirectoryOnUpdate
  ${If} $PreviousDir != ""
    Abort  ; in a page's pre function, Abort skips the page (NSIS manual, "Page")
  ${EndIf}
FunctionEnd

Section "Quillory"
  SetShellVarContext all
  ; Again here: the directory page may have changed $INSTDIR since .onInit.
  Call NormaliseInstDir
  Call RefusePendingDelete
  SetOutPath "$INSTDIR"
  Call EndQuilloryBeforeUpdate
  Call PutFilesInPlace

  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0  ; in KB

  Corvanta_NSIS_Plugin::Upload_Info "install" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
  ${EndIf}
SectionEnd

; Silently, Quillory is started again only when it ran before, and only once its new
; file is in place.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $QuilloryWasRunning == 1
  ${AndIfNot} ${RebootFlag}
    Call StartQuilloryAsUser
  ${EndIf}
FunctionEnd

; Started as the uninstall entry's QuietUninstallString says (silently, in place, with
; _?=), the uninstaller runs a copy of itself from the temporary folder, waits for it and
; passes its exit code on, so that the caller sees the end of the removal. (Started
; without _?=, NSIS itself runs such a copy, but the original returns at once.) NSIS keeps
; its own file open while it runs, sharing reading only, so Uninstall.exe cannot be
; deleted or moved while this waits: a last copy removes it and the folder as soon as
; this process has ended.
Function un.onInit
  StrCpy $QuilloryWasRunning 0
  StrCpy $QuilloryEnded 1
  StrCpy $WaitingUninstaller 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AFTER=" $R1
  ${IfNot} ${Errors}
    ; The last copy: wait for the uninstaller that started it, then remove its file,
    ; retrying briefly while the system still holds it, else at the next restart.
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i R1) p .R2'
    ${If} $R2 != 0
      System::Call 'kernel32::WaitForSingleObject(p R2, i ${LAST_COPY_WAIT_MS}) i'
      System::Call 'kernel32::CloseHandle(p R2)'
    ${EndIf}
    ${ForEach} $R3 1 ${LAST_COPY_TRIES} + 1
      Delete "$INSTDIR\Uninstall.exe"
      ${IfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
        ${Break}
      ${EndIf}
      Sleep ${EXIT_WAIT_SLICE_MS}
    ${Next}
    Call un.RemoveUninstallerFolder
    Quit
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/WAITED" $R1
  ${IfNot} ${Errors}
    StrCpy $WaitingUninstaller 1
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $EXEDIR == $INSTDIR
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$PLUGINSDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ClearErrors
      ExecWait '"$PLUGINSDIR\Uninstall.exe" /S /WAITED _?=$INSTDIR' $0
      ${IfNot} ${Errors}
        SetErrorLevel $0
        ; A failed removal keeps its uninstaller (and entry) for another try.
        ${If} $0 != 0
        ${AndIf} $0 != ${ERROR_SUCCESS_REBOOT_REQUIRED}
          Quit
        ${EndIf}
        System::Call 'kernel32::GetCurrentProcessId() i .r1'
        ClearErrors
        Exec '"$PLUGINSDIR\Uninstall.exe" /S /AFTER=$1 _?=$INSTDIR'
        ${If} ${Errors}
          ; No last copy: this process holds Uninstall.exe until it ends.
          Call un.RemoveUninstallerFolder
          ${If} $0 == 0
          ${AndIf} ${RebootFlag}
            SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
          ${EndIf}
        ${EndIf}
        Quit
      ${EndIf}
    ${EndIf}
    ; No copy could run: the removal runs here, and Uninstall.exe goes at the restart.
  ${EndIf}
FunctionEnd

; Uninstall.exe and the installation's folder, or at the next restart what is still held.
; The folder is $INSTDIR, written by the installer as administrator, so a deletion there
; at the restart stays in it.
Function un.RemoveUninstallerFolder
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call un.DeleteNowOrAtRestart
  RMDir /REBOOTOK "$INSTDIR"
FunctionEnd

; Deletes the file $R0, else renames it to a unique name and deletes that at the next
; restart. A delete at restart goes by name (MoveFileEx, "MOVEFILE_DELAY_UNTIL_REBOOT"),
; so scheduling $R0 itself would delete the file of an installation made into the same
; folder before the restart. Windows lets a running program's file be renamed; the
; uninstaller's own file cannot be while NSIS holds it open (it shares reading only):
; only then is the fixed name scheduled. Keeps $0 and $R1.
Function un.DeleteNowOrAtRestart
  Push $0
  Push $R1
  Delete "$R0"
  ${If} ${FileExists} "$R0"
    System::Call 'kernel32::GetTickCount() i .r0'
    IntFmt $0 "%u" $0  ; unsigned: past 24.8 days of uptime the count is negative as an int
    StrCpy $R1 "$R0.$0.old"
    ClearErrors
    Rename "$R0" "$R1"
    ${If} ${Errors}
      Delete /REBOOTOK "$R0"
    ${Else}
      ; Not Delete /REBOOTOK: NSIS does not report whether MoveFileEx scheduled anything.
      System::Call 'kernel32::MoveFileEx(t R1, p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r0'
      ${If} $0 != 0
        SetRebootFlag true
      ${Else}
        DetailPrint "$R1 could not be marked for removal: delete it later."
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $R1
  Pop $0
FunctionEnd

; The uninstaller's own file: kept for the last copy while an uninstaller waits for this
; one, else deleted (at the restart if it still runs).
Function un.RemoveUninstaller
  ${If} $WaitingUninstaller == 1
    Return
  ${EndIf}
  StrCpy $R0 "$INSTDIR\Uninstall.exe"
  Call un.DeleteNowOrAtRestart
FunctionEnd

; The string SID of the user that a process runs as, or "" ($R0: process id).
Function un.ProcessUserSid
  StrCpy $R1 ""
  StrCpy $R3 0
  System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i R0) p .R2'
  ${If} $R2 != 0
    System::Call 'advapi32::OpenProcessToken(p R2, i ${TOKEN_QUERY}, *p .R3) i'
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
  ${If} $R3 != 0
    ; TOKEN_USER: a SID_AND_ATTRIBUTES whose first member points to the SID.
    System::Alloc 256
    Pop $R4
    System::Call 'advapi32::GetTokenInformation(p R3, i ${TOKEN_USER_CLASS}, p R4, i 256, *i .R5) i .R6'
    ${If} $R6 != 0
      System::Call '*$R4(p .R7)'
      System::Call 'advapi32::ConvertSidToStringSid(p R7, *p .R8) i .R6'
      ${If} $R6 != 0
        System::Call '*$R8(&t${NSIS_MAX_STRLEN} .R1)'
        System::Call 'kernel32::LocalFree(p R8)'
      ${EndIf}
    ${EndIf}
    System::Free $R4
    System::Call 'kernel32::CloseHandle(p R3)'
  ${EndIf}
FunctionEnd

; When another account's administrator credentials elevated the uninstaller, HKCU and the
; user's folders are that administrator's. The signed-in user is the one whose shell runs
; (GetShellWindow): when that user differs, their Run value and settings key (with the
; stored ID) are removed through HKEY_USERS. Their data folder is left to them: its path
; comes from their own registry and profile, which they can point anywhere (a junction
; included), and a deletion there with administrator rights would delete whatever it
; points to.
Function un.CleanShellUser
  System::Call 'user32::GetShellWindow() p .r0'
  ${If} $0 == 0
    Return
  ${EndIf}
  System::Call 'user32::GetWindowThreadProcessId(p r0, *i .R0) i'
  Call un.ProcessUserSid
  StrCpy $2 $R1
  System::Call 'kernel32::GetCurrentProcessId() i .R0'
  Call un.ProcessUserSid
  ${If} $2 == ""
  ${OrIf} $2 == $R1
    Return
  ${EndIf}
  DeleteRegValue HKU "$2\${RUN_KEY}" "Quillory"
  DeleteRegKey HKU "$2\${SETTINGS_KEY}"
FunctionEnd

; $R1: 1 when neither the folder $R0 nor any folder above it is a reparse point (a
; junction or symbolic link), so that a deletion in it stays in it; else 0.
Function un.IsPlainFolder
  StrCpy $R1 1
  StrCpy $R2 $R0
  ${Do}
    System::Call 'kernel32::GetFileAttributes(t R2) i .R3'
    ${If} $R3 != -1
      IntOp $R3 $R3 & ${FILE_ATTRIBUTE_REPARSE_POINT}
      ${If} $R3 != 0
        StrCpy $R1 0
        ${Break}
      ${EndIf}
    ${EndIf}
    StrCpy $R3 $R2
    ${GetParent} $R3 $R2
    ${If} $R2 == ""
    ${OrIf} $R2 == $R3
      ${Break}
    ${EndIf}
  ${Loop}
FunctionEnd

Section "Uninstall"
  Call un.EndQuillory
  ${If} $QuilloryEnded != 1
    DetailPrint "Quillory is still running: its files are removed when Windows restarts."
  ${EndIf}

  ; The signed-in user's settings go with the program: start with Windows, and the key
  ; that holds the stored ID, a credential that must not outlive the program.
  DeleteRegValue HKCU "${RUN_KEY}" "Quillory"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  Call un.CleanShellUser
  ; The data folder, only when no junction or link leads elsewhere: the plug-in's
  ; clean-up, then whatever it left. Never at the restart: the folder is the user's, and
  ; by then it may lead anywhere.
  SetShellVarContext current
  StrCpy $R0 "$LOCALAPPDATA\Quillory"
  Call un.IsPlainFolder
  ${If} $R1 == 1
    Corvanta_NSIS_Plugin::Uninstall_Quillory
    Delete "$LOCALAPPDATA\Quillory\*.*"
    RMDir "$LOCALAPPDATA\Quillory"
  ${EndIf}
  ${If} ${FileExists} "$LOCALAPPDATA\Quillory\*.*"
    DetailPrint "$LOCALAPPDATA\Quillory was left: remove it when Quillory no longer runs."
  ${EndIf}

  SetShellVarContext all
  Delete /REBOOTOK "$INSTDIR\Quillory.exe.*.old"
  Delete /REBOOTOK "$INSTDIR\Uninstall.exe.*.old"
  StrCpy $R0 "$INSTDIR\Quillory.exe"
  Call un.DeleteNowOrAtRestart
  ; Left by an update that failed part way.
  Delete "$INSTDIR\Quillory.exe.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  Call un.RemoveUninstaller
  ${If} $WaitingUninstaller == 0
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
  Delete "$SMPROGRAMS\Quillory\Quillory.lnk"
  RMDir "$SMPROGRAMS\Quillory"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Corvanta_NSIS_Plugin::Upload_Info "uninstall" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
    MessageBox MB_OK|MB_ICONINFORMATION "Some of Quillory's files are still in use. They are removed when Windows restarts." /SD IDOK
  ${EndIf}
SectionEnd
