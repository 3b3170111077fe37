; Corvanta_NSIS_Plugin: an example installer and uninstaller that call every export
; through the macros of Include\Corvanta_NSIS_Plugin.nsh.
;
; From the unpacked zip (or with the plug-in and its include installed into NSIS's own
; Plugins\<target> and Include folders, which makensis searches by itself):
;   makensis -DTARGET=x86-ansi|x86-unicode|amd64-unicode -DPLUGIN_DIR=<zip>/Plugins
;            -DINCLUDE_DIR=<zip>/Include example.nsi
; Every export takes its texts from the stack as its parameters, pushes nothing back and
; sets no variable: success and failure do not reach the script.

!ifndef TARGET
  !define TARGET x86-unicode
!endif
!if "${TARGET}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
Target ${TARGET}
!ifdef PLUGIN_DIR
  !addplugindir /${TARGET} "${PLUGIN_DIR}/${TARGET}"
!endif
!ifdef INCLUDE_DIR
  !addincludedir "${INCLUDE_DIR}"
!endif
!include "Corvanta_NSIS_Plugin.nsh"
!ifndef OUT_FILE
  !define OUT_FILE "example-setup.exe"
!endif
; Where an earlier version of Zephrane kept its data files.
!ifndef OLD_ZEPHRANE_FOLDER
  !define OLD_ZEPHRANE_FOLDER "$PROGRAMFILES\Zephrane"
!endif

Name "Corvanta Plugin Example"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES\Corvanta Plugin Example"
RequestExecutionLevel admin

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Example"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Moves Zephrane's data files from its old installation folder (and, on Windows Vista
  ; and 7, from the user's virtual store and the all-users data) into the user's
  ; application-data folder, keeping the newer copy of each; logs every step in
  ; "Zephrane\Data\v2.65 update log.dat" there.
  ${Corvanta_Update_File_Locations_Zephrane} "${OLD_ZEPHRANE_FOLDER}"

  ; Tells the maker's web service what happened: action, product, version, and a file or
  ; folder whose creation time is sent (the current time when it cannot be read).
  ${Corvanta_Upload_Info} "install" "Corvanta Plugin Example" "1.0" "$INSTDIR"
SectionEnd

Section "Uninstall"
  ; Each removes one product's data outside its installation folder: the user's
  ; application data, and on Windows Vista and 7 its virtual store (and for Zephrane the
  ; all-users data). An uninstaller calls the one for its own product.
  ${Corvanta_Uninstall_Zephrane}
  ${Corvanta_Uninstall_Lumivex}
  ${Corvanta_Uninstall_Quillory}
  ${Corvanta_Uninstall_Dravelle}
  ${Corvanta_Uninstall_Orbrath}

  ${Corvanta_Upload_Info} "uninstall" "Corvanta Plugin Example" "1.0" "$WINDIR"

  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
