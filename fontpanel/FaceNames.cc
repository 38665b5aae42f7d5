// The family and face a server font is shown under, made from the
// FamilyName, FullName and Weight in its FontInfo: server names run words
// together, carry point sizes and catalogue numbers, and leave foundries
// out of the family.
#include "FontDatabase.h"

#include <X11/Xresource.h>

#include <cctype>
#include <cstring>

namespace {

String intern(const std::string& s)
{
    return FSBInternName(s.c_str());
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// Server family names whose fonts are shown under another family, in byte
// order.
struct FamilyRow {
    const char* server;
    const char* shown;
};
const FamilyRow familyTable[] = {
    {"Berkeley", "ITC Berkeley Oldstyle"},
    {"CaslonFiveForty", "Caslon 540"},
    {"CaslonThree", "Caslon 3"},
    {"GaramondThree", "Garamond 3"},
    {"Music", "Brisenne"},
    {"TimesTen", "Times 10"},
};

// Foundries that the server leaves out of family names, in byte order.
const char* const foundryPrefixes[] = {"Berthold ", "ITC ", "Linotype "};

const char* shownFamily(const char* server)
{
    for (const FamilyRow& row : familyTable) {
        int order = strcmp(row.server, server);
        if (order == 0)
            return row.shown;
        if (order > 0)
            break;
    }
    return nullptr;
}

// Writing with the rules shared by full and family names: an uppercase
// letter that starts a word gets a blank before it, and blanks and tabs
// collapse into one blank.
class NameWriter {
public:
    std::string text;

    char last() const { return last_; }

    void put(char c)
    {
        text += c;
        last_ = c;
    }

    void upper(char c, char next)
    {
        if (last_ != ' ' && (isLower(next) || isLower(last_)))
            put(' ');
        put(c);
    }

    void blank()
    {
        if (last_ != ' ')
            put(' ');
    }

    void dropTrailingBlank()
    {
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
    }

private:
    char last_ = ' ';
};

std::string cleanFullName(const char* fontName, const char* fullName)
{
    const char* p = fullName;
    while (isDigit(*p))
        p++;
    while (*p == ' ' || *p == '\t')
        p++;
    if (strncmp(p, "pt ", 3) == 0)
        p += 3;
    else if (strncmp(p, "pt. ", 4) == 0)
        p += 4;

    NameWriter out;
    int digitRun = 0;
    std::size_t runStart = 0;
    for (; *p; p++) {
        char c = *p;
        if (c == '*')
            continue;
        if (c == '.') {
            out.put(p[1] == ' ' ? '.' : ' ');
            continue;
        }
        if (isDigit(c)) {
            if (digitRun == 0)
                runStart = out.text.size();
            digitRun++;
            out.put(c);
            continue;
        }
        digitRun = 0;
        if (isUpper(c))
            out.upper(c, p[1]);
        else if (c == ' ' || c == '\t')
            out.blank();
        else
            out.put(c);
    }
    // A trailing five-digit number is a catalogue number, not part of the name.
    if (digitRun == 5)
        out.text.erase(runStart);
    out.dropTrailingBlank();

    if (strcmp(fontName, "FetteFraktur-Dfr") == 0)
        out.text += " Black Dfr";
    else if (strcmp(fontName, "Linotext-Dfr") == 0)
        out.text += " Dfr";
    return out.text;
}

std::string cleanFamily(const char* familyName, const std::string& fullName)
{
    NameWriter out;
    for (const char* p = familyName; *p; p++) {
        if (isUpper(*p))
            out.upper(*p, p[1]);
        else if (*p == ' ' || *p == '\t')
            out.blank();
        else
            out.put(*p);
    }
    out.dropTrailingBlank();
    std::string family = out.text;

    for (const char* prefix : foundryPrefixes) {
        int order = fullName.compare(0, strlen(prefix), prefix);
        if (order < 0)
            break;
        if (order == 0) {
            if (!startsWith(family, prefix))
                family = prefix + family;
            break;
        }
    }
    if (startsWith(fullName, "Helvetica Rounded "))
        family += " Rounded";
    return family;
}

std::string faceFromWeight(const char* weight)
{
    if (*weight == '\0')
        return "Medium";
    if (strcmp(weight, "All") == 0)
        return "Roman";
    std::string face = weight;
    face[0] = static_cast<char>(toupper(static_cast<unsigned char>(face[0])));
    return face;
}

}  // namespace

void DeriveFaceName(const char* fontName, const char* familyName, const char* fullName,
                    const char* weight, String* familyReturn, char** fullNameReturn,
                    String* faceReturn)
{
    std::string full = cleanFullName(fontName, fullName);
    *fullNameReturn = XtNewString(full.c_str());

    const char* shown = shownFamily(familyName);
    std::string family = shown ? std::string(shown) : cleanFamily(familyName, full);
    *familyReturn = intern(family);

    // What the full name says after the family is the face.
    std::size_t same = 0;
    while (same < family.size() && same < full.size() && family[same] == full[same])
        same++;
    if (same < full.size() && full[same] == ' ')
        same++;
    *faceReturn = intern(same < full.size() ? full.substr(same) : faceFromWeight(weight));
}
