# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A private sway on wlroots' headless back end, for looking at the game native on Wayland.
# Sourced, not run. sway refuses to run as root, so under root the compositor and its clients run
# as $SWAY_USER (nobody unless set).
#
#   sway_start DIR [WxH]    starts sway with one output HEADLESS-1 of WxH (1024x768) pixels, its
#                           runtime folder and a HOME its user may write under DIR; 1 when it does
#                           not come up (the log is DIR/sway.log)
#   sway_client CMD...      runs CMD as the compositor's client (its user, XDG_RUNTIME_DIR,
#                           WAYLAND_DISPLAY, SWAYSOCK, HOME), in that HOME
#   sway_spawn OUT ERR CMD... the same in the background, its pid (CMD's own) in sway_child
#   sway_scale X            sets the output's scale (1, 1.25, 1.5, 2 …)
#   sway_filter NAME        the output's scale filter: linear, nearest or smart (sway's default)
#   sway_shot FILE [OUTPUT] an output (HEADLESS-1) as a PNG, at its pixel size (grim)
#   sway_keys ARG...        wtype arguments, the virtual keyboard held a moment either side, since
#                           a client that loses its keyboard at once may drop the last key
#   sway_stop               stops sway and whatever its clients left
#
# After sway_start: sway_pid, sway_runtime, sway_display, sway_sock, sway_home.

: "${SWAY_USER:=nobody}"
sway_pid="" sway_runtime="" sway_display="" sway_sock="" sway_home="" sway_user=""

# The command line that runs the rest as the compositor's client.
sway_as() {
    sway_cmd=(env -u DISPLAY XDG_RUNTIME_DIR="$sway_runtime" WAYLAND_DISPLAY="$sway_display"
        HOME="$sway_home")
    [[ -S $sway_sock ]] && sway_cmd+=(SWAYSOCK="$sway_sock")
    if [[ $sway_user != root ]]; then
        sway_cmd=(setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups
            --inh-caps=-all "${sway_cmd[@]}")
    fi
}

sway_client() {
    sway_as
    (cd "$sway_home" && exec "${sway_cmd[@]}" "$@")
}

sway_spawn() {
    local out=$1 err=$2
    shift 2
    sway_as
    if [[ $err == "$out" ]]; then
        (cd "$sway_home" && exec "${sway_cmd[@]}" "$@") >"$out" 2>&1 &
    else
        (cd "$sway_home" && exec "${sway_cmd[@]}" "$@") >"$out" 2>"$err" &
    fi
    sway_child=$!
}

sway_start() {
    local dir=$1 size=${2:-1024x768} i
    sway_user=$(id -un)
    [[ $sway_user == root ]] && sway_user=$SWAY_USER
    sway_runtime=$dir/sway-runtime
    sway_home=$dir/sway-home
    mkdir -p -m 700 "$sway_runtime" "$sway_home"
    chmod 711 "$dir"
    [[ $sway_user == "$(id -un)" ]] || chown "$sway_user:" "$sway_runtime" "$sway_home" || return 1
    # Floating windows keep the size the game asks for; no borders, nothing else on the output.
    printf '%s\n' "output HEADLESS-1 resolution $size position 0 0 scale 1" \
        'default_border none' 'default_floating_border none' \
        'for_window [app_id=".*"] floating enable' 'focus_follows_mouse no' >"$dir/sway.conf"
    chmod 644 "$dir/sway.conf"
    sway_display="" sway_sock=$sway_runtime/sway-ipc.sock
    sway_spawn "$dir/sway.log" "$dir/sway.log" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 SWAYSOCK="$sway_sock" sway -c "$dir/sway.conf"
    sway_pid=$sway_child
    for ((i = 0; i < 200; i++)); do
        sway_display=$(cd "$sway_runtime" && compgen -G 'wayland-[0-9]*' | grep -v lock | head -n1)
        if [[ -S $sway_sock && -n $sway_display ]] && sway_client swaymsg -t get_outputs >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$sway_pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

sway_scale() { sway_client swaymsg output HEADLESS-1 scale "$1" >/dev/null; }
sway_filter() { sway_client swaymsg output HEADLESS-1 scale_filter "$1" >/dev/null; }
sway_shot() { sway_client grim -o "${2:-HEADLESS-1}" - >"$1"; }
sway_keys() { sway_client wtype -s 200 "$@" -s 200; }

sway_stop() {
    local i
    [[ -n $sway_pid ]] || return 0
    # The game, as a Wayland client, ends with its display.
    kill "$sway_pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        kill -0 "$sway_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    sway_pid=""
}
