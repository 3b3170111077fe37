; Corvanta_NSIS_Plugin.nsh: one macro per export of Corvanta_NSIS_Plugin.dll.
;
;   !include "Corvanta_NSIS_Plugin.nsh"
;   ${Corvanta_Upload_Info} "install" "My Product" "1.0" "$INSTDIR"
;
; Each macro takes the export's texts as its arguments, in the export's order, and calls
; it. The exports give nothing back: they push nothing, set no variable and leave the
; error flag as it was, so success and failure do not reach the script. Put the DLL of
; your target in NSIS's Plugins\<target> folder, or name its folder with !addplugindir.
; Documentation: Docs\Corvanta_NSIS_Plugin\README.md.

!ifndef CORVANTA_NSIS_PLUGIN_NSH
!define CORVANTA_NSIS_PLUGIN_NSH

; Removes Zephrane's data outside its installation folder: the user's application data,
; and on Windows Vista and 7 its virtual store and the all-users data.
!macro Corvanta_Uninstall_Zephrane
  Corvanta_NSIS_Plugin::Uninstall_Zephrane
!macroend
!define Corvanta_Uninstall_Zephrane "!insertmacro Corvanta_Uninstall_Zephrane"

; Removes Lumivex's data: the user's application data, on Vista and 7 its virtual store.
!macro Corvanta_Uninstall_Lumivex
  Corvanta_NSIS_Plugin::Uninstall_Lumivex
!macroend
!define Corvanta_Uninstall_Lumivex "!insertmacro Corvanta_Uninstall_Lumivex"

; Removes Quillory's data: the user's local application data, on Vista and 7 its virtual
; store.
!macro Corvanta_Uninstall_Quillory
  Corvanta_NSIS_Plugin::Uninstall_Quillory
!macroend
!define Corvanta_Uninstall_Quillory "!insertmacro Corvanta_Uninstall_Quillory"

; Removes Dravelle's data: the user's application data, on Vista and 7 its virtual store.
!macro Corvanta_Uninstall_Dravelle
  Corvanta_NSIS_Plugin::Uninstall_Dravelle
!macroend
!define Corvanta_Uninstall_Dravelle "!insertmacro Corvanta_Uninstall_Dravelle"

; Removes Orbrath's data: the user's application data, on Vista and 7 its virtual store.
!macro Corvanta_Uninstall_Orbrath
  Corvanta_NSIS_Plugin::Uninstall_Orbrath
!macroend
!define Corvanta_Uninstall_Orbrath "!insertmacro Corvanta_Uninstall_Orbrath"

; Moves Zephrane's data files from OLD_FOLDER (an earlier installation folder) into the
; user's application data, keeping the newer copy of each, and logs every step in
; "Zephrane\Data\v2.65 update log.dat" there.
!macro Corvanta_Update_File_Locations_Zephrane OLD_FOLDER
  Corvanta_NSIS_Plugin::Update_File_Locations_Zephrane "${OLD_FOLDER}"
!macroend
!define Corvanta_Update_File_Locations_Zephrane "!insertmacro Corvanta_Update_File_Locations_Zephrane"

; Reports ACTION ("install", "uninstall", ...) of PROGRAM in VERSION to the maker's web
; service, with the Windows version and the creation time of REFERENCE (a file or folder;
; the current time when it cannot be read).
!macro Corvanta_Upload_Info ACTION PROGRAM VERSION REFERENCE
  Corvanta_NSIS_Plugin::Upload_Info "${ACTION}" "${PROGRAM}" "${VERSION}" "${REFERENCE}"
!macroend
!define Corvanta_Upload_Info "!insertmacro Corvanta_Upload_Info"

!endif
