#ifndef DPSAGENT_FONTREGISTRY_H
#define DPSAGENT_FONTREGISTRY_H

// The fonts every context of the agent can draw: those the interpreter
// finds (the census, taken once in a process of its own) and those defined
// in shared memory by any context, kept as the program that defined them so
// that another interpreter can run it when the font is asked for there.

#include <map>
#include <string>
#include <vector>

namespace dpsagent {

class FontRegistry {
  public:
    // The census's names, one a line.
    void setCensus(const std::string& names);
    bool censusTaken() const { return _censusTaken; }

    void share(const std::vector<std::string>& names, const std::string& program);
    void unshare(const std::string& name);
    // The program that defines a shared font, or empty.
    std::string program(const std::string& name) const;
    // The names that match a file name pattern (* ? and \), one a line.
    std::string names(const std::string& pattern) const;

  private:
    std::vector<std::string> _census;
    bool _censusTaken = false;
    std::map<std::string, std::string> _shared;
};

}  // namespace dpsagent

#endif
