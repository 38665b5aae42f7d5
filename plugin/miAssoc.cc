// The association store: a list, newest first, of private copies.

#include "miAssoc.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Keeps copied bytes in a linked list keyed by a document and two atoms, with at most one record
// per key. Every lookup goes through FindLink, and storing under an existing key replaces its
// bytes in place.
struct AssocRec {
  uint32_t doc;
  ASAtom key1;
  ASAtom key2;
  void *data;
  uint32_t size;
  AssocRec *next;
};

AssocRec *sAssoc;

// Returns the pointer that leads to the match, so deletion needs no previous record. Without a
// match it is the last link, holding NULL.
AssocRec **FindLink(uint32_t doc, ASAtom key1, ASAtom key2) {
  AssocRec **link = &sAssoc;
  while (*link != NULL &&
         !((*link)->doc == doc && (*link)->key1 == key1 && (*link)->key2 == key2))
    link = &(*link)->next;
  return link;
}

void *CopyBytes(const void *data, uint32_t size) {
  // At least one byte is requested, so NULL can only mean failure.
  void *copy = malloc(size > 0 ? size : 1);
  if (copy != NULL && size > 0) memcpy(copy, data, size);
  return copy;
}

}  // namespace

ASBool AssociateNew(uint32_t doc, ASAtom key1, ASAtom key2, const void *data, uint32_t size) {
  // Copied first, so a failure leaves the old data untouched.
  void *copy = CopyBytes(data, size);
  if (copy == NULL) return false;
  AssocRec *rec = *FindLink(doc, key1, key2);
  if (rec == NULL) {
    rec = (AssocRec *)malloc(sizeof(AssocRec));
    if (rec == NULL) {
      free(copy);
      return false;
    }
    rec->doc = doc;
    rec->key1 = key1;
    rec->key2 = key2;
    rec->next = sAssoc;
    sAssoc = rec;
  } else {
    free(rec->data);
  }
  rec->data = copy;
  rec->size = size;
  return true;
}

// The store keeps ownership; the pointer dies with replacement or deletion.
void *AssociateFind(uint32_t doc, ASAtom key1, ASAtom key2) {
  AssocRec *rec = *FindLink(doc, key1, key2);
  return rec != NULL ? rec->data : NULL;
}

ASBool AssociateDelete(uint32_t doc, ASAtom key1, ASAtom key2) {
  AssocRec **link = FindLink(doc, key1, key2);
  AssocRec *rec = *link;
  if (rec == NULL) return false;
  *link = rec->next;
  free(rec->data);
  free(rec);
  return true;
}

void AssociateClear(void) {
  while (sAssoc != NULL) {
    AssocRec *next = sAssoc->next;
    free(sAssoc->data);
    free(sAssoc);
    sAssoc = next;
  }
}
