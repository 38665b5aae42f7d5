// User names: each name gets an index once per process, and every space is
// sent the definitions it has not yet confirmed before a context of it uses
// names by index.
#include <cstdlib>
#include <cstring>

#include "DPSCollect.h"
#include "dpsprivate.h"

// Numbers user names for the whole process and prints their definitions to the contexts that lack
// them. The table and the highest index given out live in DPSglobals, while each context's
// lastNameIndex says how far it has been told. That figure stands for every index up to it, so
// definitions must go out in order without gaps.
enum { NAME_TABLE_STEP = 100 };

static void defineName(DPSContext ctx, int index)
{
    DPSPrintf(ctx, "%d /%s defineusername\n", index, DPSglobals->userNames[index]);
}

void DPSMapNames(DPSContext ctx, unsigned int count, const char *const *names,
                 int *const *indices)
{
    DPSCheckInitClientGlobals();
    DPSGlobalsRec *g = DPSglobals;
    if (!g->userNameDict) {
        g->userNameDict = DPSCreatePSWDict(NAME_TABLE_STEP);
        g->userNames = static_cast<const char **>(DPScalloc(NAME_TABLE_STEP, sizeof(char *)));
        g->userNameCapacity = NAME_TABLE_STEP;
    }
    const char *name = nullptr;
    for (unsigned int i = 0; i < count; i++) {
        // A null entry repeats the name before it: "a", null, "b" gives the first two the same
        // index. The first entry cannot be null.
        if (names[i])
            name = names[i];
        if (!name) {
            DPSCantHappen();
            return;
        }
        size_t length = strlen(name);
        // Names before this one already have their indices; this one and those after it get none.
        if (length > DPS_MAX_NAME_LENGTH) {
            DPSSafeSetLastNameIndex(ctx);
            if (ctx->errorProc)
                ctx->errorProc(ctx, DPS_ERR_NAME_TOO_LONG, (unsigned long)name, length);
            return;
        }
        int index = DPSWDictLookup(g->userNameDict, name);
        if (index >= 0) {
            *indices[i] = index;
            if (ctx->lastNameIndex < index)
                DPSUpdateNameMap(ctx);
            continue;
        }
        // Earlier names go first. With the context at 3 and the process at 5, marking it 6 after
        // the new name would hide that 4 and 5 were never sent.
        if (ctx->lastNameIndex < g->lastNameIndex)
            DPSUpdateNameMap(ctx);
        index = ++g->lastNameIndex;
        // A capacity of 100 holds indices 0 to 99, so index 100 grows the table to 200.
        if (index >= g->userNameCapacity) {
            int capacity = g->userNameCapacity + NAME_TABLE_STEP;
            const char **grown = static_cast<const char **>(DPScalloc(capacity, sizeof(char *)));
            memcpy(grown, g->userNames, sizeof(char *) * g->userNameCapacity);
            free(g->userNames);
            g->userNames = grown;
            g->userNameCapacity = capacity;
        }
        // The pointer is stored, not a copy, so the string must outlive the table's use of it.
        g->userNames[index] = name;
        DPSWDictEnter(g->userNameDict, name, index);
        *indices[i] = index;
        defineName(ctx, index);
        for (DPSContext c = ctx; c; c = c->chainChild)
            c->lastNameIndex = g->lastNameIndex;
    }
}

void DPSCatchUpNameMap(DPSContext ctx)
{
    DPSGlobalsRec *g = DPSglobals;
    // The child is caught up on its own below, not through the parent's echo.
    auto define = [&] {
        // Counts from what the space has confirmed, not from what this context was sent: with 3
        // confirmed and 6 given out, it defines 4, 5 and 6.
        int first = (ctx->space ? ctx->space->lastNameIndex : ctx->lastNameIndex) + 1;
        for (int i = first; i <= g->lastNameIndex; i++)
            defineName(ctx, i);
        ctx->lastNameIndex = g->lastNameIndex;
    };
    if (!DPSWithChildDetached(ctx, define))
        return;
    DPSContext child = ctx->chainChild;
    if (child && child->lastNameIndex < g->lastNameIndex)
        DPSUpdateNameMap(child);
}

const char *DPSNameFromIndex(long index)
{
    DPSGlobalsRec *g = DPSglobals;
    if (!g || !g->userNames || index < 0 || index > g->lastNameIndex)
        return nullptr;
    return g->userNames[index];
}

void DPSSafeSetLastNameIndex(DPSContext ctx)
{
    if (!ctx || !ctx->space || ctx == DPSBackstopContext())
        return;
    // This can lower the figure: a context at 8 in a space at 5 returns to 5.
    ctx->lastNameIndex = ctx->space->lastNameIndex;
}
