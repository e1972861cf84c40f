# Shared by the scripts: installs what is missing from Debian's packages, and
# what the end-to-end tests have in common: failing, waiting, an X server,
# the processes they started and must end.

# The checkout's top folder, wherever the script has gone since.
FLOWARC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# ensure_packages PACKAGE...: installs the missing ones when run as root,
# otherwise names them and fails.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${FLOWARC_APT_UPDATED:-}" ]; then
    apt_get update -qq
    export FLOWARC_APT_UPDATED=1
  fi
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt_get ARG...: apt-get, waiting up to FLOWARC_APT_LOCK_WAIT seconds (600)
# for a lock another program holds (an unattended upgrade, another build),
# and saying so while it waits. apt-get's own DPkg::Lock::Timeout waits in
# silence and only for the dpkg lock, not for update's lists lock; a refused
# lock leaves nothing done, so trying again is safe.
apt_get() {
  local deadline=$((SECONDS + ${FLOWARC_APT_LOCK_WAIT:-600})) errors told="" status
  errors=$(mktemp)
  while :; do
    status=0
    apt-get "$@" 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] && grep -q 'Could not get lock\|Unable to lock\|Unable to acquire the dpkg frontend lock' "$errors" &&
      [ "$SECONDS" -lt "$deadline" ]; then
      if [ -z "$told" ]; then
        echo "Waiting for the package manager's lock: $(grep -m1 'Could not get lock\|Unable to' "$errors" | sed 's/^E: //')" >&2
        told=yes
      fi
      sleep 2
      continue
    fi
    [ -n "$told" ] && [ "$status" -eq 0 ] && echo "The package manager's lock was freed; apt-get $1 done" >&2
    grep -v '^debconf: delaying package configuration' "$errors" >&2 || true
    rm -f "$errors"
    return "$status"
  done
}

# What building and testing the core and the command line needs: the
# spreadsheet output builds libxlsxwriter from Debian's source (zlib, dpkg-dev
# for apt-get source), and its tests read the workbooks with openpyxl.
CORE_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev dpkg-dev python3-openpyxl)

# ensure_deb_src: lets apt-get source find Debian's source packages, adding a
# deb-src twin of the system's Debian sources once when there is none.
ensure_deb_src() {
  if grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "No deb-src entry in /etc/apt/sources.list.d: apt-get source cannot find libxlsxwriter." >&2
    return 1
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/flowarc-deb-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/flowarc-deb-src.list
  else
    echo "No Debian sources found to derive a deb-src entry from." >&2
    return 1
  fi
  echo "Added a deb-src entry for Debian's source packages" >&2
  apt_get update -qq
  export FLOWARC_APT_UPDATED=1
}

# build_jobs: how many compilers (or tests) to run at once.
build_jobs() { nproc 2>/dev/null || echo 2; }

# What building the window needs: Qt 6 Widgets, libjpeg, the window's font;
# and Qt's translations, for the window's Qt texts in Russian and their test.
WINDOW_PACKAGES=(qt6-base-dev libjpeg62-turbo-dev fonts-liberation qt6-translations-l10n)
# What the window's end-to-end test needs besides: an X server and a hand on it
# (xprop and xwininfo tell a window's kind, xclip reads back what was typed,
# pdftotext reads the text of a page the view saves as PDF).
WINDOW_E2E_PACKAGES=(xvfb xdotool x11-utils xclip poppler-utils)

# units_range_after_keys ZOOMS RIGHTS: what a view of units.arc
# (tests/make_test_archives: a frame a second of 16.11.2023 from 00:00:00 to
# 05:59:59, none from 03:30:00 to 03:39:59) holds after Home, ZOOMS presses
# of "+" (each shows 0.8 of the range about its middle) and RIGHTS of the
# right arrow (each a tenth of the range later): "COUNT FIRST LAST", the
# first and last frame's numbers, or "0". Seconds as the view counts them,
# since 1970, in doubles as it does, so that the range's ends fall between
# the same two seconds.
units_range_after_keys() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import calendar, math, sys
zooms, rights = int(sys.argv[1]), int(sys.argv[2])
day = float(calendar.timegm((2023, 11, 16, 0, 0, 0)))
begin, end = day, day + 6 * 3600 - 1
for _ in range(zooms):
    anchor = begin + 0.5 * (end - begin)
    span = (end - begin) * 0.8
    begin = anchor - 0.5 * span
    end = begin + span
for _ in range(rights):
    span = end - begin
    begin = begin + span / 10
    end = begin + span
held = [s for s in range(math.ceil(begin - day), math.floor(end - day) + 1) if not 12600 <= s < 13200]
number = lambda s: s if s < 12600 else s - 600
print(" ".join(map(str, (len(held), number(held[0]), number(held[-1])))) if held else 0)
PY
}

# other_flows ARCHIVE: replaces the archive, as a whole new file, by one of
# the same frames and times with other flows (each frame's flow's second byte
# changed), as a meter's next reading of the same file might.
other_flows() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
length = data[2] | data[3] << 8
for start in range(length + 1, len(data) - length + 1, length):
    data[start + 9] ^= 0x55
open(path + ".new", "wb").write(data)
PY
  mv "$1.new" "$1"
}

# fail MESSAGE...: says why, naming the script, and ends it. (In a command
# substitution it ends only that; set -e ends the script.)
fail() {
  echo "$(basename "$0"): FAILED: $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs the command until it succeeds; fails once
# SECONDS have passed without.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# window_caption: the main window's caption, from the one place the programs
# take it from.
window_caption() {
  local caption
  caption=$(sed -n 's/^inline constexpr const char\* WindowCaption = "\(.*\)";$/\1/p' \
    "$FLOWARC_ROOT/conversion/presenter/messages.h")
  [ -n "$caption" ] || fail "no WindowCaption found in conversion/presenter/messages.h"
  printf '%s\n' "$caption"
}

# The processes a script started, to be ended by end_tracked (from its EXIT
# trap) if they are still there.
TRACKED_PIDS=()

# track PID: ends the process at end_tracked.
track() { TRACKED_PIDS+=("$1"); }

# untrack PID: for a process the script has waited for itself: its id may be
# another process's by the time of the cleanup.
untrack() {
  local kept=() pid
  for pid in "${TRACKED_PIDS[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  TRACKED_PIDS=("${kept[@]}")
}

# running PID: the process is there and has not ended (a zombie has).
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
ended() { ! running "$1"; }

# end_process PID: ends a process of this shell's and waits for it; its exit
# code does not count. One that ignores the request for 10 s is killed.
end_process() {
  kill "$1" 2>/dev/null || true
  kill -CONT "$1" 2>/dev/null || true  # a stopped process ends only once continued
  wait_for 10 ended "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  untrack "$1"
}

# end_tracked: ends every tracked process, the last started first.
end_tracked() {
  local pids=("${TRACKED_PIDS[@]}") i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    end_process "${pids[i]}"
  done
}

# start_xvfb FOLDER [SCREEN]: a bare X server on a display it picks itself,
# tracked, with DISPLAY exported. Its log is FOLDER/xvfb.log; fails with it
# when the server ends or has not started within 20 s.
start_xvfb() {
  local folder=$1 screen=${2:-1280x1024x24} deadline=$((SECONDS + 20)) pid display
  rm -f "$folder/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/xvfb.display" >"$folder/xvfb.log" 2>&1 &
  pid=$!
  track "$pid"
  # The display's number is written once the server takes clients.
  until [ -s "$folder/xvfb.display" ]; do
    if ended "$pid" || [ "$SECONDS" -ge "$deadline" ]; then
      fail "Xvfb did not start: $(cat "$folder/xvfb.log")"
    fi
    sleep 0.05
  done
  display=$(cat "$folder/xvfb.display")
  export DISPLAY=":$display"
}

# slow_down PID PERCENT: holds a process to PERCENT of one CPU from outside,
# so that an export lasts long enough to be looked at half way; the program
# itself has no switch for it. A CPU quota through a cgroup where the machine
# offers one, otherwise stopping and continuing it in short turns.
# full_speed PID lifts it.
SLOWED_GROUPS=()
slow_down() {
  local pid=$1 percent=$2 group
  for group in /sys/fs/cgroup/cpu /sys/fs/cgroup; do
    [ -w "$group" ] || continue
    group=$group/flowarc-slow-$$-$pid
    if mkdir "$group" 2>/dev/null; then
      if { [ -e "$group/cpu.cfs_quota_us" ] && echo 100000 >"$group/cpu.cfs_period_us" &&
        echo $((percent * 1000)) >"$group/cpu.cfs_quota_us"; } 2>/dev/null ||
        { [ -e "$group/cpu.max" ] && echo "$((percent * 1000)) 100000" >"$group/cpu.max"; } 2>/dev/null; then
        if echo "$pid" >"$group/cgroup.procs" 2>/dev/null; then
          SLOWED_GROUPS+=("$pid:$group")
          return 0
        fi
      fi
      rmdir "$group" 2>/dev/null || true
    fi
  done
  (
    # Turns of 1 ms running in every 100/PERCENT ms.
    pause=$(awk -v p="$percent" 'BEGIN { printf "%.3f", (100 - p) / p / 1000 }')
    while kill -STOP "$pid" 2>/dev/null; do
      sleep "$pause"
      kill -CONT "$pid" 2>/dev/null || break
      sleep 0.001
    done
  ) &
  track $!
  SLOWED_GROUPS+=("$pid:turns:$!")
}

full_speed() {
  local entry kept=() group
  for entry in "${SLOWED_GROUPS[@]}"; do
    if [ "${entry%%:*}" != "$1" ]; then
      kept+=("$entry")
      continue
    fi
    group=${entry#*:}
    if [ "${group%%:*}" = turns ]; then
      end_process "${group#turns:}"
      kill -CONT "$1" 2>/dev/null || true
    else
      # Back to the group the process came from: the root of the hierarchy.
      echo "$1" >"$(dirname "$group")/cgroup.procs" 2>/dev/null || true
      rmdir "$group" 2>/dev/null || true
    fi
  done
  SLOWED_GROUPS=("${kept[@]}")
}

# full_speed_all: for an EXIT trap.
full_speed_all() {
  local entry
  for entry in "${SLOWED_GROUPS[@]}"; do full_speed "${entry%%:*}"; done
}

# --- finding a program's windows on the X server --------------------------
# xdotool's search matches any one of its conditions (--pid OR --name), and a
# search fails outright when a window it lists is gone before it reads it (a
# menu closing): these list, keep only what is asked for, and never fail.

# windows_of PID [NAME_REGEX]: the ids of the shown windows of process PID
# (by the _NET_WM_PID its toolkit sets) whose caption matches; fails if none.
windows_of() {
  local pid=$1 name=${2:-} id found=1
  for id in $(xdotool search --onlyvisible --name "$name" 2>/dev/null || true); do
    [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$pid" ] && echo "$id" && found=0
  done
  return $found
}

# window_kind ID: the window's type as its toolkit declares it (DIALOG,
# NORMAL, DROPDOWN_MENU, ...), the first of its _NET_WM_WINDOW_TYPE.
window_kind() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null |
    sed -n 's/^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*/\1/p'
}

# windows_of_kind PID KIND [NAME_REGEX]: windows_of those of that type.
windows_of_kind() {
  local id found=1
  for id in $(windows_of "$1" "${3:-}"); do
    [ "$(window_kind "$id")" = "$2" ] && echo "$id" && found=0
  done
  return $found
}

# menu_of PID: the first open menu of the process, succeeding only if one is:
# a window of its own the window manager is told to leave alone (override-
# redirect), as Qt and wine show their menus, whatever kind they declare
# (Qt a menu only for a menu's first showing from the menu bar, wine a
# dialog). Asked while no dialog of the process is open.
menu_of() {
  local id
  for id in $(windows_of "$1"); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$id" && return 0
  done
  return 1
}

# dialog_of PID NAME_REGEX: the first dialog of the process so captioned
# (a file dialog, a message box), succeeding only if one is shown.
dialog_of() {
  local id
  id=$(windows_of_kind "$1" DIALOG "$2" | head -n1)
  [ -n "$id" ] && echo "$id"
}

# shown_windows: every shown window, its id, caption, process and kind, for
# a failure's message.
shown_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
    printf '%s "%s" pid %s %s; ' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)" \
      "$(xdotool getwindowpid "$id" 2>/dev/null)" "$(window_kind "$id")"
  done
}

# await SECONDS COMMAND...: wait_for, printing what the command printed when
# it succeeded (a window's id).
await() {
  local deadline=$((SECONDS + $1)) found
  shift
  until found=$("$@"); do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  printf '%s\n' "$found"
}

# clipboard: what the X clipboard holds now (nothing when no one holds it).
clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }

# type_text WINDOW TEXT: replaces what the focused text box of WINDOW holds
# (a file dialog's name box) with TEXT and waits until it holds exactly that,
# read back through the clipboard; keys sent before the box had the focus
# are lost, so it types again, up to three times.
type_text() {
  local window=$1 text=$2 attempt
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "$text"
    printf '' | xclip -selection clipboard
    xdotool key --clearmodifiers ctrl+a ctrl+c
    if wait_for 5 bash -c '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]' _ "$text"; then
      xdotool key End
      return 0
    fi
  done
  fail "the text box of window $window does not hold \"$text\" after typing it three times (it holds \"$(clipboard)\")"
}

# The screenshots below are taken by GRAB, the build's grab_screen, which
# the script names.
grab_window() { QT_QPA_PLATFORM=xcb "$GRAB" "$@" 2>/dev/null; }

# grab_settled OUT WINDOW: a screenshot of WINDOW once its drawing has
# settled: two grabs a moment apart alike, 10 s at most.
grab_settled() {
  local out=$1 window=$2 deadline=$((SECONDS + 10))
  grab_window "$out" "$window" >/dev/null || true
  while sleep 0.2 && grab_window "$out.next.png" "$window" >/dev/null; do
    if cmp -s "$out" "$out.next.png" || [ "$SECONDS" -ge "$deadline" ]; then break; fi
    mv "$out.next.png" "$out"
  done
  rm -f "$out.next.png"
}

# colour_pixels OUT WINDOW R,G,B MIN: the window's pixels of that colour,
# printed once there are more than MIN in its settled picture.
colour_pixels() {
  local pixels
  grab_settled "$1" "$2"
  pixels=$(grab_window "$1" "$2" "$3") || return 1
  [ "$pixels" -gt "$4" ] && echo "$pixels"
}

# redrawn_from BEFORE OUT WINDOW: the window's settled picture in OUT, once
# it is no longer BEFORE's.
redrawn_from() { grab_settled "$2" "$3" && ! cmp -s "$1" "$2"; }
