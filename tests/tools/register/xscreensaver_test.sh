#!/usr/bin/env bash
# A saver file made the screen saver of a user with kinovaly-tool register runs under a real
# xscreensaver on a virtual display of its own: -select starts the player, which draws into
# xscreensaver's window (the screen is not one colour), and -deactivate ends it with no
# temporary file left. xscreensaver launches no hack as root, so as root the test runs it as
# the user nobody, in a home of the test's that nobody owns.
#
#   xscreensaver_test.sh KINOVALY-TOOL KINOVALY SAVER
set -euo pipefail
tool=$1 player=$2 saver=$3
for program in xscreensaver xscreensaver-command Xvfb import identify; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kinovaly-xscreensaver-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- xscreensaver's log" >&2
  tail -30 "$work/xscreensaver.log" >&2 || true
  exit 1
}

chmod 755 "$work"
home=$work/home
temp=$work/temp
mkdir -p "$home" "$temp"
# Other settings that must stay as they were, and no fading, so that the hack starts at once.
printf '%s\n' "timeout: 0:30:00" "fade: False" "unfade: False" "lock: False" "mode: one" \
  "splash: False" "programs:" >"$home/.xscreensaver"
as=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody "$home" "$temp"
  as=(runuser -u nobody --)
fi
run() {
  "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$temp" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy "$@"
}

# A display of the test's own, open to every user of this machine.
exec 3< <(Xvfb -displayfd 1 -ac -nolisten tcp -screen 0 640x480x24 2>/dev/null)
pids+=($!)
read -r -t 20 number <&3 || fail "Xvfb did not start"
display=:$number

run "$tool" register "$saver" --name KinovalyDemo --player "$player" >/dev/null ||
  fail "register failed"
run xscreensaver -no-splash -verbose >"$work/xscreensaver.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  run xscreensaver-command -time >/dev/null 2>&1 && break
  sleep 0.2
done
run xscreensaver-command -select 1 >/dev/null || fail "xscreensaver-command -select failed"

# The player starts and draws: the screen holds more than one colour.
shown=
for _ in $(seq 60); do
  sleep 0.5
  pgrep -u "$(stat -c %u "$home")" -f -- "--saver .*KinovalyDemo.scr" >/dev/null || continue
  DISPLAY=$display import -window root "$work/screen.png" 2>/dev/null || continue
  colours=$(identify -format %k "$work/screen.png")
  if [ "$colours" -gt 16 ]; then
    shown=$colours
    break
  fi
done
[ -n "$shown" ] || fail "the player did not draw into xscreensaver's window"
grep -q 'forked ".*kinovaly.*--saver .*KinovalyDemo.scr --root"' "$work/xscreensaver.log" ||
  fail "xscreensaver did not start the registered player"

run xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
for _ in $(seq 50); do
  pgrep -f -- "--saver .*KinovalyDemo.scr" >/dev/null || break
  sleep 0.2
done
pgrep -f -- "--saver .*KinovalyDemo.scr" >/dev/null && fail "the player still runs"
left=$(find "$temp" -mindepth 1 -type f)
[ -z "$left" ] || fail "temporary files left: $left"
echo "xscreensaver ran the player ($shown colours on the screen) and ended it"
