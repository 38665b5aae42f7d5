/* The font preview's wraps, shared by the catalog program's previewer and
 * the installer's preview dialog. Each sends one binary object sequence to
 * the current context (DPSSetContext) and returns nothing; it waits for the
 * context only when the context's flags ask for it.
 *
 * The drawing wraps with a flag run their drawing inside stopped between a
 * mark and cleartomark: a glyph or character the font cannot show ends the
 * rest of that drawing without an error reaching the program, and leaves
 * the operand stack clean. Flags are ints sent as booleans. */
#ifndef FONTPANEL_PREVIEWWRAPS_H
#define FONTPANEL_PREVIEWWRAPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The glyph names of one row of the preview. */
#define PREVIEW_GLYPH_COUNT 22

/* The text at (x, y) in user space, inside gsave and grestore. */
void RenderString(float x, float y, const char *text, int flag);
/* The glyph of that name at (x, y), inside gsave and grestore. */
void RenderGlyph(float x, float y, const char *glyphName, int flag);
/* The row of glyphs from (x, y) on; the current point stays after the last. */
void RenderGlyphs(float x, float y, const char *const glyphNames[PREVIEW_GLYPH_COUNT], int flag);
/* Makes the dictionary "$Vorel$DPS$Lib$Dict" in userdict and defines the
 * font download procedure DownloadPS in it: once per context, before the
 * first font is downloaded (DPSDownloadFontFile). */
void DownloadPS(void);
/* The named font at size points becomes the current font. */
void CreateFont(int size, const char *fontName);
/* The installer's form of RenderString: the same drawing with no stopped
 * guard, so a PostScript error reaches the context's error procedure. */
void RenderStringUnguarded(float x, float y, const char *text);

#ifdef __cplusplus
}
#endif

#endif
