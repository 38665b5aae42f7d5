// String helpers.

#include "miUtils.h"

#include <stdlib.h>
#include <string.h>

// Two spare bytes, so that a caller may append a character and a
// terminator without growing the block.
char *miCopyStr(const char *text) {
  size_t length = strlen(text);
  char *copy = (char *)malloc(length + 2);
  if (copy != NULL) memcpy(copy, text, length + 1);
  return copy;
}

ASBool miStrncpy(char *out, const char *text, uint32_t size) {
  if (size == 0) return false;
  size_t length = strlen(text);
  if (length < size) {
    memcpy(out, text, length + 1);
    return true;
  }
  memcpy(out, text, size - 1);
  out[size - 1] = '\0';
  return false;
}

void miIfNotNullFree(void *block) {
  if (block != NULL) free(block);
}

void miSubstituteDots(char *) {}
