#!/usr/bin/python3
"""Builds the app's icon font "zqd" (Config/Fonts/zqd.ttf) from Debian's Material Design
Icons font: the glyphs named below are kept and mapped to the app's own code points. It
also draws the video tab's image (Config/Images/tabbar_video.svg) and the header's images
(videocam.svg, checklist.svg, settings.svg) from the same font.

    /usr/bin/python3 tools/make-icon-font.py [output.ttf]

Needs the Debian packages fonts-materialdesignicons-webfont and python3-fonttools. The
output is the same on every run, so the committed file changes only when this table does.
"""
import os
import re
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont

SOURCE_FONT = "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf"
SOURCE_CSS = "/usr/share/fonts-materialdesignicons-webfont/css/materialdesignicons.css"
FAMILY = "zqd"

# Code point of the app -> glyph name in the source font's style sheet. The order from
# U+E900 is that of IconFontCode (src/Commons/IconFontCode.hpp).
GLYPHS = {
    0xE900: "truck",                 # units
    0xE901: "map",                   # map
    0xE902: "bell",                  # notification
    0xE903: "chart-bar",             # statistics
    0xE904: "settings",              # settings
    0xE905: "pencil",                # edit
    0xE906: "dots-horizontal",       # more
    0xE907: "close",                 # cross
    0xE908: "check",                 # check
    0xE909: "delete",                # trash
    0xE90A: "chevron-right",         # arrowRight
    0xE90B: "chevron-down",          # arrowBottom
    0xE90C: "chevron-up",            # arrowTop
    0xE90D: "flag",                  # start
    0xE90E: "timer",                 # duration
    0xE90F: "routes",                # path
    0xE910: "speedometer",           # speed
    0xE911: "send",                  # send
    0xE912: "gas-station",           # fuel
    0xE913: "map-marker-off",        # locationOffScreen
    0xE914: "chevron-left",          # arrowLeft
    0xE915: "parking",               # parking
    0xE916: "key",                   # ignition
    0xE917: "crosshairs-gps",        # myLocation
    0xE918: "navigation",            # movementArrow
    0xE919: "parking",               # parkingSquare
    0xE91A: "map-marker-radius",     # shareLocation
    0xE91B: "calendar",              # calendar
    0xE91C: "file-document",         # reportTemplate
    0xE91D: "file-chart",            # reports
    0xE91E: "information-outline",   # additionalInfo
    0xE91F: "map-marker-multiple",   # locationInactive
    0xE920: "map-marker",            # locationActive
    0xE921: "pencil-box-outline",    # editIcon
    0xE922: "plus-circle-outline",   # addIcon
    0xE923: "calendar-check",        # calendarOnIcon
    0xE924: "calendar-blank",        # calendarOffIcon
    0xE925: "share-variant",         # shareIcon
    0xE926: "human",                 # streetView
    0xE927: "content-copy",          # copy
    0xE928: "textbox",               # description
    0xE929: "eye-off",               # unvisible
    0xE92A: "vector-polygon",        # geofence
    0xE92B: "gauge",                 # maxSpeed
    0xE92C: "gas-cylinder",          # mpg
    0xE92D: "water",                 # ltOnHundreedKM
    0xE92E: "key-variant",           # ignitionSmall
    0xE92F: "engine",                # engineHours
    0xE930: "tag-text-outline",      # customField
    0xE8C0: "truck",                 # report object: unit or unit group
    0xE8EA: "vector-polygon",        # report object: geofence or geofence group
}

# Images drawn from single glyphs: file name -> glyph name. The header's camera-visibility,
# checklist and camera-settings buttons show the last three.
IMAGES = {"tabbar_video.svg": "video", "videocam.svg": "video", "checklist.svg": "playlist-check",
          "settings.svg": "settings"}

# A fixed time stamp (2026-01-01) keeps the output byte for byte the same on every run.
FIXED_TIMESTAMP = 3850070400


def css_code_points(path):
    with open(path, encoding="utf-8") as css:
        text = css.read()
    pattern = re.compile(r"\.mdi-([a-z0-9-]+):before\s*\{\s*content:\s*\"\\([0-9A-Fa-f]+)\"")
    return {name: int(code, 16) for name, code in pattern.findall(text)}


def write_images(font, names, folder):
    """Each image is the glyph's outline, 24 by 24, in black; views tint it."""
    glyph_set = font.getGlyphSet()
    source_map = font.getBestCmap()
    ascent = font["hhea"].ascent
    height = ascent - font["hhea"].descent
    os.makedirs(folder, exist_ok=True)
    for file_name, name in IMAGES.items():
        glyph_name = source_map[names[name]]
        pen = SVGPathPen(glyph_set)
        glyph_set[glyph_name].draw(pen)
        width = glyph_set[glyph_name].width
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" '
               f'viewBox="0 0 {width} {height}">'
               f'<path transform="matrix(1 0 0 -1 0 {ascent})" d="{pen.getCommands()}"/></svg>\n')
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as out:
            out.write(svg)


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "Config", "Fonts", "zqd.ttf")
    names = css_code_points(SOURCE_CSS)
    missing = sorted({name for name in list(GLYPHS.values()) + list(IMAGES.values()) if name not in names})
    if missing:
        sys.exit("glyphs missing from the source font: " + ", ".join(missing))

    font = TTFont(SOURCE_FONT)
    write_images(font, names, os.path.join(os.path.dirname(os.path.abspath(output)), "..", "Images"))
    source_map = font.getBestCmap()
    glyph_of = {}
    for target, name in GLYPHS.items():
        source = names[name]
        if source not in source_map:
            sys.exit(f"the source font has no glyph at U+{source:04X} ({name})")
        glyph_of[target] = source_map[source]

    options = Options()
    options.glyph_names = True
    options.notdef_outline = True
    options.name_IDs = []
    options.name_languages = []
    options.layout_features = []
    subsetter = Subsetter(options)
    subsetter.populate(glyphs=sorted(set(glyph_of.values())))
    subsetter.subset(font)

    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = dict(glyph_of)
    font["cmap"].tables = [t for t in font["cmap"].tables if t.isUnicode()]

    # The source's reserved font name must not be carried by a modified version.
    name_table = font["name"]
    name_table.names = []
    for name_id, value in ((1, FAMILY), (2, "Regular"), (3, FAMILY + " 1.0"), (4, FAMILY),
                           (5, "Version 1.0"), (6, FAMILY)):
        name_table.setName(value, name_id, 3, 1, 0x409)
        name_table.setName(value, name_id, 1, 0, 0)

    os2 = font["OS/2"]
    os2.usFirstCharIndex = min(glyph_of)
    os2.usLastCharIndex = max(glyph_of)
    font["head"].created = FIXED_TIMESTAMP
    font["head"].modified = FIXED_TIMESTAMP
    font.recalcTimestamp = False

    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    font.save(output)
    print(f"{output}: {len(glyph_of)} code points, {len(set(glyph_of.values()))} glyphs")


if __name__ == "__main__":
    main()
