# Shared by the page scenarios: waits, clicks at layout coordinates, pixel
# digests of the main window, message boxes and exit codes. Sourced by a
# driver that runs inside tests/support/wine-run (prefix and display set up)
# and has set $scenario, $arch, $setup and $shots.
caption='岚舟模拟器 安装'
pid= win= ox=0 oy=0
# The display scale the pages are shown at (the prefix's LogPixels): layout
# coordinates become screen pixels as the UI layer turns them, each edge
# times dpi / 96, rounded down.
dpi=${QX_DPI:-96}
px() { echo $(($1 * dpi / 96)); }
# Every bound below is multiplied by this (a slow machine, an emulated CPU).
patience=${QX_PAGE_PATIENCE:-1}
tries() { seq $(($1 * patience)); }

shot() { import -window root "$shots/$scenario-$1.png" 2>/dev/null; }
# What Wine itself says while running the programs under test (its own
# fixme lines aside) is kept beside the prefix for a failure to show.
wine_said=$WINEPREFIX/wine-said.log
fail() {
  echo "FAIL [$arch $scenario]: $*" >&2
  shot failure
  {
    echo "  display ${DISPLAY:-none}: $(xdpyinfo >/dev/null 2>&1 && echo answers || echo 'does not answer')"
    echo "  windows shown: $(xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do printf '[%s] ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done)"
    [ -z "$pid" ] || echo "  installer (pid $pid): $(kill -0 "$pid" 2>/dev/null && echo running || echo ended)"
    [ -s "$wine_said" ] && grep -v '^[0-9a-f]*:fixme:' "$wine_said" | tail -n 15 | sed 's/^/  wine: /'
  } >&2
  exit 1
}

# The visible windows whose name matches $1, one id a line; fails when none
# does. This xdotool's search ends with "BadWindow" when any window on the
# display goes away while it looks (fixed in later xdotool): a search that
# ended so says nothing about the window looked for and is made again. Taken
# as "no window", it once failed a run whose installer was still starting.
visible_windows() {
  local out
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    out=$(xdotool search --onlyvisible --name "$1" 2>&1)
    [[ $out == *"X Error"* ]] || break
  done
  grep -E '^[0-9]+$' <<<"$out"
}
# A visible top-level window titled exactly $1, waited for up to $2 seconds.
find_window() {
  local deadline=$((SECONDS + ${2:-20} * patience)) found
  while :; do
    found=$(visible_windows "^$1\$" | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
window_gone() {
  for _ in $(tries 100); do
    visible_windows "^$1\$" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Pixels of a region of the main window (layout coordinates), as a digest.
region() {
  local x y
  x=$(px "$1") y=$(px "$2")
  import -window root -crop "$(($(px $(($1 + $3))) - x))x$(($(px $(($2 + $4))) - y))+$((ox + x))+$((oy + y))" rgb:- \
    2>/dev/null | md5sum | cut -c1-32
}
# Waits until region x y w h differs from (or, with "same", equals) a digest.
wait_region() { # x y w h digest [same]
  local now
  for _ in $(tries 150); do
    now=$(region "$1" "$2" "$3" "$4")
    if [ "${6:-}" = same ]; then [ "$now" = "$5" ] && return 0; else [ "$now" != "$5" ] && return 0; fi
    sleep 0.1
  done
  return 1
}
# The window has painted once two looks in a row agree.
settle() {
  local a b
  a=$(region 0 0 610 390)
  for _ in $(tries 40); do
    sleep 0.15
    b=$(region 0 0 610 390)
    [ "$a" = "$b" ] && return 0
    a=$b
  done
}

point() { # layout x y: the pointer there
  xdotool mousemove $((ox + $(px "$1"))) $((oy + $(px "$2")))
}
click() { # layout x y
  point "$1" "$2"
  sleep 0.05
  xdotool click 1
}

start_installer() {
  # setup_words: the command line's words after the program, if any.
  wine "$setup" ${setup_words[@]+"${setup_words[@]}"} >/dev/null 2>>"$wine_said" &
  pid=$!
  win=$(find_window QXInstall 40)
  [ -n "$win" ] || fail "the main window did not appear"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  ox=$X oy=$Y
  [ "$WIDTH" = "$(px 610)" ] && [ "$HEIGHT" = "$(px 390)" ] ||
    fail "main window is ${WIDTH}x$HEIGHT, not $(px 610)x$(px 390) ($dpi DPI)"
  settle
}

alive() { kill -0 "$pid" 2>/dev/null && visible_windows '^QXInstall$' >/dev/null; }

expect_exit() { # code [pid]
  local p=${2:-$pid}
  for _ in $(tries 100); do
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$p" 2>/dev/null && fail "the installer did not end"
  wait "$p"
  local rc=$?
  [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"
}

# A message box (own window without title bar) appears; press a key on it.
answer_box() { # name-for-screenshot key
  local box
  box=$(find_window "$caption" 20)
  [ -n "$box" ] || fail "no message box for $1"
  sleep 0.2
  shot "$1"
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key "$2"
  window_gone "$caption" || fail "the message box for $1 stayed"
}

# From the home page to the custom-install page, waiting until it shows;
# keeps the home page's look of the path-box area in $home.
open_custom() {
  home=$(region $PATH_BOX)
  click $CUSTOM
  wait_region $PATH_BOX "$home" || fail "the custom page did not show"
  settle
}

press() { # key on the main window
  xdotool windowfocus "$win" 2>/dev/null
  xdotool key "$1"
}

# The folder dialog, driven through its tree (Wine ignores a typed path):
# from "My Computer" (the last top item) down to drive D:, then down into
# its first subfolder when asked. The prefix's D: holds only what the
# scenario made there.
pick_on_d() { # [sub]
  click $BROWSE
  drive_folder_dialog "$@"
  point 300 200
  settle
}
# The folder dialog just opened (by a click or a key): D:, or its subfolder.
drive_folder_dialog() { # [sub]
  local dlg
  dlg=$(find_window '选择文件夹' 20)
  [ -n "$dlg" ] || fail "the folder dialog did not appear"
  sleep 0.3
  xdotool windowfocus "$dlg" 2>/dev/null
  for k in End Right Down Down ${1:+Right Down}; do
    xdotool key $k
    sleep 0.25
  done
  shot "dialog${1:+-$1}"
  xdotool key Return
  window_gone '选择文件夹' || fail "the folder dialog stayed"
}
# What the path box shows after typing a text into it, as the reference
# picture of that text.
typed_path() { # text
  click $PATH_CENTRE
  sleep 0.2
  xdotool key End shift+Home  # the typed text replaces the whole path
  xdotool type --delay 20 "$1"
  xdotool key Return
  point 300 200
  settle
  region $PATH_BOX
}

# The keyboard alone: the pointer out of the window (no hover, no click),
# the keys handed to the window once, as a window manager does for a new
# window (Xvfb runs none). From then on keys go where the installer keeps them.
keyboard_only() {
  xdotool mousemove 1270 790
  xdotool windowfocus "$win" 2>/dev/null
}
# A check that holds once the window has acted, within $1 seconds.
eventually() { # seconds command [args]
  local seconds=$1
  shift
  for _ in $(tries $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
keys() { # key names, one press each
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.15
  done
}

# Layout coordinates (centres) of the controls used.
LINK="189 360" CHECK="20 359" INSTALL="305 311" CUSTOM="550 362" CLOSE="590 13"
BROWSE="564 261" OPTION="27 292" RETURN="580 349" CUSTOM_INSTALL="305 337"
AGREEMENT_AREA="150 80 300 120" PATH_BOX="19 244 510 34" OPTION_BOX="20 285 15 15"
PATH_CENTRE="274 261" INFO="140 218 400 20" BESIDE_PATH="530 240 80 42"
OPT_SHORTCUT="27 292" OPT_TASKBAR="211 292" OPT_AUTORUN="389 292"
# The installing page's parts (rectangles) and the success page's buttons.
PERCENT="553 318 30 20" BAR="24 340 562 10" LOADING="0 32 610 228" STATUS="24 318 150 20"
SUCCESS_BUTTON="240 292 130 46" OPEN="305 315" MINI="561 13"

# Waits up to $1 seconds for the success page (its button's rectangle
# changes); prints the time it was seen and the ms between looks.
wait_success() {
  local x y w h seen
  read -r x y w h <<<"$SUCCESS_BUTTON"
  seen=$(python3 "$(dirname "${BASH_SOURCE[0]}")/screen-regions.py" change $((ox + $(px "$x"))) $((oy + $(px "$y"))) \
    $(($(px $((x + w))) - $(px "$x"))) $(($(px $((y + h))) - $(px "$y"))) \
    $((${1:-60} * patience))) || fail "no success page"
  settle
  echo "$seen"
}

