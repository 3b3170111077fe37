; Installer of Quillory, built for one NSIS target per run of makensis:
;   makensis -DARCH=x86-ansi|amd64-unicode -DPLUGIN_DIR=<folder of Corvanta_NSIS_Plugin.dll>
;            -DQUILLORY_EXE=<Quillory.exe> -DOUT_FILE=<setup.exe> [-DVERSION=1.21.0] quillory.nsi
; The shipped installer is x86-ansi with the 32-bit program; amd64-unicode is the same
; script for a 64-bit build.

!ifndef ARCH | PLUGIN_DIR | QUILLORY_EXE | OUT_FILE
  !error "ARCH, PLUGIN_DIR, QUILLORY_EXE and OUT_FILE must be defined"
!endif
!ifndef VERSION
  !define VERSION "1.21.0"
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

!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define WINDOW_TITLE "Quillory - Corvanta"
!define INSTANCE_MUTEX "<Corvanta> This is Quillory <Corvanta>"
; The command of the program's tray menu "Exit": it shuts down cleanly.
!define EXIT_COMMAND 193
; The report's reference path: the Windows folder dates the system installation.
!define REPORT_REFERENCE "$WINDIR"

Name "Quillory"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quillory"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=Quillory.exe" "${QUILLORY_EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillory"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'

  Corvanta_NSIS_Plugin::Upload_Info "install" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
SectionEnd

; Asks a running Quillory to exit and waits (at most ten seconds) until its window and
; its single-instance mutex are gone, so that its log files can be deleted.
Function un.EndQuillory
  StrCpy $1 0   ; quarter seconds waited
  StrCpy $3 0   ; exit command sent
  ${Do}
    FindWindow $0 "#32770" "${WINDOW_TITLE}"
    ${If} $0 <> 0
    ${AndIf} $3 = 0
      System::Call 'user32::PostMessage(p r0, i ${WM_COMMAND}, p ${EXIT_COMMAND}, p 0)'
      StrCpy $3 1
    ${EndIf}
    System::Call 'kernel32::OpenMutex(i 0x00100000, i 0, t "${INSTANCE_MUTEX}") p .r2'
    ${If} $0 = 0
    ${AndIf} $2 = 0
      ${Break}
    ${EndIf}
    ${If} $2 <> 0
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    Sleep 250
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 40
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.EndQuillory
  DeleteRegValue HKCU "${RUN_KEY}" "Quillory"
  Corvanta_NSIS_Plugin::Uninstall_Quillory

  Delete "$INSTDIR\Quillory.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quillory\Quillory.lnk"
  RMDir "$SMPROGRAMS\Quillory"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Corvanta_NSIS_Plugin::Upload_Info "uninstall" "Quillory" "${VERSION}" "${REPORT_REFERENCE}"
SectionEnd
