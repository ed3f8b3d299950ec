# shellcheck shell=bash disable=SC2034 # the scripts that source this read its variables
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Headless Wayland compositors for tests and benchmarks, each with one keyboard that lives as long
# as the compositor. Sourced after e2e-lib.bash (it needs make_work's $work, say, wait_for, alive,
# stop_pid; processes it starts are noted in $work/*.pid, so cleanup and the watchdog stop them).
#
#   start_mutter [WxH [LAYOUT VARIANT OPTIONS]]  mutter --headless on a private D-Bus session bus, a
#                           virtual monitor of WxH (1024x768), keys through its RemoteDesktop D-Bus
#                           API; with a layout, a stand-in locale1 on a private system bus gives
#                           mutter that keymap, and keys go as its keycodes ($WL_KEYBOARD plans them)
#   start_sway [WxH [LINE...]]  sway on wlroots' headless back end, run as $wl_user (sway refuses
#                           root), keys through a zwp_virtual_keyboard_v1 (tools/wayland/wl-keyboard,
#                           $WL_KEYBOARD); LINEs are added to its configuration
#   start_kwin [WxH]        kwin_wayland --virtual on a private D-Bus session bus, keys through
#                           KWin's fake input (tools/wayland/wl-keyboard, $WL_KEYBOARD, let in by a
#                           desktop entry); kwin_script runs JavaScript in it, its print()s out
#                           (windows() lists the windows on KWin 5 and 6 alike)
#   as_client COMMAND...    runs a command as the compositor's client: its user, XDG_RUNTIME_DIR,
#                           WAYLAND_DISPLAY, D-Bus address (client_command sets client_cmd for exec)
#   wl_spawn OUT ERR COMMAND...  the same in the background, in $wl_home; its pid in game_pid and
#                           $work/game.pid (the watchdog stops it)
#   keys COMMAND            one keyboard command, answered once the compositor has it:
#                             type TEXT | keysyms NAME... | key [alt+|ctrl+|shift+]NAME | sync
#   close_window REGEX      asks the toplevel whose title matches REGEX to close, as its close
#                           button would (sway: its IPC; KWin: a script; mutter: Alt+F4 to the
#                           focused window)
#   wl_stop_keys            stops the keyboard (wl_start_keys starts another, with another layout)
#   stop_compositor         stops the keyboard, the compositor and its buses
#
# After a start: wl_compositor (mutter|sway), wl_display (the socket's name), wl_runtime
# (XDG_RUNTIME_DIR, owned by the client user), wl_home (a HOME the client user may write),
# wl_user (root, or nobody for sway; VX_WL_USER overrides). Each start returns 1 and says why when
# the compositor does not come up; a caller may skip then.

: "${VX_WL_USER:=nobody}"
wl_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wl_compositor="" wl_display="" wl_runtime="" wl_home="" wl_user=root
wl_pid="" wl_bus_pid="" wl_bus="" wl_keys_pid="" wl_swaysock=""
wl_system_bus="" wl_system_bus_pid="" wl_locale1_pid=""

# The client user's private folders inside $work, which must let that user through.
wl_prepare() {
    wl_user=$1
    chmod 711 "$work"
    wl_runtime=$work/wl-runtime
    wl_home=$work/wl-home
    mkdir -p -m 700 "$wl_runtime" "$wl_home"
    if [[ $wl_user != root ]]; then
        chown "$wl_user:" "$wl_runtime" "$wl_home" || return 1
    fi
}

# wl_reachable PATH : PATH, or where the client user can run it: a program built in a folder that
# user may not enter (a tree in root's home, say) is copied into the work folder first.
wl_reachable() {
    local copy
    if [[ $wl_user == root || $1 != /* || ! -f $1 || ! -x $1 ]] ||
        setpriv --reuid="$wl_user" --regid="$(id -g "$wl_user")" --clear-groups test -x "$1"; then
        printf '%s\n' "$1"
        return
    fi
    copy=$work/wl-bin/$(printf '%s' "$1" | md5sum | cut -c1-8)-${1##*/}
    if [[ ! -e $copy ]]; then
        mkdir -p "$work/wl-bin" && chmod 755 "$work/wl-bin" && cp "$1" "$copy" && chmod 755 "$copy" || return 1
    fi
    printf '%s\n' "$copy"
}

# client_command COMMAND... : sets client_cmd to the command as the compositor's client, for exec.
client_command() {
    client_cmd=(env XDG_RUNTIME_DIR="$wl_runtime" WAYLAND_DISPLAY="$wl_display" HOME="$wl_home")
    [[ -n $wl_bus ]] && client_cmd+=(DBUS_SESSION_BUS_ADDRESS="$wl_bus")
    [[ -n $wl_system_bus ]] && client_cmd+=(DBUS_SYSTEM_BUS_ADDRESS="$wl_system_bus")
    [[ -n $wl_swaysock ]] && client_cmd+=(SWAYSOCK="$wl_swaysock")
    local arg
    if [[ $wl_user != root ]]; then
        client_cmd=(setpriv --reuid="$wl_user" --regid="$(id -g "$wl_user")" --clear-groups --inh-caps=-all
            "${client_cmd[@]}")
        for arg in "$@"; do
            client_cmd+=("$(wl_reachable "$arg")")
        done
    else
        client_cmd+=("$@")
    fi
}

as_client() {
    local client_cmd
    client_command "$@"
    "${client_cmd[@]}"
}

wl_spawn() {
    local out=$1 err=$2 client_cmd
    shift 2
    client_command "$@"
    if [[ $err == "$out" ]]; then
        (cd "$wl_home" && exec "${client_cmd[@]}") >"$out" 2>&1 &
    else
        (cd "$wl_home" && exec "${client_cmd[@]}") >"$out" 2>"$err" &
    fi
    game_pid=$!
    echo "$game_pid" >"$work/game.pid"
}

# wl_run_compositor LOG COMMAND... : the compositor itself in wl_pid (exec'd, so a kill reaches it).
wl_run_compositor() {
    local log=$1 client_cmd
    shift
    client_command "$@"
    exec "${client_cmd[@]}" >"$log" 2>&1 &
    wl_pid=$!
    echo "$wl_pid" >"$work/compositor.pid"
}

# wl_dbus_daemon NAME : a private bus, its address in $work/NAME.address and its pid in $work/NAME.pid.
wl_dbus_daemon() {
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/$1.address" 4>"$work/$1.pid" >/dev/null 2>&1
}

# A private session bus, for the compositor's D-Bus interfaces.
wl_start_bus() {
    wl_dbus_daemon bus || { say "note: no D-Bus session bus"; return 1; }
    wl_bus=$(head -n1 "$work/bus.address")
    wl_bus_pid=$(head -n1 "$work/bus.pid")
}

wl_socket_up() { [[ -S $wl_runtime/$wl_display ]]; }

# The long-lived keyboard: COMMAND... reads commands on stdin and answers each line.
wl_start_keys() {
    rm -f "$work/keys.in" "$work/keys.out"
    mkfifo "$work/keys.in" "$work/keys.out"
    local client_cmd
    client_command "$@"
    exec "${client_cmd[@]}" <"$work/keys.in" >"$work/keys.out" 2>"$work/keys.err" &
    wl_keys_pid=$!
    echo "$wl_keys_pid" >"$work/keys.pid"
    exec {wl_keys_in}>"$work/keys.in" {wl_keys_out}<"$work/keys.out"
    local answer
    if ! read -r -t "$VX_E2E_TIMEOUT" -u "$wl_keys_out" answer || [[ $answer != ready ]]; then
        say "note: the keyboard did not start: $(tr '\n' ' ' <"$work/keys.err")"
        return 1
    fi
}

keys() {
    local answer
    [[ -n $wl_keys_pid ]] || return 1
    printf '%s\n' "$1" >&"$wl_keys_in" || return 1
    read -r -t "$VX_E2E_TIMEOUT" -u "$wl_keys_out" answer && [[ $answer == ok ]]
}

start_sway() {
    local size=${1:-1024x768}
    (($# == 0)) || shift
    wl_compositor=sway
    wl_prepare "$VX_WL_USER" || { say "note: cannot hand folders to $VX_WL_USER"; return 1; }
    wl_display=wayland-vx
    cat >"$work/sway.conf" <<EOF
output HEADLESS-1 resolution $size position 0 0
default_border normal
EOF
    (($# == 0)) || printf '%s\n' "$@" >>"$work/sway.conf"
    chmod 644 "$work/sway.conf"
    wl_swaysock=$wl_runtime/sway-ipc.sock
    # sway names its own socket; pixman draws without a GPU.
    wl_run_compositor "$work/sway.log" env -u WAYLAND_DISPLAY -u DISPLAY WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf"
    sway_ready() { wl_find_socket && [[ -S $wl_swaysock ]]; }
    if ! wait_for "sway's socket" sway_ready; then
        say "note: sway did not start: $(tail -n 5 "$work/sway.log" | tr '\n' ' ')"
        return 1
    fi
    wl_start_keys "${WL_KEYBOARD:?WL_KEYBOARD names tools/wayland/wl-keyboard}"
}

# sway names its socket itself (wayland-1 or the next free one).
wl_find_socket() {
    local s
    for s in "$wl_runtime"/wayland-[0-9]*; do
        [[ -S $s ]] || continue
        wl_display=${s##*/}
        return 0
    done
    return 1
}

# wl_start_locale1 LAYOUT VARIANT OPTIONS : a private system bus whose org.freedesktop.locale1 (a
# stand-in) tells the layout; plain mutter takes its keymap from there when it starts.
wl_start_locale1() {
    wl_dbus_daemon system-bus || { say "note: no private system bus"; return 1; }
    wl_system_bus=$(head -n1 "$work/system-bus.address")
    wl_system_bus_pid=$(head -n1 "$work/system-bus.pid")
    local client_cmd
    client_command /usr/bin/python3 "$wl_here/locale1-standin.py" "$@"
    "${client_cmd[@]}" >"$work/locale1.out" 2>"$work/locale1.err" &
    wl_locale1_pid=$!
    echo "$wl_locale1_pid" >"$work/locale1.pid"
    wait_for "the stand-in locale1" grep -qx ready "$work/locale1.out"
}

# start_mutter [WxH [LAYOUT VARIANT OPTIONS]] : with a layout, mutter's keymap is that layout's,
# and the keyboard presses its keycodes.
start_mutter() {
    local size=${1:-1024x768}
    (($# > 0)) && shift
    wl_compositor=mutter
    wl_prepare root || return 1
    wl_display=wayland-vx
    wl_start_bus || return 1
    if (($# == 3)); then
        wl_start_locale1 "$@" || return 1
    fi
    # No settings daemon: mutter's key bindings (Alt+F4 among them) are the schema's defaults.
    wl_run_compositor "$work/mutter.log" env -u DISPLAY GSETTINGS_BACKEND=memory \
        mutter --headless --wayland --no-x11 --wayland-display="$wl_display" --virtual-monitor "$size"
    mutter_ready() { wl_socket_up && as_client gdbus introspect --session --dest org.gnome.Mutter.RemoteDesktop \
        --object-path /org/gnome/Mutter/RemoteDesktop >/dev/null 2>&1; }
    if ! wait_for "mutter's socket and RemoteDesktop" mutter_ready; then
        say "note: mutter did not start: $(tail -n 5 "$work/mutter.log" | tr '\n' ' ')"
        return 1
    fi
    if (($# == 3)); then
        wl_start_keys /usr/bin/python3 "$wl_here/mutter-keyboard.py" "${WL_KEYBOARD:?WL_KEYBOARD names tools/wayland/wl-keyboard}" "$@"
    else
        wl_start_keys /usr/bin/python3 "$wl_here/mutter-keyboard.py"
    fi
}

# KWin's binary carries a file capability (cap_sys_resource), and where the bounding set lacks it
# (a container) the kernel refuses to run it; a copy without it runs. KWin's own platform plugin
# loads only into a program named kwin_wayland.
wl_kwin_binary() {
    if /usr/bin/kwin_wayland --help >/dev/null 2>&1; then
        echo /usr/bin/kwin_wayland
    else
        mkdir -p "$work/kwin" && cp /usr/bin/kwin_wayland "$work/kwin/kwin_wayland" && echo "$work/kwin/kwin_wayland"
    fi
}

start_kwin() {
    local size=${1:-1024x768} kwin
    wl_compositor=kwin
    wl_prepare root || return 1
    wl_display=wayland-vx
    wl_start_bus || return 1
    kwin=$(wl_kwin_binary) || { say "note: cannot run kwin_wayland"; return 1; }
    [[ $kwin == /usr/bin/* ]] || say "note: kwin_wayland's file capability is refused here; running a copy without it"
    # KWin lets a program use its fake input only when the program's desktop entry asks for it.
    # KWin 6 finds entries only through an applications menu, and KF6 ships none (a Plasma
    # session brings its own): a menu that takes in every entry.
    mkdir -p "$wl_home/.local/share/applications" "$wl_home/.config/menus"
    printf '%s\n' '<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/><Include><All/></Include></Menu>' \
        >"$wl_home/.config/menus/applications.menu"
    printf '%s\n' '[Desktop Entry]' Type=Application Name=wl-keyboard NoDisplay=true \
        "Exec=$(realpath "${WL_KEYBOARD:?WL_KEYBOARD names tools/wayland/wl-keyboard}")" \
        X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input >"$wl_home/.local/share/applications/vx-wl-keyboard.desktop"
    # QPainter composites without a GPU.
    wl_run_compositor "$work/kwin.log" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KWIN_COMPOSE=Q \
        "$kwin" --virtual --no-lockscreen --no-global-shortcuts --no-kactivities --socket "$wl_display" \
        --width "${size%x*}" --height "${size#*x}"
    kwin_ready() { wl_socket_up && as_client gdbus introspect --session --dest org.kde.KWin \
        --object-path /Scripting >/dev/null 2>&1; }
    if ! wait_for "KWin's socket and scripting" kwin_ready; then
        say "note: KWin did not start: $(tail -n 5 "$work/kwin.log" | tr '\n' ' ')"
        return 1
    fi
    wl_start_keys "$WL_KEYBOARD"
}

# kwin_script CODE : runs JavaScript in KWin; what it print()s comes out, one line each.
kwin_script() {
    local n=$((++wl_scripts)) id mark
    mark="vx-script-$n"
    # windows(): workspace.windowList() on KWin 6, clientList() on KWin 5.
    printf '%s\nprint("%s");\n%s\nprint("%s-end");\n' \
        'function windows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }' \
        "$mark" "$1" "$mark" >"$work/$mark.js"
    id=$(as_client gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$work/$mark.js" "$mark" | grep -o -E '[0-9]+' | head -n1)
    [[ -n $id ]] || return 1
    # KWin 6 keeps a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    as_client gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
        --method org.kde.kwin.Script.run >/dev/null 2>&1 ||
        as_client gdbus call --session --dest org.kde.KWin --object-path "/$id" \
            --method org.kde.kwin.Script.run >/dev/null || return 1
    script_done() { grep -q -F "js: $mark-end" "$work/kwin.log"; }
    wait_for "KWin's script" script_done || return 1
    sed -n "/js: $mark\$/,/js: $mark-end\$/p" "$work/kwin.log" | sed '1d;$d' | sed 's/^js: //'
    as_client gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$mark" >/dev/null
}
wl_scripts=0

close_window() {
    case $wl_compositor in
        sway) as_client swaymsg "[title=\"$1\"] kill" >/dev/null ;;
        kwin) kwin_script "for (const w of windows()) if (/$1/.test(w.caption)) w.closeWindow();" >/dev/null ;;
        mutter) keys "key alt+F4" ;;
        *) return 1 ;;
    esac
}

# wl_stop_keys : the keyboard program ends (a new one may start with another layout).
wl_stop_keys() {
    [[ -n $wl_keys_pid ]] || return 0
    exec {wl_keys_in}>&- {wl_keys_out}<&-
    stop_pid "$wl_keys_pid"
    wl_keys_pid=""
}

stop_compositor() {
    wl_stop_keys
    stop_pid "$wl_pid"
    [[ -n $wl_bus_pid ]] && stop_pid "$wl_bus_pid"
    [[ -n $wl_locale1_pid ]] && stop_pid "$wl_locale1_pid"
    [[ -n $wl_system_bus_pid ]] && stop_pid "$wl_system_bus_pid"
    wl_pid="" wl_bus_pid="" wl_bus="" wl_locale1_pid="" wl_system_bus_pid="" wl_system_bus=""
}
