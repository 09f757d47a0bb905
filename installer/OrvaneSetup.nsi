; OrvaneSetup.exe: installs OrvaneAPO.dll and Tonvik.exe, registers the
; effect, prepares the settings key and attaches the effect to the headset's
; playback endpoints; its uninstaller undoes all of it. The steps that change
; the system's audio endpoints and the settings key's access live in
; OrvaneInstallSteps.exe, so that the installer, the "Attach to headset"
; entry and the uninstaller run the same code.
;
; makensis -DAPO_DLL=... -DTONVIK_EXE=... -DSTEPS_EXE=... -DLICENCE=...
;          -DICON=... -DOUTFILE=... -DHEAD_FILTERS_EXE=... OrvaneSetup.nsi

Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define PRODUCT "Orvane Halvik Surround Headset"
!define PUBLISHER "Orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneHalvikSurroundHeadset"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "SOFTWARE\Orvane\Halvik Surround Headset\Virtualizer"
!define EFFECT_CLSID "{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}"

!getdllversion "${APO_DLL}" APO_VERSION_
!define VERSION "${APO_VERSION_1}.${APO_VERSION_2}.${APO_VERSION_3}.${APO_VERSION_4}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orvane\Halvik Surround Headset"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 Orvane. All rights reserved."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The finish page starts Tonvik for the person installing, without the
; installer's elevation, and offers to leave the virtualizer switched off.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Tonvik, the tray program"
!define MUI_FINISHPAGE_RUN_FUNCTION StartTonvikUnelevated
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Play through virtual surround"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION SwitchVirtualizerOn
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FinishPageLeave
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var StepsOutput
; 1 when an earlier installation's uninstaller is in the folder already.
Var Upgrade
; The name the replaced OrvaneAPO.dll is moved aside to.
Var OldDll

; Asks the Tonvik of this session to quit, as closing its hidden window
; does, so that its file can be replaced or removed.
!macro CloseTonvik
  StrCpy $1 0
  ${Do}
    FindWindow $0 "TonvikWindow"
    ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 300
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 10
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs a 64-bit Windows: its audio effect is 64-bit only." /SD IDOK
    Quit
  ${EndIf}
  SetRegView 64
FunctionEnd

Section "Install"
  SetRegView 64
  !insertmacro CloseTonvik
  StrCpy $Upgrade 0
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    StrCpy $Upgrade 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  ; The audio engine may have the old OrvaneAPO.dll loaded, and Windows
  ; refuses to write over a loaded DLL but lets it be renamed: it is moved
  ; aside under a name no earlier upgrade left behind, and deleted once
  ; nothing has it loaded, at the next restart at the latest.
  StrCpy $OldDll ""
  ${If} ${FileExists} "$INSTDIR\OrvaneAPO.dll"
    StrCpy $1 0
    ${Do}
      StrCpy $OldDll "$INSTDIR\OrvaneAPO.$1.old"
      IntOp $1 $1 + 1
    ${LoopWhile} ${FileExists} $OldDll
    ClearErrors
    Rename "$INSTDIR\OrvaneAPO.dll" $OldDll
    ${If} ${Errors}
      StrCpy $OldDll ""
    ${EndIf}
  ${EndIf}
  File "/oname=OrvaneAPO.dll" "${APO_DLL}"
  ${If} $OldDll != ""
    Delete /REBOOTOK $OldDll
  ${EndIf}
  File "/oname=Tonvik.exe" "${TONVIK_EXE}"
  File "/oname=OrvaneInstallSteps.exe" "${STEPS_EXE}"
  File "/oname=OrvaneHeadFilters.exe" "${HEAD_FILTERS_EXE}"

  ; The 64-bit regsvr32 for the 64-bit DLL.
  ${DisableX64FSRedirection}
  ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\OrvaneAPO.dll"' $0
  ${EnableX64FSRedirection}
  ${If} $0 != 0
    MessageBox MB_ICONSTOP "OrvaneAPO.dll could not be registered (regsvr32 exit status $0)." /SD IDOK
    ; No uninstaller is written past this point: a first installation takes
    ; its files away again, an upgrade leaves them to the uninstaller there.
    ${If} $Upgrade == 0
      Delete "$INSTDIR\OrvaneAPO.dll"
      Delete "$INSTDIR\Tonvik.exe"
      Delete "$INSTDIR\OrvaneHeadFilters.exe"
      Delete "$INSTDIR\OrvaneInstallSteps.exe"
      SetOutPath "$TEMP"
      RMDir "$INSTDIR"
      RMDir "$INSTDIR\.."
    ${EndIf}
    SetErrorLevel 3
    Abort
  ${EndIf}

  nsExec::ExecToStack '"$INSTDIR\OrvaneInstallSteps.exe" settings-key on'
  Pop $0
  Pop $StepsOutput
  DetailPrint $StepsOutput
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION "The settings key could not be prepared: Tonvik will not be able to switch the effect.$\r$\n$StepsOutput" /SD IDOK
  ${EndIf}

  nsExec::ExecToStack '"$INSTDIR\OrvaneInstallSteps.exe" attach'
  Pop $0
  Pop $StepsOutput
  DetailPrint $StepsOutput
  ${If} $0 == 2
    MessageBox MB_ICONINFORMATION "No Halvik headset has been connected to this computer yet. The effect will be attached when it is first plugged in: then choose $\"Attach to headset$\" in the Start menu." /SD IDOK
  ${ElseIf} $0 != 0
    MessageBox MB_ICONEXCLAMATION "The effect could not be attached everywhere:$\r$\n$StepsOutput" /SD IDOK
  ${EndIf}

  WriteRegStr HKLM "${RUN_KEY}" "Tonvik" '"$INSTDIR\Tonvik.exe"'

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tonvik.lnk" "$INSTDIR\Tonvik.exe" "-show"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Attach to headset.lnk" "$INSTDIR\OrvaneInstallSteps.exe" "attach --tell"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Head filters.lnk" "$INSTDIR\OrvaneHeadFilters.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tonvik.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function StartTonvikUnelevated
  ; The shell starts it with the rights of the logged-on user.
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Tonvik.exe"'
FunctionEnd

Function SwitchVirtualizerOn
  ; On already: the settings step stored it so unless the key had a switch.
FunctionEnd

Function FinishPageLeave
  ${NSD_GetState} $mui.FinishPage.ShowReadme $0
  ${If} $0 == ${BST_UNCHECKED}
    SetRegView 32
    WriteRegDWORD HKLM "${SETTINGS_KEY}" "PKEY_Virtualizer_Enabled" 0
    SetRegView 64
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  !insertmacro CloseTonvik

  nsExec::ExecToStack '"$INSTDIR\OrvaneInstallSteps.exe" detach'
  Pop $0
  Pop $StepsOutput
  DetailPrint $StepsOutput
  ${If} $0 != 0
    ; The effect stays registered and the uninstaller stays, so that another
    ; run can still put the saved originals back.
    MessageBox MB_ICONEXCLAMATION "Some endpoint's original effects could not be restored; they stay saved, and the uninstall stops here so that running it again can restore them:$\r$\n$StepsOutput" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}

  ${DisableX64FSRedirection}
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\OrvaneAPO.dll"' $0
  ${EnableX64FSRedirection}

  Delete "$INSTDIR\OrvaneAPO.dll"
  ; Set aside by an upgrade and not yet deleted at a restart.
  Delete "$INSTDIR\OrvaneAPO.*.old"
  Delete "$INSTDIR\Tonvik.exe"
  Delete "$INSTDIR\OrvaneHeadFilters.exe"
  Delete "$INSTDIR\OrvaneInstallSteps.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."

  DeleteRegValue HKLM "${RUN_KEY}" "Tonvik"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The listener's settings stay unless asked otherwise (always in silent mode).
  MessageBox MB_YESNO|MB_ICONQUESTION "Keep your ${PRODUCT} settings for a later installation?" /SD IDYES IDYES keep
    SetRegView 32
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "SOFTWARE\Orvane\Halvik Surround Headset"
    DeleteRegKey /ifempty HKLM "SOFTWARE\Orvane"
    SetRegView 64
    ; The filter file that OrvaneHeadFilters installed is named by the
    ; settings just removed.
    Delete "$APPDATA\Orvane\Halvik Surround Headset\listener.orvf"
    RMDir "$APPDATA\Orvane\Halvik Surround Headset"
    RMDir "$APPDATA\Orvane"
  keep:
SectionEnd
