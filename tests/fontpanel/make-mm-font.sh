#!/bin/sh
# make-mm-font.sh MMFONT SOURCE.pfb OUT.pfa: the two-master test font made
# from SOURCE by the mmfont tool, as PFA.
set -e
mmfont=$1 source=$2 out=$3
t1disasm "$source" | "$mmfont" VorelMM "Vorel MM" | t1asm -a > "$out.tmp"
mv "$out.tmp" "$out"
