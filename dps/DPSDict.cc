// Hashed string dictionaries that never grow, and the atom table built on one.
#include <cstdlib>
#include <cstring>

#include "dpsprivate.h"

// Keeps string-to-int tables as a fixed array of buckets, each heading a singly linked chain of
// entries. Lookup, entry and removal pick the chain with the same hash and then compare whole
// strings, so colliding keys only lengthen a chain. The tables own their entries but not the key
// strings. The atom table at the end uses one such table to hand out a single lasting pointer for
// equal names.
typedef struct _t_PSWDictEntry {
    struct _t_PSWDictEntry *next;
    const char *key;
    int value;
} PSWDictEntry;

struct _t_PSWDictRec {
    int nBuckets;
    PSWDictEntry **buckets;
};

static int hashKey(PSWDict dict, const char *key)
{
    // Order does not count: "ab" and "ba" both sum to 195 and share a bucket. Bytes from 0x80 up
    // count as negative, so the sum is made positive before the remainder becomes an index.
    long sum = 0;
    for (const char *p = key; *p; p++)
        sum += (signed char)*p;
    if (sum < 0)
        sum = -sum;
    return int(sum % dict->nBuckets);
}

static PSWDictEntry *findEntry(PSWDict dict, const char *key)
{
    for (PSWDictEntry *e = dict->buckets[hashKey(dict, key)]; e; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

PSWDict DPSCreatePSWDict(int nBuckets)
{
    if (nBuckets < 1)
        nBuckets = 1;
    PSWDict dict = static_cast<PSWDict>(DPScalloc(1, sizeof(struct _t_PSWDictRec)));
    dict->nBuckets = nBuckets;
    dict->buckets = static_cast<PSWDictEntry **>(DPScalloc(nBuckets, sizeof(PSWDictEntry *)));
    return dict;
}

void DPSDestroyPSWDict(PSWDict dict)
{
    for (int i = 0; i < dict->nBuckets; i++) {
        PSWDictEntry *e = dict->buckets[i];
        while (e) {
            PSWDictEntry *next = e->next;
            free(e);
            e = next;
        }
    }
    free(dict->buckets);
    free(dict);
}

// A stored value of -1 looks the same as a missing key.
int DPSWDictLookup(PSWDict dict, const char *key)
{
    PSWDictEntry *e = findEntry(dict, key);
    return e ? e->value : -1;
}

int DPSWDictEnter(PSWDict dict, const char *key, int value)
{
    if (PSWDictEntry *e = findEntry(dict, key)) {
        e->value = value;
        return -1;
    }
    PSWDictEntry *e = static_cast<PSWDictEntry *>(DPScalloc(1, sizeof(PSWDictEntry)));
    int bucket = hashKey(dict, key);
    // Only the pointer is kept, so the caller's string must stay alive and unchanged while the
    // entry exists.
    e->key = key;
    e->value = value;
    e->next = dict->buckets[bucket];
    dict->buckets[bucket] = e;
    return 0;
}

int DPSWDictRemove(PSWDict dict, const char *key)
{
    // Walking the links rather than the entries lets the first entry of a bucket be unlinked like
    // a later one.
    for (PSWDictEntry **link = &dict->buckets[hashKey(dict, key)]; *link; link = &(*link)->next) {
        PSWDictEntry *e = *link;
        if (strcmp(e->key, key) == 0) {
            int value = e->value;
            *link = e->next;
            free(e);
            return value;
        }
    }
    return -1;
}

const char *DPSMakeAtom(const char *name)
{
    static PSWDict atoms = nullptr;
    if (!atoms)
        atoms = DPSCreatePSWDict(511);
    if (PSWDictEntry *e = findEntry(atoms, name))
        return e->key;
    size_t length = strlen(name);
    char *copy = static_cast<char *>(DPScalloc(length + 1, 1));
    memcpy(copy, name, length);
    // The private copy serves as the key, so the caller may reuse its buffer after the call.
    DPSWDictEnter(atoms, copy, 0);
    return copy;
}
