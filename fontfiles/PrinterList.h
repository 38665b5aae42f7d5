// The printers both programs offer: those of the print service that accept
// requests, sorted without regard to case, the system's default printer
// first. The print service is asked once per process; an empty answer is
// asked for again at the next use.
#ifndef FONTFILES_PRINTERLIST_H
#define FONTFILES_PRINTERLIST_H

// Why the list holds what it holds: what the print service answered when
// it was last asked. An empty list reads differently for each.
enum PrintServiceState {
    PRINT_SERVICE_ANSWERED,    // its scheduler runs: the list holds its accepting printers
    PRINT_SERVICE_NOT_RUNNING, // its scheduler does not run (or cannot be reached)
    PRINT_SERVICE_MISSING,     // its commands (lpstat) are not installed
};

// The list and its count in *count. The list is the module's own: callers
// neither free nor change it, and it stays valid until the process ends.
char** GetPrinterNames(int* count);

// Appends a copy of the name.
void AddPrinterName(const char* name);

// Appends every printer the print service reports as accepting requests,
// and notes what the service answered (GetPrintServiceState).
void ReadAcceptingPrinters();

// What the print service answered when the list was last read; answered
// when it was never asked.
PrintServiceState GetPrintServiceState();

// Sorts in place with strcasecmp; names equal but for case keep no
// defined order.
void SortStringArray(char** array, int count);

// Moves the print service's default printer, when it is in the array, to
// position 0; the others keep their order.
void MoveDefaultPrinterToTop(char** array, int count);

#endif
