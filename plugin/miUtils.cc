// String and geometry helpers.

#include "miUtils.h"

#include <stdlib.h>
#include <string.h>

#include "PIMain.h"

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

// Each step removes text, so both loops end; a leading "/../" has no
// segment before it and loses only its "/..".
void miSubstituteDots(char *text) {
  char *up;
  while ((up = strstr(text, "/../")) != NULL) {
    char *from = up;
    while (from > text && *(from - 1) != '/') from--;
    if (from > text) from--;  // the '/' before the segment
    char *rest = up + 3;      // the '/' after ".."
    memmove(from, rest, strlen(rest) + 1);
  }
  char *here;
  while ((here = strstr(text, "/./")) != NULL) memmove(here + 1, here + 3, strlen(here + 3) + 1);
}

static Fixed Min2(Fixed a, Fixed b) { return a < b ? a : b; }
static Fixed Max2(Fixed a, Fixed b) { return a > b ? a : b; }

void FixedQuadToEnclosingRect(const FixedQuad *q, FixedRect *rect) {
  rect->left = Min2(Min2(q->tl.h, q->tr.h), Min2(q->bl.h, q->br.h));
  rect->right = Max2(Max2(q->tl.h, q->tr.h), Max2(q->bl.h, q->br.h));
  rect->bottom = Min2(Min2(q->tl.v, q->tr.v), Min2(q->bl.v, q->br.v));
  rect->top = Max2(Max2(q->tl.v, q->tr.v), Max2(q->bl.v, q->br.v));
}

void FixedRectUnion(FixedRect *out, const FixedRect *a, const FixedRect *b) {
  FixedRect u;
  u.left = Min2(a->left, b->left);
  u.right = Max2(a->right, b->right);
  u.bottom = Min2(a->bottom, b->bottom);
  u.top = Max2(a->top, b->top);
  *out = u;
}

void PDWordGetUnionRect(PDWord word, FixedRect *rect) {
  FixedQuad quad;
  memset(rect, 0, sizeof *rect);
  if (!PDWordGetNthQuad(word, 0, &quad)) return;
  FixedQuadToEnclosingRect(&quad, rect);
  for (int32_t n = 1; PDWordGetNthQuad(word, n, &quad); n++) {
    FixedRect next;
    FixedQuadToEnclosingRect(&quad, &next);
    FixedRectUnion(rect, rect, &next);
  }
}
