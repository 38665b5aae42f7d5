#ifndef DPSAGENT_FONTREGISTRY_H
#define DPSAGENT_FONTREGISTRY_H

// The fonts defined in shared memory by any context, which every context of
// the agent can draw (with those of the font census): each kept as the
// program that defined it, so that another interpreter can run it when the
// font is asked for there.

#include <map>
#include <string>
#include <vector>

namespace dpsagent {

class FontRegistry {
  public:
    void share(const std::vector<std::string>& names, const std::string& program);
    void unshare(const std::string& name);
    // The program that defines a shared font, or empty.
    std::string program(const std::string& name) const;
    // The names of the shared fonts.
    std::vector<std::string> names() const;

  private:
    std::map<std::string, std::string> _shared;
};

}  // namespace dpsagent

#endif
