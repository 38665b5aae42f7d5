// The names of the font model, each kept once for the life of the process
// so that the model may compare them by pointer.
#include "FontDatabase.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// The names' characters, in blocks that never move or go: a name is found
// by its text without making a copy first.
class NameTable {
  public:
    const char* intern(std::string_view name)
    {
        auto found = _names.find(name);
        if (found != _names.end())
            return found->data();
        std::size_t size = name.size() + 1;
        if (size > _room) {
            std::size_t block = std::max<std::size_t>(size, 64 * 1024);
            _blocks.push_back(std::make_unique<char[]>(block));
            _free = _blocks.back().get();
            _room = block;
        }
        char* copy = _free;
        memcpy(copy, name.data(), name.size());
        copy[name.size()] = '\0';
        _free += size;
        _room -= size;
        _names.insert(std::string_view(copy, name.size()));
        return copy;
    }

  private:
    std::unordered_set<std::string_view> _names;
    std::vector<std::unique_ptr<char[]>> _blocks;
    char* _free = nullptr;
    std::size_t _room = 0;
};

}  // namespace

String FSBInternName(const char* name)
{
    if (!name)
        return nullptr;
    static std::mutex lock;
    // Never freed: the names outlive every model (and whatever a program
    // kept of them), as quarks would.
    static auto* names = new NameTable;
    std::lock_guard<std::mutex> hold(lock);
    return const_cast<String>(names->intern(name));
}
