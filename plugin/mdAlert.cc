// Alerts through the viewer, with the plug-in's button sets and replies.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"

namespace {

// The conversions of a template in order: 's', 'd', 'l' (for %ld), '?' for
// anything else; "%%" is a plain percent sign.
void Conversions(const char *text, char *out, size_t size) {
  size_t n = 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p != '%') continue;
    char kind = '?';
    if (p[1] == '%') {
      p++;
      continue;
    } else if (p[1] == 's' || p[1] == 'd') {
      kind = *++p;
    } else if (p[1] == 'l' && p[2] == 'd') {
      kind = 'l';
      p += 2;
    }
    if (n + 1 < size) out[n++] = kind;
    if (kind == '?' && p[1] == '\0') break;
  }
  out[n] = '\0';
}

void Append(char *out, size_t size, size_t *used, const char *text) {
  while (*text != '\0' && *used + 1 < size) out[(*used)++] = *text++;
  out[*used] = '\0';
}

}  // namespace

// A template whose conversions differ from the built-in text's is not
// trusted with the caller's arguments: the built-in text is used instead.
void mdFillTemplate(char *out, size_t size, const char *tmpl, const char *builtin,
                    va_list args) {
  char want[64], have[64];
  Conversions(builtin, want, sizeof want);
  Conversions(tmpl, have, sizeof have);
  if (strcmp(want, have) != 0) tmpl = builtin;

  size_t used = 0;
  out[0] = '\0';
  for (const char *p = tmpl; *p != '\0' && used + 1 < size; p++) {
    char piece[32];
    if (*p != '%') {
      out[used++] = *p;
      out[used] = '\0';
    } else if (p[1] == '%') {
      Append(out, size, &used, "%");
      p++;
    } else if (p[1] == 's') {
      const char *arg = va_arg(args, const char *);
      Append(out, size, &used, arg != NULL ? arg : "");
      p++;
    } else if (p[1] == 'd') {
      snprintf(piece, sizeof piece, "%d", va_arg(args, int));
      Append(out, size, &used, piece);
      p++;
    } else if (p[1] == 'l' && p[2] == 'd') {
      snprintf(piece, sizeof piece, "%ld", va_arg(args, long));
      Append(out, size, &used, piece);
      p += 2;
    } else {
      Append(out, size, &used, "%");
    }
  }
}

void mdFormatString(char *out, size_t size, uint32_t stringId, ...) {
  char tmpl[256];
  mdGetString(stringId, tmpl, sizeof tmpl);
  va_list args;
  va_start(args, stringId);
  mdFillTemplate(out, size, tmpl, mdDefaultString(stringId), args);
  va_end(args);
}

// A reply the viewer gives for a closed alert (0) counts as the set's last
// answer: Cancel, or No where there is no Cancel.
int16_t mdAlert(int32_t iconKind, int32_t buttonSet, uint32_t stringId, ...) {
  static const int16_t kIconCodes[] = {kFVIconError, kFVIconNote, kFVIconCaution,
                                       kFVIconNote};
  int16_t icon = kFVIconNone;
  if (iconKind >= 0 && iconKind <= 3)
    icon = kIconCodes[iconKind];
  else
    printf("shouldn't have gone here, wrong AlertIcon type passed in\n");

  uint32_t labelIds[3] = {0, 0, 0};
  switch (buttonSet) {
    case kMDAlertOK: labelIds[0] = kMDStrOkay; break;
    case kMDAlertOKCancel: labelIds[0] = kMDStrOkay; labelIds[1] = kMDStrCancel; break;
    case kMDAlertYesNo: labelIds[0] = kMDStrYes; labelIds[1] = kMDStrNo; break;
    case kMDAlertYesNoCancel:
      labelIds[0] = kMDStrYes; labelIds[1] = kMDStrNo; labelIds[2] = kMDStrCancel;
      break;
    default: break;
  }
  char labels[3][32];
  const char *buttons[3];
  for (int i = 0; i < 3; i++) {
    buttons[i] = NULL;
    if (labelIds[i] != 0) {
      mdGetString(labelIds[i], labels[i], sizeof labels[i]);
      buttons[i] = labels[i];
    }
  }

  char tmpl[256], text[512];
  mdGetString(stringId, tmpl, sizeof tmpl);
  va_list args;
  va_start(args, stringId);
  mdFillTemplate(text, sizeof text, tmpl, mdDefaultString(stringId), args);
  va_end(args);

  int16_t chosen = FVAlert(icon, text, buttons[0], buttons[1], buttons[2], true);
  switch (buttonSet) {
    case kMDAlertOK: return kMDReplyOK;
    case kMDAlertOKCancel: return chosen == 1 ? kMDReplyOK : kMDReplyCancel;
    case kMDAlertYesNo: return chosen == 1 ? kMDReplyYes : kMDReplyNo;
    case kMDAlertYesNoCancel:
      return chosen == 1 ? kMDReplyYes : chosen == 2 ? kMDReplyNo : kMDReplyCancel;
    default: return 0;
  }
}
