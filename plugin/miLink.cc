// The link model. Every object read from the document has its type checked
// before it is used; a wrong type changes nothing.

#include "miLink.h"

#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miAssoc.h"
#include "miUtils.h"

namespace {

// Sorts the text of a link into empty, local, full or relative, and sends it to a named
// destination or to the driver's own opener. A relative link is first joined to the document's
// base, taken from the catalog or else from the address associated with the document, and the
// joined text must show a scheme before the opener gets it. The rest reads and writes what such
// links rest on: the base entry in the catalog, the destinations, and the URL and map flag of a
// URI action.
ASAtom Atom(const char *name) { return ASAtomFromString(name); }

ASBool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

ASBool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An action's type: its "Subtype" when that is a name, else its "S".
ASAtom ActionType(VobObj action) {
  VobObj type = VobDictGet(action, Atom("Subtype"));
  if (VobGetType(type) != kVobName) type = VobDictGet(action, Atom("S"));
  return VobGetType(type) == kVobName ? VobNameValue(type) : ASAtomNull;
}

// Whether a string object holds exactly the given text; a missing or
// non-string object holds the empty text.
ASBool StringEquals(VobObj obj, const char *text) {
  uint32_t length = 0;
  const char *bytes = VobGetType(obj) == kVobString ? VobStringValue(obj, &length) : "";
  return length == strlen(text) && memcmp(bytes, text, length) == 0;
}

// A string entry is written only when its text changes and removed when the
// text becomes empty; the current text is compared whole.
void SetStringEntry(VobObj dict, const char *key, const char *text) {
  VobObj current = VobDictGet(dict, Atom(key));
  if (text != NULL && text[0] != '\0') {
    if (!StringEquals(current, text))
      VobDictPut(dict, Atom(key),
                 VobNewString(VobGetDoc(dict), false, text, (uint32_t)strlen(text)));
  } else if (!StringEquals(current, "")) {
    // Reached when the new text is NULL or empty. An entry that is already an empty string, or no
    // string at all, counts as empty and is left as it is.
    VobDictRemove(dict, Atom(key));
  }
}

// Dot segments go from the path only: a scheme and a host stay.
void SubstituteDotsInPath(char *url) {
  char *path = url;
  int32_t colon = URIHasScheme(url);
  if (colon >= 0) {
    path = url + colon + 1;
    if (path[0] == '/' && path[1] == '/') {
      path = strchr(path + 2, '/');
      if (path == NULL) return;
    }
  }
  miSubstituteDots(path);
}

}  // namespace

ASBool IsValidSchemeChar(char c) {
  // strchr also finds the terminator, so without the test for zero the end of a text would count
  // as a valid character.
  return IsLetter(c) || (c >= '0' && c <= '9') || (c != '\0' && strchr("$-_@.&!*\"'(),", c));
}

int32_t URIHasScheme(const char *text) {
  if (text == NULL || !IsLetter(text[0]) || text[1] == '\0') return -1;
  int32_t i = 1;
  for (;;) {
    if (i > 29) return -1;
    if (IsValidSchemeChar(text[i]))
      i += 1;
    else if (text[i] == '%' && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]))
      i += 3;
    else
      break;
    if (text[i] == '\0') return -1;
  }
  return text[i] == ':' ? i : -1;
}

uint16_t miURIFollowLink(FVDoc doc, miFollowProc follow, const char *url, const char *postData,
                         void *rock) {
  if (url == NULL || url[0] == '\0') {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorNullLink);
    return 0;
  }
  // A link such as "#intro" is settled inside the viewer under the name "intro"; the opener and
  // the data to post are not used.
  if (url[0] == '#') return URIFollowLocalLink(doc, url + 1);
  if (URIHasScheme(url) >= 0) return URIFollowFullLink(doc, follow, url, postData, rock);
  return URIFollowRelativeLink(doc, follow, url, postData, rock);
}

ASBool URIFollowLocalLink(FVDoc doc, const char *name) {
  if (!QVDocHasNamedDestination(doc, name)) {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorLocalLink, name);
    return false;
  }
  volatile ASBool followed = true;
  // The hold must be matched by one release. An error raised by the jump is caught, so both paths
  // reach the release.
  FVHoldUpdates(0);
  PI_DURING
    FVDocGoToDest(doc, QVDocGetNamedDestination(doc, name));
  PI_HANDLER
    followed = false;
  PI_END_HANDLER
  FVReleaseUpdates(0);
  return followed;
}

uint16_t URIFollowFullLink(FVDoc doc, miFollowProc follow, const char *url,
                           const char *postData, void *rock) {
  return follow(rock, doc, url, postData);
}

// A joined text that would not fit the base buffer is refused whole rather
// than followed cut short.
uint16_t URIFollowRelativeLink(FVDoc doc, miFollowProc follow, const char *relative,
                               const char *postData, void *rock) {
  char joined[kBaseBufferSize];
  if (!QVDocDetermineBase(doc, joined, sizeof joined)) {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorRelLink, relative);
    return 0;
  }
  size_t baseLength = strlen(joined);
  size_t relativeLength = strlen(relative);
  // The sum must leave a byte for the terminator: with 1024 bytes and a base of 1000, a link of 23
  // characters fits and one of 24 does not.
  if (baseLength + relativeLength >= sizeof joined) {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorRelLink, relative);
    return 0;
  }
  memcpy(joined + baseLength, relative, relativeLength + 1);
  SubstituteDotsInPath(joined);
  // An empty base, or one with no scheme, can leave the joined text still relative; that ends in
  // an alert and not in the opener.
  if (URIHasScheme(joined) >= 0) return URIFollowFullLink(doc, follow, joined, postData, rock);
  mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorRelLink, joined);
  return 0;
}

ASBool QVDocDetermineBase(FVDoc doc, char *buffer, uint32_t size) {
  if (doc == 0) return false;
  if (QVDocGetBase(doc, buffer, size)) return true;
  const char *source = (const char *)AssociateFind(doc, Atom("UrlKnot"), Atom("URI"));
  if (source == NULL) return false;
  miStrncpy(buffer, source, size);
  char *slash = strrchr(buffer, '/');
  if (slash != NULL)
    slash[1] = '\0';
  else
    buffer[0] = '\0';
  return true;
}

VobObj QVDocGetCatalog(FVDoc doc) {
  return VobDocGetRoot(PDDocGetVobDoc(FVDocGetPDDoc(doc)));
}

ASBool QVDocGetBase(FVDoc doc, char *buffer, uint32_t size) {
  VobObj catalog = QVDocGetCatalog(doc);
  if (VobGetType(catalog) != kVobDict) return false;
  VobObj uri = VobDictGet(catalog, Atom("URI"));
  if (VobGetType(uri) != kVobDict) return false;
  VobObj base = VobDictGet(uri, Atom("Base"));
  if (VobGetType(base) != kVobString) return false;
  VobCStringValue(buffer, base, size);
  return true;
}

ASBool QVDocSetBase(FVDoc doc, const char *base) {
  VobObj catalog = QVDocGetCatalog(doc);
  if (VobGetType(catalog) != kVobDict) return false;
  VobObj uri = VobDictGet(catalog, Atom("URI"));
  // Only a missing entry is created. An entry of another type is not replaced, and the call then
  // returns false.
  if (VobGetType(uri) == kVobNull) {
    uri = VobNewDict(VobGetDoc(catalog), true, 1);
    VobDictPut(catalog, Atom("URI"), uri);
  }
  if (VobGetType(uri) != kVobDict) return false;
  SetStringEntry(uri, "Base", base);
  return true;
}

ASBool QVDocHasNamedDestination(FVDoc doc, const char *name) {
  ASAtom key = Atom(name);
  volatile ASBool known = false;
  PI_DURING
    known = VobDictKnown(VobDictGet(QVDocGetCatalog(doc), Atom("Dests")), key);
  PI_HANDLER
    known = false;
  PI_END_HANDLER
  return known;
}

PDDest QVDocGetNamedDestination(FVDoc doc, const char *name) {
  ASAtom key = Atom(name);
  // The object is carried out of the guarded block as two volatile words, so that they can be
  // relied on after an error as well. An error gives a null object.
  volatile uint32_t id = 0, gen = 0;
  PI_DURING
    PDDest dest = VobDictGet(VobDictGet(QVDocGetCatalog(doc), Atom("Dests")), key);
    id = dest.id;
    gen = dest.gen;
  PI_HANDLER
    PDDest none = VobNewNull();
    id = none.id;
    gen = none.gen;
  PI_END_HANDLER
  PDDest dest = {id, gen};
  return dest;
}

ASBool PDActionIsURI(PDAction action) {
  VobObj obj = PDActionGetVobObj(action);
  return VobGetType(obj) == kVobDict && ActionType(obj) == Atom("URI");
}

// A dictionary that is not a URI action gives false with empty text and a false flag. A URL longer
// than the buffer is cut, and an IsMap entry that is no boolean reads as false.
ASBool PDActionGetURI(PDAction action, char *buffer, uint32_t size, ASBool *isMap) {
  VobObj obj = PDActionGetVobObj(action);
  if (VobGetType(obj) != kVobDict) return false;
  if (size > 0) buffer[0] = '\0';
  *isMap = false;
  if (ActionType(obj) != Atom("URI")) return false;
  VobObj url = VobDictGet(obj, Atom("URI"));
  if (VobGetType(url) != kVobString) return false;
  VobCStringValue(buffer, url, size);
  VobObj map = VobDictGet(obj, Atom("IsMap"));
  if (VobGetType(map) == kVobBoolean) *isMap = VobBooleanValue(map);
  return true;
}

void PDActionSetURI(PDAction action, const char *url, ASBool isMap) {
  VobObj obj = PDActionGetVobObj(action);
  if (VobGetType(obj) != kVobDict) return;
  SetStringEntry(obj, "URI", url);
  // Only a true flag is stored. For false the entry is removed, which PDActionGetURI reads back as
  // false.
  if (isMap)
    VobDictPut(obj, Atom("IsMap"), VobNewBoolean(VobGetDoc(obj), false, true));
  else if (VobDictKnown(obj, Atom("IsMap")))
    VobDictRemove(obj, Atom("IsMap"));
}

ASBool PDAnnotGetAction(PDAnnot annot, PDAction *action) {
  if (PDAnnotGetSubtype(annot) != Atom("Link")) return false;
  VobObj obj = PDAnnotGetVobObj(annot);
  VobObj found = VobDictGet(obj, Atom("Action"));
  if (VobGetType(found) != kVobDict) found = VobDictGet(obj, Atom("A"));
  if (VobGetType(found) != kVobDict) return false;
  *action = PDActionFromVobObj(found);
  return true;
}

void PDPageAddNewURIAnnot(PDPage page, const char *url, ASBool isMap, const FixedRect *rect) {
  PDDoc doc = PDPageGetDoc(page);
  PDAnnot link = PDPageAddNewAnnot(page, kPDPageAnnotAtEnd, Atom("Link"), rect);
  PDAction action = PDActionNew(doc, Atom("URI"));
  PDActionSetURI(action, url, isMap);
  PDLinkAnnotSetAction(link, action);
  PDLinkBorder border;
  memset(&border, 0, sizeof border);
  PDLinkAnnotSetBorder(link, &border);
}

// Writes at most size bytes, terminator included: with size 4, "abcdef" becomes "abc". Size 0 must
// be turned away first, since size - 1 would wrap round.
void VobCStringValue(char *buffer, VobObj string, uint32_t size) {
  if (size == 0) return;
  uint32_t length = 0;
  const char *bytes = VobStringValue(string, &length);
  if (length > size - 1) length = size - 1;
  memcpy(buffer, bytes, length);
  buffer[length] = '\0';
}
