#!/bin/sh
# make-demo-fonts.sh DIR MAKEPSRES
# Fills the PostScript resource directory DIR for the font selection box's
# demo: the four Nimbus Sans faces of fonts-urw-base35 renamed "Vorel Sans"
# (so that the Display PostScript agent does not know them and the box must
# download them), as PFA with their AFM files, and the PSres.upr that
# makepsres writes for the directory.
set -eu
dir=$1
makepsres=$2
pfb=/usr/share/fonts/X11/Type1
afm=/usr/share/fonts/type1/urw-base35
mkdir -p "$dir/fonts"
for face in Regular Bold Italic BoldItalic; do
  from=NimbusSans-$face
  to=VorelSans-$face
  t1disasm "$pfb/$from.pfb" | sed -e "s/NimbusSans/VorelSans/g" -e "s/Nimbus Sans/Vorel Sans/g" |
    t1asm -a >"$dir/fonts/$to.pfa.tmp"
  mv "$dir/fonts/$to.pfa.tmp" "$dir/fonts/$to.pfa"
  sed -e "s/NimbusSans/VorelSans/g" -e "s/Nimbus Sans/Vorel Sans/g" "$afm/$from.afm" >"$dir/fonts/$to.afm"
done
"$makepsres" -o "$dir/PSres.upr" "$dir"
