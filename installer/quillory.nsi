; Installer and uninstaller of Quillory, built for one NSIS target per run of makensis:
;   makensis -DARCH=x86-ansi|amd64-unicode -DPLUGIN_DIR=<folder of Corvanta_NSIS_Plugin.dll>
;            -DQUILLORY_EXE=<Quillory.exe> -DVERSION=<project version> -DOUT_FILE=<setup.exe>
;            quillory.nsi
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

!if "${ARCH}" == "amd64-unicode"
  Unicode true
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Quillory"
!else if "${ARCH}" == "x86-ansi"
  Unicode false
  Target x86-ansi
  InstallDir "$PROGRAMFILES\Quillory"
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
!define EXIT_WAIT_MS 10000
!define SYNCHRONIZE 0x00100000
!define WAIT_OBJECT_0 0
!define IDNO 7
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
; An update goes where the last installation went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

Var QuilloryWasRunning  ; 1 when a running Quillory was asked to exit
Var QuilloryProcess     ; handle of that process while it has not been seen to end, else 0
Var QuilloryEnded       ; 1 when no Quillory runs any more

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillory"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuilloryAsUser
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
!macro QUILLORY_PROCESS_FUNCTIONS UN
  ; $R0: the program's main dialog, or 0 when none is open.
  Function ${UN}FindMainDialog
    StrCpy $R0 0
    ${Do}
      FindWindow $R0 "#32770" "${WINDOW_TITLE}" 0 $R0
      ${If} $R0 == 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetDlgItem(p R0, i ${STATUS_CONTROL}) p .R1'
      ${If} $R1 != 0
        ${Break}
      ${EndIf}
    ${Loop}
  FunctionEnd

  ; A prompt such as the update offer runs its own modal loop inside the program's main
  ; thread, so the process cannot end while it is open. Once the dialog has been told to
  ; exit, each such box of that process (pid on the stack) is answered "No", the answer
  ; that starts nothing.
  Function ${UN}AnswerPromptsNo
    Exch $R5
    StrCpy $R6 0
    ${Do}
      FindWindow $R6 "#32770" "${WINDOW_TITLE}" 0 $R6
      ${If} $R6 == 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p R6, *i .R7) i'
      System::Call 'user32::GetDlgItem(p R6, i ${IDNO}) p .R8'
      ${If} $R7 == $R5
      ${AndIf} $R8 != 0
        System::Call 'user32::PostMessage(p R6, i ${WM_COMMAND}, p ${IDNO}, p R8)'
      ${EndIf}
    ${Loop}
    Pop $R5
  FunctionEnd

  ; Asks a running Quillory to exit as its tray menu's "Exit" does, then waits until its
  ; process has ended, at most ten seconds. Sets $QuilloryEnded.
  Function ${UN}EndQuillory
    Call ${UN}FindMainDialog
    ${If} $R0 != 0
      StrCpy $QuilloryWasRunning 1
      System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R2) i'
      ; Opened before the request, so that the id cannot be reused before the wait.
      ${If} $QuilloryProcess == 0
        System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i R2) p .s'
        Pop $QuilloryProcess
      ${EndIf}
      System::Call 'user32::PostMessage(p R0, i ${WM_COMMAND}, p ${EXIT_COMMAND}, p 0)'
      Push $R2
      Call ${UN}AnswerPromptsNo
    ${EndIf}
    ${If} $QuilloryProcess != 0
      System::Call 'kernel32::WaitForSingleObject(p $QuilloryProcess, i ${EXIT_WAIT_MS}) i .R4'
      ${If} $R4 == ${WAIT_OBJECT_0}
        System::Call 'kernel32::CloseHandle(p $QuilloryProcess)'
        StrCpy $QuilloryProcess 0
        StrCpy $QuilloryEnded 1
      ${Else}
        StrCpy $QuilloryEnded 0
      ${EndIf}
    ${ElseIf} $R0 != 0
      StrCpy $QuilloryEnded 0  ; running, but its process cannot be waited for
    ${Else}
      StrCpy $QuilloryEnded 1
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro QUILLORY_PROCESS_FUNCTIONS ""
!insertmacro QUILLORY_PROCESS_FUNCTIONS "un."

; Windows will not let a running program's file be overwritten. Interactively the user
; may retry or cancel; silently the file is replaced at the next restart.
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
  StrCpy $QuilloryProcess 0
  StrCpy $QuilloryEnded 1
FunctionEnd

Section "Quillory"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  Call EndQuilloryBeforeUpdate
  ${If} $QuilloryEnded == 1
    File "/oname=Quillory.exe" "${QUILLORY_EXE}"
  ${Else}
    File "/oname=Quillory.exe.update" "${QUILLORY_EXE}"
    Rename /REBOOTOK "$INSTDIR\Quillory.exe.update" "$INSTDIR\Quillory.exe"
    DetailPrint "Quillory is still running: it is updated when Windows restarts."
  ${EndIf}
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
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

Function un.onInit
  StrCpy $QuilloryWasRunning 0
  StrCpy $QuilloryProcess 0
  StrCpy $QuilloryEnded 1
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
  Corvanta_NSIS_Plugin::Uninstall_Quillory
  ; Whatever the plug-in could not delete (a log a still running program holds open)
  ; goes at the next restart.
  SetShellVarContext current
  Delete /REBOOTOK "$LOCALAPPDATA\Quillory\*.*"
  RMDir /REBOOTOK "$LOCALAPPDATA\Quillory"

  SetShellVarContext all
  Delete /REBOOTOK "$INSTDIR\Quillory.exe"
  Delete /REBOOTOK "$INSTDIR\Quillory.exe.update"
  Delete /REBOOTOK "$INSTDIR\Uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  Delete "$SMPROGRAMS\Quillory\Quillory.lnk"
  RMDir "$SMPROGRAMS\Quillory"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Corvanta_NSIS_Plugin::Upload_Info "uninstall" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
  ${If} ${RebootFlag}
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
    MessageBox MB_OK|MB_ICONINFORMATION "Some of Quillory's files are still in use. They are removed when Windows restarts." /SD IDOK
  ${EndIf}
SectionEnd
