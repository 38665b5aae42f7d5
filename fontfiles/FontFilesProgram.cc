/*
 * Holds one process-wide setting that starts as the catalog program, without locking.
 */
#include "FontFilesProgram.h"

namespace {
FontFilesProgram currentProgram = FONTFILES_CATALOG;
}

void SetFontFilesProgram(FontFilesProgram program)
{
    currentProgram = program;
}

FontFilesProgram GetFontFilesProgram()
{
    return currentProgram;
}
