// The two programs share this library and differ in a few small places
// (which dot-files a directory scan skips, whether Macintosh font files are
// scanned, which Xpm attributes are asked for, what the Macintosh converter
// hands back). Each program says once at start-up which one it is; the
// library asks here instead of being built twice.
#ifndef FONTFILES_FONTFILESPROGRAM_H
#define FONTFILES_FONTFILESPROGRAM_H

enum FontFilesProgram {
    FONTFILES_CATALOG = 0,   // Quenmark, the catalog and ordering program
    FONTFILES_INSTALLER = 1  // Kernwright, the font installer
};

// Until a program says otherwise the library behaves as the catalog program.
void SetFontFilesProgram(FontFilesProgram program);
FontFilesProgram GetFontFilesProgram();

#endif
