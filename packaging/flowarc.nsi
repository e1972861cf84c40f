; flowarc's installer for Windows: per user, without administrator rights.
; Everything it writes is in the user's own folders and registry hive, and the
; uninstaller takes all of it away again. Built by packaging/CMakeLists.txt:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DPUBLISHER=... -DCOPYRIGHT=...
;            -DSTAGE=<folder of the two programs and README.txt> -DICON=<flowarc.ico>
;            -DOUTFILE=<installer> flowarc.nsi

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\flowarc"
; "Open with" for every file, without taking over any extension.
!define APPLICATION_KEY "Software\Classes\Applications\flowarc.exe"
!define OPEN_WITH_KEY "Software\Classes\*\OpenWithList\flowarc.exe"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "flowarc ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\flowarc"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "flowarc"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Установка flowarc ${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\flowarc.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; PathWithout: $R0 = the list $R0 (entries separated by ";") without every
; entry equal to $R1, whatever its case. The other entries, empty ones too,
; keep their order.
!macro DEFINE_PATH_WITHOUT prefix
Function ${prefix}PathWithout
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $0 $R0   ; what is left to split
  StrCpy $1 ""    ; the result
  StrCpy $4 0     ; entries in the result
  ${Do}
    ; The next entry into $2, up to the next ";" or the end.
    StrCpy $2 ""
    ${Do}
      StrCpy $3 $0 1
      StrCpy $0 $0 "" 1
      ${If} $3 == ";"
      ${OrIf} $3 == ""
        ${Break}
      ${EndIf}
      StrCpy $2 "$2$3"
    ${Loop}
    ${If} $2 != $R1
      ${If} $4 == 0
        StrCpy $1 $2
      ${Else}
        StrCpy $1 "$1;$2"
      ${EndIf}
      IntOp $4 $4 + 1
    ${EndIf}
  ${LoopUntil} $3 == ""
  StrCpy $R0 $1
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_PATH_WITHOUT ""
!insertmacro DEFINE_PATH_WITHOUT "un."

; $0 = the user's Path as stored, $1 = "ok", "none" (no such value) or
; "unreadable" (longer than this installer's strings, or not a string):
; one it could not write back whole, so it is left alone.
!macro DEFINE_READ_USER_PATH prefix
Function ${prefix}ReadUserPath
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${IfNot} ${Errors}
    StrCpy $1 "ok"
    Return
  ${EndIf}
  StrCpy $0 ""
  StrCpy $1 "none"
  Push $2
  Push $3
  StrCpy $2 0
  ${Do}
    EnumRegValue $3 HKCU "Environment" $2
    ${If} $3 == ""
      ${Break}
    ${EndIf}
    ${If} $3 == "Path"
      StrCpy $1 "unreadable"
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  Pop $3
  Pop $2
FunctionEnd
!macroend
!insertmacro DEFINE_READ_USER_PATH ""
!insertmacro DEFINE_READ_USER_PATH "un."

Section "flowarc" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/flowarc.exe"
  File "${STAGE}/flowarc-cli.exe"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\flowarc.lnk" "$INSTDIR\flowarc.exe" "" "$INSTDIR\flowarc.exe" 0 \
                 SW_SHOWNORMAL "" "Преобразование архивного файла расходомера в текстовую таблицу"

  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "flowarc"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\flowarc.exe" "%1"'
  WriteRegNone HKCU "${OPEN_WITH_KEY}" ""
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

  ; The entry of "Apps" (Settings) and "Programs and Features".
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "flowarc"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\flowarc.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Папка flowarc-cli.exe в PATH" SectionPath
  Call ReadUserPath
  ${If} $1 == "unreadable"
    DetailPrint "Переменная Path пользователя слишком длинная или не строка: папка $INSTDIR в неё не добавлена"
    Return
  ${EndIf}
  StrCpy $R0 $0
  StrCpy $R1 $INSTDIR
  Call PathWithout
  StrLen $2 $R0
  StrLen $3 $0
  ${If} $2 != $3
    DetailPrint "Папка $INSTDIR уже есть в переменной Path"
    Return
  ${EndIf}
  ; The new value must fit this installer's strings whole.
  StrLen $2 $INSTDIR
  IntOp $3 $3 + $2
  ${If} $3 >= ${NSIS_MAX_STRLEN}
    DetailPrint "Переменная Path пользователя слишком длинная: папка $INSTDIR в неё не добавлена"
    Return
  ${EndIf}
  ; Appended so that taking the entry out again gives back the same value.
  StrCpy $2 $0 1 -1
  ${If} $1 == "none"
    StrCpy $0 $INSTDIR
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathCreated" 1
  ${ElseIf} $0 == ""
    StrCpy $0 $INSTDIR
  ${ElseIf} $2 == ";"
    StrCpy $0 "$0$INSTDIR;"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $0
  ; Programs started from now on, Explorer's too, see the new Path.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "Окно flowarc, flowarc-cli.exe, ярлык в меню «Пуск» и flowarc в «Открыть с помощью»"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} "flowarc-cli запускается из командной строки в любой папке"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  Call un.ReadUserPath
  ${If} $1 == "ok"
    StrCpy $R0 $0
    StrCpy $R1 $INSTDIR
    Call un.PathWithout
    StrLen $2 $R0
    StrLen $3 $0
    ${If} $2 != $3
      ReadRegDWORD $2 HKCU "${UNINSTALL_KEY}" "PathCreated"
      ${If} $R0 == ""
      ${AndIf} $2 == 1
        DeleteRegValue HKCU "Environment" "Path"
      ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" $R0
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}

  Delete "$SMPROGRAMS\flowarc.lnk"

  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "${OPEN_WITH_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The keys above them, if the installer made them: only when nothing else,
  ; no key and no value, is in them.
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey /ifempty HKCU "Software\Classes\*\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\*"
  DeleteRegKey /ifempty HKCU "Software\Classes"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

  Delete "$INSTDIR\flowarc.exe"
  Delete "$INSTDIR\flowarc-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if empty: a table the user saved here stays, and so does the folder.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
SectionEnd
