; QuietUninstallString's command, from $INSTDIR and $ModeSwitch (included by quillory.nsi).
; The silent uninstall: the caller waits for cmd, a system program outside the folder,
; which runs a copy of Uninstall.exe from the caller's %LOCALAPPDATA% (NSIS keeps a running
; uninstaller's own file open, so only a copy can delete it and the folder), deletes the
; copy once it has ended, and exits with the copy's exit code. Microsoft's "cmd" page:
; /d no AutoRun, /e:on extensions, /v:off no "!" expansion, /s drops only the outer quotes.
; Only %LOCALAPPDATA% comes before FOR's variable: cmd pairs the percent signs from the left. The folder
; reaches _?= (last, unquoted: NSIS manual, "Uninstaller") through FOR's variable, which
; cmd puts in after it has read & ^ ( ); 0, 1, 2 and 3010 pass through, anything else is 2.
Function QuietUninstallCommand  ; -> $R0
  StrCpy $R1 'rd /s /q "${UNINSTALL_COPY}"'
  StrCpy $R2 "if errorlevel 3011 ($R1 & exit 2) else if errorlevel 3010 ($R1 & exit 3010) else if errorlevel 2 ($R1 & exit 2) else if errorlevel 1 ($R1 & exit 1) else if errorlevel 0 ($R1 & exit 0) else ($R1 & exit 2)"
  StrCpy $R3 "$SYSDIR\cmd.exe"
  ; A 32-bit copy started by a 64-bit cmd under System32 (SYSTEM's profile) would find its own
  ; file redirected to SysWOW64 ("File System Redirector"): on 64-bit Windows the 32-bit
  ; uninstaller goes with the 32-bit cmd, so all three see one folder.
  !if "${ARCH}" == "x86-ansi"
    ${IfThen} ${RunningX64} ${|} StrCpy $R3 "$WINDIR\SysWOW64\cmd.exe" ${|}
  !endif
  StrCpy $R0 `"$R3" /d /e:on /v:off /s /c "mkdir "%LOCALAPPDATA%" 2>nul & cd /d "%LOCALAPPDATA%" && for %i in ("$INSTDIR") do ($R1 2>nul & mkdir "${UNINSTALL_COPY}" && copy /b /y "$INSTDIR\Uninstall.exe" "${UNINSTALL_COPY}" >nul && ("${UNINSTALL_COPY}\Uninstall.exe"$ModeSwitch /S _?=%~i& $R2) & $R1 2>nul & exit 2) & exit 2"`
FunctionEnd
