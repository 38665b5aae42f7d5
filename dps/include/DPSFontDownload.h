// The font download procedure, shared by every wrap that defines it.
#ifndef DPS_DPSFONTDOWNLOAD_H
#define DPS_DPSFONTDOWNLOAD_H

namespace dps {

// The body of DownloadPS (to stand inside { }): records the depths of the
// dictionary and operand stacks and clears downloadSuccess, runs the rest
// of the context's input inside stopped, then drops lines up to and
// including the end-of-data line.
extern const char downloadProcedure[];

} // namespace dps

#endif
