"""screenshot.py - a picture of the real game in a terminal, for the README.

Runs the game in tmux, places a few tiles, captures the pane with its
colours and draws it as an SVG, which rsvg-convert (librsvg2-bin) turns
into a PNG:  python3 screenshot.py BINARY INSTRUCTIONS OUT.png
"""

import subprocess
import sys
import time
from xml.sax.saxutils import escape

from tmux_session import Session

CELL_W, CELL_H, FONT = 10, 20, 16.5


def xterm_rgb(index):
    """The RGB of an entry of the 256-colour palette."""
    basic = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
             (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
             (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    if index is None or index == "?":
        return (0, 0, 0)
    if index < 16:
        return basic[index]
    if index < 232:
        i = index - 16
        steps = [0, 95, 135, 175, 215, 255]
        return steps[i // 36], steps[(i // 6) % 6], steps[i % 6]
    grey = 8 + 10 * (index - 232)
    return grey, grey, grey


def svg_of(screen):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
             % (80 * CELL_W, 25 * CELL_H)]
    for y, row in enumerate(screen[:25]):
        for x, cell in enumerate(row[:80]):
            fg, bg = cell.fg, cell.bg
            if cell.reverse:
                fg, bg = bg, fg
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="rgb%s"/>'
                         % (x * CELL_W, y * CELL_H, CELL_W, CELL_H, xterm_rgb(bg)))
            if cell.char != " ":
                colour = xterm_rgb(fg if fg is not None else 7)
                parts.append('<text x="%.1f" y="%.1f" font-family="DejaVu Sans Mono" '
                             'font-size="%.1f" fill="rgb%s" text-anchor="middle">%s</text>'
                             % (x * CELL_W + CELL_W / 2, y * CELL_H + CELL_H * 0.78, FONT,
                                colour, escape(cell.char)))
    parts.append("</svg>")
    return "\n".join(parts)


def main(binary, instructions, out):
    with open(instructions, "rb") as f:
        session = Session(binary, files={"tessarin.ins": f.read()})
    try:
        session.wait_for_text("TESSARIN by Brennomark")
        moves = ["Enter", "Right", "Enter", "Down", "Enter", "Left", "Enter", "Down", "Enter",
                 "Right", "Right", "Enter", "Up", "Up", "Up", "Enter", "Left", "Left", "Enter",
                 "Down", "Down", "Down", "Down", "Enter", "Right"]
        for key in moves:
            session.keys(key)
            time.sleep(0.3)
        screen = session.screen()
        svg = out.rsplit(".", 1)[0] + ".svg"
        with open(svg, "w") as f:
            f.write(svg_of(screen))
        subprocess.run(["rsvg-convert", "-o", out, svg], check=True)
    finally:
        session.close()


if __name__ == "__main__":
    main(*sys.argv[1:4])
