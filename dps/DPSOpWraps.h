// The shapes the operator wraps come in, over the shared-template wrap.
#ifndef DPS_DPSOPWRAPS_H
#define DPS_DPSOPWRAPS_H

#include "DPSWrapCall.h"
#include "dpsops.h"

namespace dps {

// The template's PostScript without arguments, nothing returned.
inline void sendAlone(DPSContext ctx, SharedWrap &wrap)
{
    wrap.call(ctx, [](WrapCall &call, DPSResultRecord *) { call.send(); });
}

// Each value into the argument of the same position, nothing returned.
template <typename... Values>
void sendReals(DPSContext ctx, SharedWrap &wrap, Values... values)
{
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        size_t arg = 0;
        (call.setReal(arg++, values), ...);
        call.send();
    });
}

template <typename... Values>
void sendInts(DPSContext ctx, SharedWrap &wrap, Values... values)
{
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        size_t arg = 0;
        (call.setInt(arg++, values), ...);
        call.send();
    });
}

inline void sendBool(DPSContext ctx, SharedWrap &wrap, int value)
{
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        call.setBool(0, value);
        call.send();
    });
}

// Single values of one type, stored through the pointers in tag order.
template <typename... Outs>
void askValues(DPSContext ctx, SharedWrap &wrap, int type, Outs *...outs)
{
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *table) {
        unsigned int n = 0;
        (setResult(&table[n++], type, outs), ...);
        call.ask(table, n);
    });
}

} // namespace dps

#endif
