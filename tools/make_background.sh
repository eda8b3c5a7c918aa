#!/bin/sh
# Draws the home page's background picture, src/app/resources/background.gif, which is
# committed and built into the program. The build does not run this; after changing the
# picture, run it from anywhere and commit the result:
#
#     sh tools/make_background.sh
#
# Needs the Debian packages imagemagick (convert) and fonts-wqy-microhei (the CJK font).
#
# The picture: 900 x 583, teal #02627e all over; a white box with rounded corners,
# 338 x 191 at 282,133, in which the login panel sits; on the middle of the box's top
# edge a dark grey #474747 strip, 219 x 31 at 341,133, with the words 登录聊天室 in white.
set -eu

root=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
out="$root/src/app/resources/background.gif"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

if ! command -v convert >/dev/null 2>&1; then
    echo "convert not found: apt-get install imagemagick" >&2
    exit 1
fi
if [ ! -r "$font" ]; then
    echo "$font not found: apt-get install fonts-wqy-microhei" >&2
    exit 1
fi

# Corners of the box and strip as ImageMagick draws them: first and last pixel, inclusive.
convert -size 900x583 xc:'#02627e' \
    -fill white -draw 'roundrectangle 282,133 619,323 10,10' \
    \( -size 219x31 xc:'#474747' -font "$font" -pointsize 16 -fill white \
       -gravity center -annotate +0+0 '登录聊天室' \) \
    -gravity northwest -geometry +341+133 -composite \
    +dither -colors 64 -strip "GIF:$out"

echo "wrote $out"
