/*
 * Keeps one install run's counters and flags in plain process-wide integers, with no locking; a
 * value stays until a caller sets it again.
 */
#include "InstallProgress.h"

namespace {

int gCount = 0;
int gTotal = 0;
int gOverwriteAll = 0;
int gCancel = 0;

} // namespace

void set_count(int count) { gCount = count; }
void set_total(int total) { gTotal = total; }
int install_count() { return gCount; }
int install_total() { return gTotal; }
void set_overwrite_all_flag(int flag) { gOverwriteAll = flag; }
int overwrite_all_flag() { return gOverwriteAll; }
void set_cancel_flag(int flag) { gCancel = flag; }
int cancel_flag() { return gCancel; }
