; flowarc's installer for Windows: per user, without administrator rights.
; Everything it writes is in the user's own folders and registry hive, and the
; uninstaller takes all of it away again. Neither reports success for work it
; has not done: with flowarc running, both ask for it to be closed (silent:
; fail at once, touching nothing); a file that cannot be written or removed
; fails the run, and the uninstaller then keeps the "Apps" entry, so that it
; can be run again. Silent runs say why they fail on their standard error
; (or their parent's console) and exit with 2. Built by packaging/CMakeLists.txt:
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
; The main window's class (ui/win32/main_window.cpp). Looked for, not a mutex:
; every flowarc.exe already out there has the window, none has a mutex, and
; the window is what the user can close.
!define WINDOW_CLASS "FlowarcMainWindow"

Name "flowarc ${VERSION}"
; The footer of every page: the program's name, not the installer maker's.
BrandingText "flowarc ${VERSION}"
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

; LogLine: $R9 as a line on the standard error, for a silent run started by a
; script or a deployment tool; else on the console it was started from.
!macro DEFINE_LOG_LINE prefix
Function ${prefix}LogLine
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R9 "$R9$\r$\n"
  System::Call 'kernel32::GetStdHandle(i -12) p .r0'
  ${If} $0 P= 0
  ${OrIf} $0 P= -1
    System::Call 'kernel32::AttachConsole(i -1) i .r1'
    ${If} $1 == 0
      Goto done
    ${EndIf}
    System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0x40000000, i 2, p 0, i 3, i 0, p 0) p .r0'
    ${If} $0 P= -1
      Goto done
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::GetConsoleMode(p r0, *i .r1) i .r2'
  ${If} $2 != 0
    StrLen $1 $R9
    System::Call 'kernel32::WriteConsoleW(p r0, w R9, i r1, *i .r3, p 0)'
  ${Else}
    ; A file or a pipe: UTF-8.
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R9, i -1, p 0, i 0, p 0, p 0) i .r1'
    System::Alloc $1
    Pop $2
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R9, i -1, p r2, i r1, p 0, p 0)'
    IntOp $1 $1 - 1
    System::Call 'kernel32::WriteFile(p r0, p r2, i r1, *i .r3, p 0)'
    System::Free $2
  ${EndIf}
  done:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_LOG_LINE ""
!insertmacro DEFINE_LOG_LINE "un."

; Failed: the uninstaller is to end with exit code 2; says $R9 in a message
; box, or as a log line when silent.
!macro DEFINE_FAILED prefix
Function ${prefix}Failed
  DetailPrint $R9
  ${If} ${Silent}
    Call ${prefix}LogLine
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP $R9
  ${EndIf}
  SetErrorLevel 2
FunctionEnd
!macroend
!insertmacro DEFINE_FAILED "un."

; WindowClosed: returns once no flowarc window is open. Until then the user
; is asked to close it, Retry or Cancel; Cancel and a silent run end the run
; (exit code 2) before it has changed anything. $R7: what is not done, $R8:
; what Cancel gives up.
!macro DEFINE_WINDOW_CLOSED prefix
Function ${prefix}WindowClosed
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 == 0
      Return
    ${EndIf}
    ${If} ${Silent}
      StrCpy $R9 "$R7: flowarc запущен. Ничего не изменено. Закройте окно flowarc и запустите снова."
      Call ${prefix}LogLine
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "flowarc запущен, и пока он работает, его файлы нельзя заменить или удалить.$\r$\n$\r$\nЗакройте окно flowarc и повторите попытку или отмените $R8." \
      IDRETRY again
    SetErrorLevel 2
    Quit
    again:
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_WINDOW_CLOSED ""
!insertmacro DEFINE_WINDOW_CLOSED "un."

Function .onInit
  StrCpy $R7 "Установка flowarc не выполнена"
  StrCpy $R8 "установку"
  Call WindowClosed
FunctionEnd

; A file that could not be written ends the section: NSIS has asked to retry
; or cancel (silent: cancel), and says so on its page; a silent run says it here.
Function .onInstFailed
  ${If} ${Silent}
    StrCpy $R9 "Установка flowarc не завершена: не удалось записать файлы в папку $INSTDIR (возможно, один из них открыт другой программой)."
    Call LogLine
  ${EndIf}
  SetErrorLevel 2
FunctionEnd

; The folders, only if empty: a table the user saved here stays, and so does
; the folder.
Function un.RemoveFolders
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
FunctionEnd

Function un.onInit
  ; The copy that removes the uninstaller run in place, once that has ended.
  ${GetOptions} $CMDLINE "/REMOVE_AFTER=" $0
  ${IfNot} ${Errors}
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r0) p .r1'
    ${If} $1 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r1, i 60000)'
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    Call un.RemoveFolders
    Quit
  ${EndIf}
  StrCpy $R7 "Удаление flowarc не выполнено"
  StrCpy $R8 "удаление"
  Call un.WindowClosed
FunctionEnd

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

; No "Ignore" for a file that cannot be written: a program half replaced is
; no installation.
AllowSkipFiles off

Section "flowarc" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/flowarc.exe"
  File "${STAGE}/flowarc-cli.exe"
  File "${STAGE}/README.txt"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}/fonts/LiberationSans-Regular.ttf"
  File "${STAGE}/fonts/LiberationSans-Bold.ttf"
  File "${STAGE}/fonts/LICENSE.txt"
  SetOutPath "$INSTDIR"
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
  ; In place (_?=): the caller waits for it and gets its exit code; the
  ; copy that the uninstaller runs otherwise would return 0 at once.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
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

; RemoveFile: deletes $R0; on failure the run fails, saying which file.
Function un.RemoveFile
  Delete $R0
  ${If} ${FileExists} $R0
    StrCpy $R9 "Не удалось удалить файл $R0: возможно, он открыт другой программой. Удаление flowarc не завершено; запись в «Приложениях» оставлена, чтобы его можно было повторить."
    Call un.Failed
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The files first: while one of them is left, the entry that removes it stays.
  StrCpy $R0 "$INSTDIR\flowarc.exe"
  Call un.RemoveFile
  StrCpy $R0 "$INSTDIR\flowarc-cli.exe"
  Call un.RemoveFile
  StrCpy $R0 "$INSTDIR\README.txt"
  Call un.RemoveFile
  StrCpy $R0 "$INSTDIR\fonts\LiberationSans-Regular.ttf"
  Call un.RemoveFile
  StrCpy $R0 "$INSTDIR\fonts\LiberationSans-Bold.ttf"
  Call un.RemoveFile
  StrCpy $R0 "$INSTDIR\fonts\LICENSE.txt"
  Call un.RemoveFile
  RMDir "$INSTDIR\fonts"
  ; Run in place (_?=), this program cannot delete itself: it does so last,
  ; through a copy. Run as NSIS runs it otherwise, from a copy in the
  ; temporary folder, it can.
  ${IfNot} "$EXEDIR\$EXEFILE" == "$INSTDIR\Uninstall.exe"
    StrCpy $R0 "$INSTDIR\Uninstall.exe"
    Call un.RemoveFile
  ${EndIf}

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

  ${If} "$EXEDIR\$EXEFILE" == "$INSTDIR\Uninstall.exe"
    ; A copy in the temporary folder waits for this process to end, then
    ; deletes this file and the folders (un.onInit).
    GetTempFileName $R0
    Delete $R0
    StrCpy $R0 "$R0.exe"
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" $R0
    System::Call 'kernel32::GetCurrentProcessId() i .r0'
    ${IfNot} ${Errors}
      Exec '"$R0" /S /REMOVE_AFTER=$0 _?=$INSTDIR'
    ${EndIf}
    ${If} ${Errors}
      StrCpy $R9 "Не удалось удалить файл $INSTDIR\Uninstall.exe. Удалите его и папку $INSTDIR сами."
      Call un.Failed
      Abort
    ${EndIf}
  ${Else}
    Call un.RemoveFolders
  ${EndIf}
SectionEnd
