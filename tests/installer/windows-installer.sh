#!/usr/bin/env bash
# VelmarinSetup.exe under Wine: a silent install into a chosen folder, the installed launcher
# started, a silent uninstall. Runs in the Wine prefix of the test run (WINEPREFIX).
# Wine stores no ACLs, so the installer's grant to the local users is not checked here.
#
#   windows-installer.sh WINE SETUP_EXE OBJDUMP VERSION
set -euo pipefail
wine=$1 setup=$2 objdump=$3 version=$4
: "${WINEPREFIX:?run under scripts/wine-run.sh}"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A 32-bit installer fails to start under 64-bit Wine yet reports success.
"$objdump" -f "$setup" | grep -q 'file format pei-x86-64' || fail "VelmarinSetup.exe is not 64-bit"

drive_c="$WINEPREFIX/drive_c"
install="$drive_c/Games/VelmarinTest"
data="$drive_c/ProgramData/Velmarin"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmarin'
rm -rf "$install"

# A folder with other files in it is refused (the uninstaller would take them along).
mkdir -p "$drive_c/Games/Other"
echo "a saved game" >"$drive_c/Games/Other/save.dat"
status=0
"$wine" "$setup" /S '/D=C:\Games\Other' || status=$?
[ "$status" -eq 2 ] || fail "an install into a folder of other files ended with status $status"
[ "$(ls "$drive_c/Games/Other")" = save.dat ] || fail "the installer wrote into a folder of other files"

"$wine" "$setup" /S '/D=C:\Games\VelmarinTest' || fail "the installer ended with status $?"
for file in Velmarin.exe ExePatcher.exe Data/GlobalSettings.ini Uninstall.exe; do
  [ -f "$install/$file" ] || fail "the install lacks $file"
done
[ -d "$install/Screenshots" ] || fail "the install lacks Screenshots"
[ -d "$data/Profiles" ] && [ -d "$data/Temp Data" ] || fail "no data folder with Profiles and Temp Data"
[ -f "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmarin Launcher.lnk" ] ||
  fail "no Start-menu shortcut"
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -qF 'C:\Games\VelmarinTest\Uninstall.exe' ||
  fail "no Uninstall key"

# Installing again over the install keeps the player's settings.
printf '[Startup Options]\r\nHost=Staff Server\r\n' >"$install/Data/GlobalSettings.ini"
"$wine" "$setup" /S '/D=C:\Games\VelmarinTest' || fail "installing again ended with status $?"
grep -q "Staff Server" "$install/Data/GlobalSettings.ini" || fail "installing again replaced the settings"

launcher='C:\Games\VelmarinTest\Velmarin.exe'
out=$("$wine" "$launcher" --version | tr -d '\r')
[ "$out" = "Velmarin Launcher $version" ] || fail "--version printed '$out'"
# No update server: every address of the deployment is a closed port.
printf '[Deployment]\r\nKillSwitchHost=http://127.0.0.1:9\r\nWebHost=http://127.0.0.1:9\r\nMainServer=http://127.0.0.1:9\r\n' \
  >"$drive_c/deployment.ini"
status=0
messages=$(VELMARIN_DEPLOYMENT='C:\deployment.ini' timeout 60 "$wine" "$launcher" --unattended 2>&1 >/dev/null) ||
  status=$?
echo "--unattended: status $status"
[ -z "$messages" ] || echo "$messages" | sed 's/^/  /'
[ "$status" -le 7 ] || fail "the installed launcher ended with status $status"
! grep -q "Could not find your Velmarin" <<<"$messages" || fail "the missing-folder message"
# A launcher that began its start-up must have found the folders the installer made.
if [ -f "$install/Debug.txt" ]; then
  grep -q "Finished cleaning up temp data" "$install/Debug.txt" ||
    { cat "$install/Debug.txt"; fail "the start-up did not pass the folder check"; }
fi

# The uninstaller copies itself to a temporary folder, starts the copy and ends at once.
"$wine" "$install/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
for _ in $(seq 1 100); do
  [ -e "$install" ] || break
  sleep 0.2
done
[ ! -e "$install" ] || { find "$install"; fail "the install folder is still there"; }
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the Uninstall key is still there"
[ ! -e "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmarin Launcher.lnk" ] ||
  fail "the Start-menu shortcut is still there"
[ -d "$data/Profiles" ] || fail "the uninstaller removed the players' data folder"
echo "ok"
