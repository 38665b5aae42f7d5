#include "PrinterList.h"

#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// lpstat's messages are translated; its answers are read in the C locale,
// the only one whose wording is known here.
const char kAcceptingCommand[] = "LC_ALL=C lpstat -a 2>/dev/null";
const char kDefaultCommand[] = "LC_ALL=C lpstat -d 2>/dev/null";
// Asked only when the list came back empty: lpstat -a fails alike when the
// scheduler has no printer and when it does not run.
const char kSchedulerCommand[] = "LC_ALL=C lpstat -r 2>/dev/null";
const char kSchedulerRunning[] = "scheduler is running";
// The shell's status for a command it cannot find.
const int kCommandNotFound = 127;
const char kAccepting[] = " accepting requests";
const char kNotAccepting[] = " not accepting requests";
const char kDefaultPrefix[] = "system default destination: ";

struct PrinterList {
    char** names = nullptr;
    int count = 0;
    int room = 0;
};

const int kRoomStep = 16;

PrinterList thePrinters;
PrintServiceState theServiceState = PRINT_SERVICE_ANSWERED;

// The command's output lines without their line ends; the child is waited
// for, its exit status in *status when asked for (-1 when it did not exit).
// false when it could not be started.
bool ReadCommandLines(const char* command, std::vector<std::string>* lines, int* status = nullptr)
{
    FILE* pipe = popen(command, "r");
    if (!pipe) {
        perror("lpstat");
        return false;
    }
    char* line = nullptr;
    size_t size = 0;
    ssize_t length;
    while ((length = getline(&line, &size, pipe)) >= 0) {
        std::string text(line, static_cast<size_t>(length));
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines->push_back(text);
    }
    free(line);
    int ended = pclose(pipe);
    if (status)
        *status = ended != -1 && WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    return true;
}

// What a failed listing (exit status of lpstat -a) means: the command is
// missing, or the scheduler does or does not run.
PrintServiceState ServiceStateAfterFailure(int status)
{
    if (status == kCommandNotFound)
        return PRINT_SERVICE_MISSING;
    std::vector<std::string> lines;
    if (!ReadCommandLines(kSchedulerCommand, &lines) || lines.empty())
        return PRINT_SERVICE_NOT_RUNNING;
    return lines.front() == kSchedulerRunning ? PRINT_SERVICE_ANSWERED : PRINT_SERVICE_NOT_RUNNING;
}

// "NAME accepting requests since DATE" names an accepting printer; a
// rejecting one reads "NAME not accepting requests since DATE -" and is
// followed by an indented line giving the reason.
bool AcceptingPrinterName(const std::string& line, std::string* name)
{
    if (line.empty() || line[0] == ' ' || line[0] == '\t')
        return false;
    if (line.find(kNotAccepting) != std::string::npos)
        return false;
    size_t end = line.find(kAccepting);
    if (end == std::string::npos || end == 0)
        return false;
    *name = line.substr(0, end);
    return true;
}

}  // namespace

char** GetPrinterNames(int* count)
{
    if (thePrinters.count == 0) {
        ReadAcceptingPrinters();
        SortStringArray(thePrinters.names, thePrinters.count);
        MoveDefaultPrinterToTop(thePrinters.names, thePrinters.count);
    }
    *count = thePrinters.count;
    return thePrinters.names;
}

void AddPrinterName(const char* name)
{
    if (thePrinters.count == thePrinters.room) {
        int room = thePrinters.room + kRoomStep;
        void* grown = realloc(thePrinters.names, sizeof(char*) * static_cast<size_t>(room));
        if (!grown) {
            perror("printer list");
            return;
        }
        thePrinters.names = static_cast<char**>(grown);
        thePrinters.room = room;
    }
    char* copy = strdup(name);
    if (!copy) {
        perror("printer list");
        return;
    }
    thePrinters.names[thePrinters.count++] = copy;
}

void ReadAcceptingPrinters()
{
    std::vector<std::string> lines;
    int status = -1;
    if (!ReadCommandLines(kAcceptingCommand, &lines, &status))
        return;
    theServiceState = status == 0 ? PRINT_SERVICE_ANSWERED : ServiceStateAfterFailure(status);
    std::string name;
    for (const std::string& line : lines)
        if (AcceptingPrinterName(line, &name))
            AddPrinterName(name.c_str());
}

PrintServiceState GetPrintServiceState()
{
    return theServiceState;
}

void SortStringArray(char** array, int count)
{
    for (int gap = count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < count; i++)
            for (int j = i - gap; j >= 0 && strcasecmp(array[j], array[j + gap]) > 0; j -= gap) {
                char* held = array[j];
                array[j] = array[j + gap];
                array[j + gap] = held;
            }
}

void MoveDefaultPrinterToTop(char** array, int count)
{
    std::vector<std::string> lines;
    if (!ReadCommandLines(kDefaultCommand, &lines) || lines.empty())
        return;
    const std::string& line = lines.front();
    if (line.compare(0, sizeof kDefaultPrefix - 1, kDefaultPrefix) != 0)
        return;
    std::string printer = line.substr(sizeof kDefaultPrefix - 1);
    for (int p = 0; p < count; p++) {
        if (printer != array[p])
            continue;
        char* found = array[p];
        memmove(array + 1, array, sizeof(char*) * static_cast<size_t>(p));
        array[0] = found;
        return;
    }
}
