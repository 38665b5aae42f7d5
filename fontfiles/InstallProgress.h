// The state of one installation run from the disc, for the whole process:
// the progress counters, the overwrite-all answer and the Cancel request.
// The progress dialog that shows them is the program's (InstallHost.h).
#ifndef FONTFILES_INSTALLPROGRESS_H
#define FONTFILES_INSTALLPROGRESS_H

// Items installed so far in this run (raised before each item), and the
// number the caller expects.
void set_count(int count);
void set_total(int total);
int install_count();
int install_total();

// Set by the overwrite question's "Yes. All"; cleared with 0 after a run.
void set_overwrite_all_flag(int flag);
int overwrite_all_flag();

// Set by the progress dialog's Cancel button; cleared when a walk starts.
void set_cancel_flag(int flag);
int cancel_flag();

#endif
