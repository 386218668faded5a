#!/usr/bin/env python3
"""Draws the database dialog's button pictures (32 x 32) and the zoom cursor as
SVG files and writes database_icons.qrc. Run from this folder."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#1d2125"
BLUE = "#2763b0"
RED = "#e0231c"
AMBER = "#f2b800"
GREEN = "#2eb82e"


def svg(body, size=32):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="{size}" '
            f'height="{size}" viewBox="0 0 32 32">\n{body}\n</svg>\n')


def frame():
    return '<rect x="2.5" y="4.5" width="27" height="23" rx="2" fill="#ffffff" stroke="#5b6268" stroke-width="1"/>'


def trace():
    return f'<polyline points="5,22 10,16 14,19 19,10 23,14 27,8" fill="none" stroke="{GREEN}" stroke-width="1.6"/>'


def magnifier(sign):
    body = (f'<circle cx="13" cy="13" r="8.5" fill="#eef5ff" stroke="{INK}" stroke-width="2.2"/>'
            f'<line x1="19.5" y1="19.5" x2="28" y2="28" stroke="{INK}" stroke-width="3.6" stroke-linecap="round"/>'
            f'<line x1="9" y1="13" x2="17" y2="13" stroke="{BLUE}" stroke-width="2.2"/>')
    if sign == "+":
        body += f'<line x1="13" y1="9" x2="13" y2="17" stroke="{BLUE}" stroke-width="2.2"/>'
    return body


PICTURES = {
    # 169: cursor readout, 167: whole day, 153: click zoom, 168: rectangle zoom
    "db_cursor": lambda: svg(frame() + trace() +
                             f'<line x1="16" y1="5" x2="16" y2="27" stroke="{BLUE}" stroke-width="1.2"/>'
                             f'<line x1="3" y1="15" x2="29" y2="15" stroke="{BLUE}" stroke-width="1.2"/>'
                             f'<rect x="17.5" y="6" width="10" height="6" fill="{BLUE}"/>'),
    "db_whole_day": lambda: svg(frame() + trace() +
                                f'<path d="M4,29.5 L28,29.5 M4,29.5 L8,27 M4,29.5 L8,32 M28,29.5 L24,27 M28,29.5 L24,32" '
                                f'fill="none" stroke="{INK}" stroke-width="1.6"/>'),
    "db_zoom": lambda: svg(magnifier("+")),
    "db_zoom_rect": lambda: svg('<rect x="2.5" y="2.5" width="20" height="15" fill="none" stroke="#5b6268" '
                                'stroke-width="1.4" stroke-dasharray="2.5,1.8"/>' + magnifier("+").replace(
                                    'cx="13" cy="13" r="8.5"', 'cx="15" cy="15" r="7"')),
    "db_pan_left": lambda: svg(f'<path d="M5,16 L17,5 L17,11 L27,11 L27,21 L17,21 L17,27 Z" fill="{BLUE}" '
                               f'stroke="{INK}" stroke-width="1.2" stroke-linejoin="round"/>'),
    "db_pan_right": lambda: svg(f'<path d="M27,16 L15,5 L15,11 L5,11 L5,21 L15,21 L15,27 Z" fill="{BLUE}" '
                                f'stroke="{INK}" stroke-width="1.2" stroke-linejoin="round"/>'),
    # 158: record, 159: pause, 160: stop
    "db_record": lambda: svg(f'<circle cx="16" cy="16" r="11" fill="{RED}" stroke="{INK}" stroke-width="1.4"/>'),
    "db_pause": lambda: svg(f'<rect x="7" y="6" width="6.5" height="20" fill="{AMBER}" stroke="{INK}" stroke-width="1.2"/>'
                            f'<rect x="18.5" y="6" width="6.5" height="20" fill="{AMBER}" stroke="{INK}" stroke-width="1.2"/>'),
    "db_stop": lambda: svg(f'<rect x="6.5" y="6.5" width="19" height="19" fill="{INK}" stroke="{INK}" stroke-width="1.2"/>'),
    "db_zoom_cursor": lambda: svg(magnifier("+")),
}


def main():
    for name, make in PICTURES.items():
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(make())
    with open(os.path.join(HERE, "database_icons.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/database">\n')
        for name in sorted(PICTURES):
            f.write(f"    <file>{name}.svg</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
