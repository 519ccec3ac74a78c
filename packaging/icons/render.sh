#!/usr/bin/env bash
# Renders the application icon from lumvexa.svg: the PNG sizes the desktop installs and the 32×32
# RGBA pixels compiled into the program. Needs ImageMagick (scripts/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")"
for size in 32 128 256; do
  convert -background none -density 288 lumvexa.svg -resize "${size}x${size}" -strip "PNG32:lumvexa-$size.png"
done
convert lumvexa-32.png -depth 8 RGBA:lumvexa-32.rgba
