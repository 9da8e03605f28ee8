# Sourced by the scripts that need a screen: demarrer_xvfb starts a private X server on the
# first free display from :60, exports DISPLAY, sets xvfb_pid, and returns once it answers.
demarrer_xvfb() {
    for n in $(seq 60 99); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then export DISPLAY=:$n; break; fi
    done
    Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
}
