// Editing a link's URL.

#include "mdUnix.h"

// Until the edit-URL dialog with its base label and image-map toggle
// exists, the one-line prompt asks for the URL and the flag stays.
ASBool mdEditURI(FVDoc, const char *url, char *newURL, uint32_t size, ASBool isMap,
                 ASBool *newIsMap) {
  char title[256], label[256];
  mdGetString(kMDStrEditURITitle, title, sizeof title);
  mdGetString(kMDStrEditURIInstructions, label, sizeof label);
  *newIsMap = isMap;
  return WWWPrompt(title, label, url, newURL, size);
}
