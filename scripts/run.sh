#!/bin/sh
# Runs the window manager: on $DISPLAY when a server answers there;
# otherwise on a private Xvfb with two sample clients, writing a screenshot
# of the managed screen, until interrupted.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
wm="$(pwd)/build/normal/wm/qorwm"

if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    echo "run: qorwm on $DISPLAY"
    exec "$wm"
fi

work=$(mktemp -d /tmp/qorwm-run.XXXXXX)
pids=""
cleanup() {
    trap - INT TERM EXIT
    # Newest first: the clients, then the window manager, the server last.
    for p in $(echo $pids | tr ' ' '\n' | tac); do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# A private server; it writes its display number once it is ready.
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids="$!"
exec 3>&-
n=0
while [ ! -s "$work/displayfd" ]; do
    n=$((n + 1)); [ $n -gt 100 ] && { echo "run: Xvfb did not start (see $work/xvfb.log)"; exit 1; }
    sleep 0.1
done
DISPLAY=":$(head -n1 "$work/displayfd")"
export DISPLAY
echo "run: private display $DISPLAY"

"$wm" >"$work/qorwm.log" 2>&1 &
pids="$pids $!"
# Wait until the window manager names its window in the root property
# _QOR_WM_RUNNING: it manages the screen from then on.
n=0
until xprop -display "$DISPLAY" -root _QOR_WM_RUNNING 2>/dev/null | grep -q 'window id'; do
    kill -0 "$(echo $pids | awk '{print $NF}')" 2>/dev/null || { echo "run: qorwm ended:"; cat "$work/qorwm.log"; exit 1; }
    n=$((n + 1)); [ $n -gt 200 ] && { echo "run: qorwm did not start within 20 seconds (see $work/qorwm.log)"; exit 1; }
    sleep 0.1
done

xterm -geometry 80x24+60+80 -title "xterm" >/dev/null 2>&1 &
pids="$pids $!"
xlogo -geometry 200x200+700+120 >/dev/null 2>&1 &
pids="$pids $!"

# Screenshot once both clients are mapped.
n=0
until [ "$(xwininfo -root -tree 2>/dev/null | grep -cE '"(xterm|xlogo)"')" -ge 2 ]; do
    n=$((n + 1)); [ $n -gt 100 ] && break
    sleep 0.1
done
sleep 1
shot="$work/screen.png"
if import -display "$DISPLAY" -window root "$shot" 2>/dev/null; then
    echo "run: screenshot written to $shot"
else
    xwd -display "$DISPLAY" -root -out "$work/screen.xwd" && echo "run: screenshot written to $work/screen.xwd"
fi
echo "run: qorwm log in $work/qorwm.log; press Ctrl-C to stop"
wait
