#ifndef DPSAGENT_AUTHORITY_H
#define DPSAGENT_AUTHORITY_H

// The user's authority: a secret that the user's agents and programs share
// through a file only the user can read, ~/.DPSNXauthority, as X servers and
// clients share a cookie through ~/.Xauthority. A TCP peer proves with it, in
// its set-up, that it is the agent's user: the kernel's socket table cannot
// say who owns a connection that its owner closed before the agent took it.
// The secret never goes into a log or onto a command line.

#include <array>
#include <cstdint>
#include <string>

namespace dpsagent {

class Authority {
  public:
    static const size_t kBytes = 16;
    using Secret = std::array<uint8_t, kBytes>;
    static const char* const kFileName;

    // The file in the user's home directory ($HOME, else the password entry
    // of $USER, else the user's, as the client library finds it); empty
    // when there is none.
    static std::string defaultPath();

    // Reads the user's secret, or makes one from the kernel's random source
    // when the file is missing (or is the user's own but spoilt); false with
    // the reason when neither can be done.
    bool load(const std::string& path, std::string* problem);
    bool loaded() const { return _loaded; }

    // Whether `offered` is the user's secret, compared in a time that does
    // not depend on where they differ. The file is read again when it does
    // not match: another agent may have made it afresh meanwhile.
    bool matches(const Secret& offered);

    // The file's contents for a secret, and the secret in a file's contents.
    static std::string text(const Secret& secret);
    static bool parse(const std::string& text, Secret* secret);

  private:
    std::string _path;
    Secret _secret{};
    bool _loaded = false;
};

// Compares two secrets without an early end.
bool sameSecret(const Authority::Secret& a, const Authority::Secret& b);

}  // namespace dpsagent

#endif
