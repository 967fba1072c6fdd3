#!/bin/sh
# Draws the program's pictures into src/forms/assets/.
# The outputs are committed, so a build never needs ImageMagick; rerun this
# only after changing a picture. Same tools in, same bytes out: PNG date
# chunks are left out and nothing depends on the clock or on randomness.
# Needs: imagemagick (6.x, "convert"), fonts-noto-cjk, python3.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/src/forms/assets"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

SANS=Noto-Sans-CJK-SC
SANS_BOLD=Noto-Sans-CJK-SC-Bold
SERIF_BOLD=Noto-Serif-CJK-SC-Bold

INK='#1f52c0' # the blue of the frame and the character
PIN='#e0322b'
PIN_DARK='#9c1a15'
PAPER='#fffef6'
EDGE='#7b8aa3'
RULE='#c9d9f0'

# png OUT CONVERT-ARGS... : a PNG without the date chunks that would make
# every run differ.
png() {
    dst=$1
    shift
    convert "$@" -strip -define png:exclude-chunks=date,time "$dst"
}

# at K : the file name's mark of a picture drawn at K times its size ("" or "@2x").
at() { if [ "$1" != 1 ]; then printf '@%sx' "$1"; fi; }

# calc EXPR : awk arithmetic, printed as the shortest decimal.
calc() { awk "BEGIN { printf \"%g\", ($1) }"; }

# ---------------------------------------------------------------- the icon
# A notepad page held by a red pin, with 贴 in a blue frame. Sizes are drawn
# at SS times their size in the icon's own pixel units ("scale SS,SS"),
# then box-filtered down, so edges on whole pixels stay crisp.
SS=16

convert -background none -fill black -font "$SANS_BOLD" -pointsize 600 \
    label:贴 -trim +repage "$work/glyph.png"
convert -size 1x1 xc:none "$work/blank.png"

# pixel_glyph NAME < MAP : a hand-set character for the sizes at which a
# scaled font turns to mush; "#" is ink.
pixel_glyph() {
    sed 's/#/1 /g; s/\./0 /g' >"$work/$1.rows"
    { echo P1; echo "$(($(head -n1 "$work/$1.rows" | wc -w))) $(($(wc -l <"$work/$1.rows")))"; cat "$work/$1.rows"; } >"$work/$1.pbm"
    convert "$work/$1.pbm" -alpha copy -channel A -negate +channel \
        -fill "$INK" -colorize 100 "$work/$1.png"
}

pixel_glyph glyph-32 <<'MAP'
.........#.....
######...#.....
#....#...#.....
#....#...######
#..#.#...#.....
#..#.#...#.....
#..#.#...#.....
#..#.#...#.....
#..#.#.########
#..#.#.#......#
#..#.#.#......#
...#...#......#
..#.#..#......#
.#...#.#......#
#......#......#
.......########
MAP

pixel_glyph glyph-24 <<'MAP'
#####...#...
#...#...#...
#.#.#...####
#.#.#...#...
#.#.#...#...
#.#.#.######
#.#.#.#....#
#.#.#.#....#
..#...#....#
.#.#..#....#
#...#.#....#
......######
MAP

pixel_glyph glyph-16 <<'MAP'
#####...#..
#...#...#..
#.#.#...###
#.#.#...#..
#.#.#.#####
#.#.#.#...#
#.#.#.#...#
..#...#...#
.#.#..#...#
#...#.#####
MAP

# draw_icon SIZE PAGE(x0 y0 x1 y1) FRAME(x0 y0 x1 y1 stroke) PIN(cx cy r)
# Rectangles run from x0,y0 up to but not including x1,y1. With GLYPH set,
# that hand-set map goes in the frame instead of the scaled font.
draw_icon() {
    s=$1 px0=$2 py0=$3 px1=$4 py1=$5
    fx0=$6 fy0=$7 fx1=$8 fy1=$9 fw=${10}
    pcx=${11} pcy=${12} pr=${13}
    # K=2 draws the icon at twice its size, for screens of 192 dpi: its file
    # is then icon-SIZE@2x.png.
    k=${K:-1}
    ss=$((SS * k))
    big=$((s * ss))
    step=$((s >= 48 ? 4 : 3))
    rules=$(awk -v y0="$fy0" -v y1="$py1" -v x0="$px0" -v x1="$px1" -v d=$step 'BEGIN {
        for (y = y0 + d; y < y1 - 1; y += d)
            printf "line %g,%g %g,%g ", x0 + 1.5, y + 0.5, x1 - 1.5, y + 0.5 }')
    frame="$(calc "$fx0 + $fw / 2"),$(calc "$fy0 + $fw / 2") $(calc "$fx1 - $fw / 2"),$(calc "$fy1 - $fw / 2")"
    # The font character: 84% of the frame's inside, thickened a little.
    gw=$(calc "int(($fx1 - $fx0 - 2 * $fw) * 0.84 * $ss)")
    gx=$(((fx0 + fx1) * ss / 2 - gw / 2))
    gy=$(((fy0 + fy1) * ss / 2 - gw / 2))
    src="$work/glyph.png"
    if [ -n "${GLYPH:-}" ]; then src="$work/blank.png"; fi
    convert -size ${big}x${big} xc:none \
        \( +clone -fill 'rgba(30,40,60,0.45)' \
           -draw "scale $ss,$ss roundrectangle $((px0 + 1)),$((py0 + 1)) $((px1 + 1)),$((py1 + 1)) 2,2" \
           -blur 0x$((ss / 2)) \) -composite \
        -draw "scale $ss,$ss
               fill '$PAPER' stroke '$EDGE' stroke-width 1
               roundrectangle $px0.5,$py0.5 $((px1 - 1)).5,$((py1 - 1)).5 2,2
               stroke '$RULE' stroke-width 0.6 $rules
               fill white stroke '$INK' stroke-width $fw
               roundrectangle $frame 1.5,1.5" \
        \( "$src" -resize "${gw}x${gw}" \
           -channel A -morphology Dilate Disk:$((ss * 3 / 10)) +channel \
           -fill "$INK" -colorize 100 \) \
        -gravity NorthWest -geometry +$gx+$gy -composite \
        -draw "scale $ss,$ss stroke none
               fill 'rgba(60,20,20,0.35)'
               circle $pcx,$(calc "$pcy + $pr * 0.35") $(calc "$pcx + $pr * 1.05"),$(calc "$pcy + $pr * 0.35")
               fill '$PIN' stroke '$PIN_DARK' stroke-width $(calc "$pr > 3 ? 0.8 : 0.6")
               circle $pcx,$pcy $(calc "$pcx + $pr"),$pcy
               fill 'rgba(255,255,255,0.85)' stroke none
               circle $(calc "$pcx - $pr * 0.35"),$(calc "$pcy - $pr * 0.35") $(calc "$pcx - $pr * 0.05"),$(calc "$pcy - $pr * 0.35")" \
        -filter box -resize "$((s * k))x$((s * k))" "$work/icon-$s$(at "$k").png"
    if [ -n "${GLYPH:-}" ]; then
        w=$(identify -format %w "$work/$GLYPH.png")
        h=$(identify -format %h "$work/$GLYPH.png")
        convert "$work/icon-$s.png" "$work/$GLYPH.png" -gravity NorthWest \
            -geometry +$(((fx0 + fx1 - w) / 2))+$(((fy0 + fy1 - h) / 2)) \
            -composite "$work/icon-$s.png"
    fi
}

draw_icon 48 5 5 43 47 9 13 39 43 2 24 8 4.5
GLYPH=glyph-32 draw_icon 32 3 3 29 31 5 8 27 30 2 16 5 3.2
GLYPH=glyph-24 draw_icon 24 2 3 22 24 4 6 20 22 1 12 4 2.6
GLYPH=glyph-16 draw_icon 16 0 2 16 16 0 2 16 16 1 8 2.3 2.3
# The sizes Windows asks for at 125 and 200 %: small 20, large 40 and 64.
draw_icon 64 7 7 57 63 12 17 52 57 3 32 10.5 6
draw_icon 40 4 4 36 39 7 11 32 36 2 20 6.5 3.8
GLYPH=glyph-16 draw_icon 20 1 2 19 20 3 5 17 19 1 10 3.5 2.4

# The Linux program's icons are files of their own; the other sizes go only
# into icon.ico.
for s in 48 32 24 16; do png "PNG32:$out/icon-$s.png" "$work/icon-$s.png"; done
for s in 64 40 20; do png "PNG32:$work/icon-$s-32.png" "$work/icon-$s.png"; done

# icon.ico: for each of 64, 48, 40, 32, 24, 20 and 16 pixels one 8-bit
# palette image and one 32-bit BGRA image, each a DIB with its AND mask.
# ImageMagick writes only one depth per size, so the container is packed here.
for s in 64 48 40 32 24 20 16; do
    case $s in
    64 | 40 | 20) file="$work/icon-$s-32.png" ;;
    *) file="$out/icon-$s.png" ;;
    esac
    convert "$file" -depth 8 "rgba:$work/$s.rgba"
    # Palette colours for the 8-bit image: 255 from the picture, with the
    # fully transparent pixels painted white so they waste no entry.
    convert "$file" -background white -alpha background -alpha off \
        +dither -colors 255 -depth 8 "rgb:$work/$s.rgb"
done
python3 - "$work" "$out/icon.ico" <<'PY'
import struct, sys

work, dst = sys.argv[1], sys.argv[2]
SIZES = (64, 48, 40, 32, 24, 20, 16)


def mask_rows(alpha, n):
    # 1 = transparent; bottom-up rows padded to 32 bits.
    stride = (n + 31) // 32 * 4
    out = bytearray()
    for y in reversed(range(n)):
        row = bytearray(stride)
        for x in range(n):
            if alpha[y * n + x] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def dib_header(n, bits, image_size):
    # The height counts the colour and the mask bitmaps together.
    return struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, bits, 0, image_size, 0, 0, 0, 0)


def dib32(n, rgba):
    alpha = rgba[3::4]
    pixels = bytearray()
    for y in reversed(range(n)):
        for x in range(n):
            r, g, b, a = rgba[(y * n + x) * 4:(y * n + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
    mask = mask_rows(alpha, n)
    return dib_header(n, 32, len(pixels) + len(mask)) + bytes(pixels) + mask


def dib8(n, rgba, rgb):
    alpha = rgba[3::4]
    # Index 0 is black: transparent pixels are black under a set mask bit,
    # so the screen shows through unchanged.
    palette = [(0, 0, 0)]
    index = {(0, 0, 0): 0}
    pixels = bytearray()
    for y in reversed(range(n)):
        for x in range(n):
            i = y * n + x
            if alpha[i] < 128:
                pixels.append(0)
                continue
            c = tuple(rgb[i * 3:i * 3 + 3])
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
            pixels.append(index[c])
    if len(palette) > 256:
        sys.exit(f"icon {n}: {len(palette)} colours do not fit a palette")
    palette += [(0, 0, 0)] * (256 - len(palette))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    mask = mask_rows(alpha, n)
    return dib_header(n, 8, len(pixels) + len(mask)) + table + bytes(pixels) + mask


images = []
for bits in (8, 32):
    for n in SIZES:
        rgba = open(f"{work}/{n}.rgba", "rb").read()
        data = dib8(n, rgba, open(f"{work}/{n}.rgb", "rb").read()) if bits == 8 else dib32(n, rgba)
        images.append((n, bits, data))

head = struct.pack("<HHH", 0, 1, len(images))
offset = len(head) + 16 * len(images)
entries, blobs = b"", b""
for n, bits, data in images:
    # Colour count 0 means 256 or more colours.
    entries += struct.pack("<BBBBHHII", n, n, 0, 0, 1, bits, len(data), offset + len(blobs))
    blobs += data
with open(dst, "wb") as f:
    f.write(head + entries + blobs)
PY

# Read the directory back: fourteen images, the sizes and depths above.
python3 - "$out/icon.ico" <<'PY'
import struct, sys

data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", data)
assert (reserved, kind, count) == (0, 1, 14), (reserved, kind, count)
found = []
for k in range(count):
    w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * k)
    hdr = struct.unpack_from("<IiiHH", data, offset)
    assert hdr == (40, w, 2 * h, 1, bits) and offset + size <= len(data), (k, hdr)
    found.append((w, bits))
assert sorted(found) == sorted((n, b) for n in (64, 48, 40, 32, 24, 20, 16)
                              for b in (8, 32)), found
PY

# ------------------------------------------------------------ the motif
# The icon's page at 64 px (drawn above) for the banner, and at 128 for its
# double size.
K=2 draw_icon 64 7 7 57 63 12 17 52 57 3 32 10.5 6

# A fountain pen pointing left, drawn at 4x: nib, grip, barrel, clip.
for k in 1 2; do
    convert -size 256x40 xc:none -draw "
        fill '#e2b13c' stroke '#8a6412' stroke-width 2
        path 'M 4,20 L 60,6 L 60,34 Z'
        stroke '#8a6412' stroke-width 2.5 line 10,20 46,20
        fill '#8a6412' stroke none circle 46,20 50,20
        fill '#39404f' stroke none roundrectangle 58,5 86,35 4,4
        fill '#2a4d9a' stroke '#1b326b' stroke-width 2 roundrectangle 84,2 250,38 14,14
        fill 'rgba(255,255,255,0.35)' stroke none roundrectangle 92,8 240,14 3,3
        fill '#d9dde6' stroke '#8c93a3' stroke-width 1.5 roundrectangle 150,0 236,9 4,4" \
        -filter box -resize $((25 * k))% "$work/pen$(at $k).png"
done

# scaled K : the -draw primitive that draws the rest at K times its size.
scaled() { if [ "$1" != 1 ]; then printf 'scale %s,%s ' "$1" "$1"; fi; }

# --------------------------------------------------------------- banner
# 500 x 90; the window shows about the left 470 pixels, so the name and
# motif sit left of that and the right end is only background. Also drawn
# at twice the size, for screens of 150 and 200 %: banner@2x.png.
for k in 1 2; do
    convert -size $((500 * k))x$((90 * k)) gradient:'#f7faff-#d6e4f8' \
        -draw "$(scaled $k)fill '#c9daf3' stroke none circle 455,-20 540,-20
               fill '#e4edfa' circle 430,100 480,100
               stroke '#b9cdee' stroke-width 1 line 0,86 500,86
               stroke '#1f52c0' stroke-width 2 line 0,88.5 500,88.5" \
        \( "$work/icon-64$(at $k).png" -background none -rotate -8 \) -gravity NorthWest \
        -geometry +$((14 * k))+$((8 * k)) -composite \
        \( "$work/pen$(at $k).png" -background none -rotate -40 \) \
        -geometry +$((52 * k))+$((34 * k)) -composite \
        \( -background none -fill '#163c8e' -font "$SANS_BOLD" -pointsize $((34 * k)) \
           label:星鹿仔贴吧小尾巴 -trim +repage \
           \( +clone -background 'rgba(255,255,255,0.9)' -shadow 100x$((2 * k))+0+0 \) +swap \
           -background none -layers merge +repage \) \
        -geometry +$((112 * k))+$((14 * k)) -composite \
        \( -background none -fill '#5a6b88' -font "$SANS" -pointsize $((14 * k)) \
           label:'F8 · F9 · F10   一键贴上你的小尾巴' \) \
        -geometry +$((116 * k))+$((58 * k)) -composite \
        "$work/banner$(at $k).png"
    png "PNG24:$out/banner$(at $k).png" "$work/banner$(at $k).png"
done

# ------------------------------------------------------------- emblem
# The product family's emblem: a blue disc with a gold star, crowned by
# antlers. Drawn on a 320 px canvas and scaled down where it is used.
star() { # star CX CY OUTER INNER : polygon points of a five-pointed star
    awk -v x="$1" -v y="$2" -v R="$3" -v r="$4" 'BEGIN {
        for (i = 0; i < 10; i++) {
            a = -3.14159265 / 2 + i * 3.14159265 / 5; d = (i % 2) ? r : R
            printf "%.2f,%.2f ", x + d * cos(a), y + d * sin(a) } }'
}
ANTLER='#a8743a'
convert -size 320x320 xc:none -draw "
    fill none stroke '$ANTLER' stroke-width 14 stroke-linecap round stroke-linejoin round
    path 'M 128,100 C 112,70 96,52 70,30'
    path 'M 104,64 C 112,46 116,34 114,16'
    path 'M 86,46 C 70,44 56,48 40,58'
    path 'M 192,100 C 208,70 224,52 250,30'
    path 'M 216,64 C 208,46 204,34 206,16'
    path 'M 234,46 C 250,44 264,48 280,58'
    fill '#163c8e' stroke none circle 160,200 160,84
    fill '#2a62d4' circle 160,200 160,94
    fill none stroke 'rgba(255,255,255,0.9)' stroke-width 5 circle 160,200 160,106
    fill '#f4bb33' stroke '#b8811a' stroke-width 4 polygon $(star 160 204 64 26)
    fill 'rgba(255,255,255,0.45)' stroke none polygon $(star 160 204 64 26 | awk '{print $1, $2, $3}') 160,204" \
    "$work/emblem.png"

# -------------------------------------------------------------- splash
# 446 x 301, white between black bands. The window cuts about one pixel
# off the right and bottom edges, so nothing touches them. Also drawn at
# twice the size: splash@2x.jpg.
text() { # text FONT SIZE COLOUR STRING : a trimmed transparent label
    convert -background none -fill "$3" -font "$1" -pointsize "$2" label:"$4" -trim +repage png:-
}
for k in 1 2; do
    text "$SERIF_BOLD" $((19 * k)) '#3b4250' 星鹿仔系列软件 >"$work/family.png"
    text "$SANS_BOLD" $((31 * k)) '#163c8e' 星鹿仔贴吧小尾巴 >"$work/name.png"
    text "$SANS" $((15 * k)) '#6b7385' By:Brisvan >"$work/author.png"
    text "$SANS_BOLD" $((16 * k)) '#1f52c0' '点击访问软件主页' >"$work/visit.png"
    name_w=$(identify -format %w "$work/name.png")
    author_w=$(identify -format %w "$work/author.png")
    visit_w=$(identify -format %w "$work/visit.png")
    w=$((446 * k))
    visit_x=$(((w - visit_w) / 2 + 8 * k))
    # Emblem and text column centred as one block.
    ex=$(((w - 88 * k - 18 * k - name_w) / 2))
    tx=$((ex + 88 * k + 18 * k))
    # half V : V + 0.5, at K times the size (a 1-pixel line's centre).
    half() { calc "($1 + 0.5) * $k"; }
    convert -size ${w}x$((301 * k)) xc:white \
        -draw "fill black rectangle 0,0 $((w - 1)),$((38 * k - 1)) rectangle 0,$((263 * k)) $((w - 1)),$((301 * k - 1))
               fill '#1f52c0' rectangle 0,$((38 * k)) $((w - 1)),$((40 * k - 1)) rectangle 0,$((261 * k)) $((w - 1)),$((263 * k - 1))" \
        \( "$work/emblem.png" -filter box -resize $((88 * k))x$((88 * k)) \) -gravity NorthWest \
        -geometry +$ex+$((60 * k)) -composite \
        "$work/family.png" -geometry +$((tx + 2 * k))+$((70 * k)) -composite \
        -draw "stroke '#c9d3e3' stroke-width $k line $((tx + 2 * k)),$(half 99) $((tx + name_w)),$(half 99)" \
        "$work/name.png" -geometry +$tx+$((108 * k)) -composite \
        "$work/author.png" -geometry +$((tx + name_w - author_w))+$((156 * k)) -composite \
        -draw "fill '#eef3fc' stroke '#9fb6e0' stroke-width $k
               roundrectangle $(calc "$visit_x - 34 * $k + 0.5 * $k"),$(half 201) $(calc "$visit_x + $visit_w + 17 * $k + 0.5 * $k"),$(half 233) $((16 * k)),$((16 * k))
               fill '#1f52c0' stroke none
               polygon $((visit_x - 22 * k)),$((211 * k)) $((visit_x - 12 * k)),$(calc "217.5 * $k") $((visit_x - 22 * k)),$((224 * k))" \
        "$work/visit.png" -geometry +$visit_x+$((209 * k)) -composite \
        "$work/splash.png"
    convert "$work/splash.png" -strip -quality 92 -sampling-factor 1x1 "$out/splash$(at $k).jpg"
done

# -------------------------------------------------------- help window
# The icon's motif at 110 px, on transparency, and at 220.
draw_icon 110 11 11 99 107 21 30 89 98 4 55 19 10
png "PNG32:$out/about-icon.png" "$work/icon-110.png"
K=2 draw_icon 110 11 11 99 107 21 30 89 98 4 55 19 10
png "PNG32:$out/about-icon@2x.png" "$work/icon-110@2x.png"

# 70 x 75: a drawn head-and-shoulders silhouette in place of a photograph;
# and 140 x 150.
convert -size 280x300 gradient:'#e6eef9-#b3c5e2' -draw "
    fill '#7088b0' stroke none
    ellipse 140,318 112,96 0,360
    circle 140,124 140,70
    fill 'rgba(255,255,255,0.18)'
    ellipse 124,104 26,34 0,360
    fill none stroke '#8093b4' stroke-width 4 rectangle 2,2 277,297" \
    "$work/portrait-4x.png"
for k in 1 2; do
    convert "$work/portrait-4x.png" -filter box -resize $((70 * k))x$((75 * k)) "$work/portrait.png"
    png "PNG24:$out/portrait$(at $k).png" "$work/portrait.png"
done
