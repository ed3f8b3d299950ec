#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The VX-Clackon! developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What bench/wayland/wayland-scales reads off a Wayland trace and its pictures.

wayland-measures.py trace FILE [FROM [TO]] : the main window's state from a WAYLAND_DEBUG=client trace,
lines FROM to TO: "offered output-scale preferred buffer-scale since buffer destination"
(- where there is none; since: the buffer scales set after line FROM).
wayland-measures.py pictures A B SCALE : "edge-A crossings-A edge-B crossings-B HF SHARP" for two
pictures, HF and SHARP of A in percent of B's.
"""

import re, statistics, subprocess, sys

ID = r'[@#](\d+)'  # libwayland 1.23 writes iface#id, older ones iface@id


def trace(path, first=1, last=None):
    offered = False
    main = None
    frac, viewport = {}, {}  # object -> its surface
    size = {}
    outscale = {}
    entered = set()
    last_out = pref = bscale = buf = dest = None
    since = []
    with open(path, errors='replace') as f:
        for n, line in enumerate(f, 1):
            if last is not None and n > last:
                break
            if '"wp_fractional_scale_manager_v1"' in line and '.global(' in line:
                offered = True
            m = re.search(r'get_xdg_surface\(new id xdg_surface' + ID + r', wl_surface' + ID, line)
            if m and main is None:
                main = m.group(2)
                continue
            m = re.search(r'wl_output' + ID + r'\.scale\((\d+)\)', line)
            if m:
                outscale[m.group(1)] = last_out = int(m.group(2))
                continue
            m = re.search(r'create_buffer\(new id wl_buffer' + ID + r', -?\d+, (\d+), (\d+)', line)
            if m:
                size[m.group(1)] = m.group(2) + 'x' + m.group(3)
                continue
            # Qt may ask for these before it makes the surface a window.
            m = re.search(r'get_(fractional_scale|viewport)\(new id wp_\w+' + ID + r', wl_surface' + ID, line)
            if m:
                (frac if m.group(1) == 'fractional_scale' else viewport)[m.group(2)] = m.group(3)
                continue
            if main is None:
                continue
            s = 'wl_surface[@#]' + main + r'\.'
            m = re.search(s + r'attach\(wl_buffer' + ID, line)
            if m:
                buf = size.get(m.group(1), buf)
                continue
            m = re.search(s + r'set_buffer_scale\((\d+)\)', line)
            if m:
                bscale = int(m.group(1))
                if n > first and bscale not in since:
                    since.append(bscale)
                continue
            m = re.search(s + r'(enter|leave)\(wl_output' + ID, line)
            if m:
                (entered.add if m.group(1) == 'enter' else entered.discard)(m.group(2))
                continue
            m = re.search(r'wp_fractional_scale_v1' + ID + r'\.preferred_scale\((\d+)\)', line)
            if m and frac.get(m.group(1)) == main:
                pref = int(m.group(2))
                continue
            m = re.search(r'wp_viewport' + ID + r'\.set_destination\((-?\d+), (-?\d+)\)', line)
            if m and viewport.get(m.group(1)) == main:
                dest = None if m.group(2) == '-1' else m.group(2) + 'x' + m.group(3)
    told = max((outscale[o] for o in entered if o in outscale), default=last_out)
    print('yes' if offered else 'no', told or '-',
          '%g' % (pref / 120) if pref else '-', bscale or '-',
          ' '.join(map(str, since)) if since else '-', buf or '-', dest or '-')


def luminance(path):
    w, h = (int(v) for v in subprocess.run(['identify', '-format', '%w %h', path], capture_output=True,
                                            text=True, check=True).stdout.split())
    raw = subprocess.run(['convert', path, '-colorspace', 'gray', '-depth', '8', 'gray:-'],
                         capture_output=True, check=True).stdout
    return [list(raw[y * w:(y + 1) * w]) for y in range(h)]


def rises(g, scale):
    """10-90 % rise distances across the left and right sides of solid light shapes, row by row:
    a light run at least 10 logical pixels long that starts (or ends) in the same column for 6
    logical rows or more is a shape's side; glyph strokes are too thin or too short for that."""
    h, w = len(g), len(g[0])
    minlen, minrows, trim = round(10 * scale), round(6 * scale), round(2 * scale)
    sides = {}
    for y in range(h):
        row, x = g[y], 0
        while x < w:
            if row[x] < 128:
                x += 1
                continue
            x0 = x
            while x < w and row[x] >= 128:
                x += 1
            if x - x0 >= minlen:
                sides.setdefault((x0, 1), []).append(y)
                sides.setdefault((x - 1, -1), []).append(y)
    out = []
    for (x0, d), ys in sides.items():
        runs, cur = [], [ys[0]]
        for y in ys[1:]:
            if y == cur[-1] + 1:
                cur.append(y)
            else:
                runs.append(cur)
                cur = [y]
        runs.append(cur)
        for r in runs:
            if len(r) < minrows:
                continue
            for y in r[trim:len(r) - trim]:
                # From the dark side (d: the way into the shape) to the light one.
                p = [g[y][x0 + d * k] for k in range(-6, 6) if 0 <= x0 + d * k < w]
                if len(p) < 12:
                    continue
                lo, hi = statistics.median(p[0:3]), statistics.median(p[9:12])
                if hi - lo < 100:
                    continue
                t10, t90 = lo + 0.1 * (hi - lo), lo + 0.9 * (hi - lo)

                def cross(t):  # the first rise through t, between two pixels
                    for k in range(1, 12):
                        if p[k] >= t > p[k - 1]:
                            return k - 1 + (t - p[k - 1]) / (p[k] - p[k - 1])
                    return None
                a, b = cross(t10), cross(t90)
                if a is not None and b is not None and b >= a:
                    out.append(b - a)
    return out


def edge(g, scale):
    both = rises(g, scale) + rises([list(c) for c in zip(*g)], scale)
    return ('%.2f' % statistics.median(both) if both else '-'), len(both)


def hf(g, w, h):
    """Mean squared Laplacian, and its ratio to the mean squared gradient: the first grows with
    the amount of edges (more or heavier strokes), the second only with how steep they are."""
    lap = grad = 0
    for y in range(1, h - 1):
        r, u, d = g[y], g[y - 1], g[y + 1]
        for x in range(1, w - 1):
            v = 4 * r[x] - r[x - 1] - r[x + 1] - u[x] - d[x]
            lap += v * v
            grad += (r[x + 1] - r[x]) ** 2 + (d[x] - r[x]) ** 2
    return lap / ((w - 2) * (h - 2)), lap / grad if grad else 0


def pictures(a, b, scale):
    ga, gb = luminance(a), luminance(b)
    ea, na = edge(ga, scale)
    eb, nb = edge(gb, scale)
    w, h = min(len(ga[0]), len(gb[0])), min(len(ga), len(gb))
    (ha, sa), (hb, sb) = hf(ga, w, h), hf(gb, w, h)
    print(ea, na, eb, nb, '%.0f' % (100 * ha / hb) if hb else '-', '%.0f' % (100 * sa / sb) if sb else '-')


if sys.argv[1] == 'trace':
    trace(sys.argv[2], *(int(v) for v in sys.argv[3:]))
else:
    pictures(sys.argv[2], sys.argv[3], float(sys.argv[4]))
