// What the environment and the password database say of users: a home
// directory and a login name. Every library looks these up here, so that
// both programs and the Display PostScript library agree on them; nothing
// here needs a toolkit or X, so every library may link it.
#ifndef FONTFILES_USERLOOKUP_H
#define FONTFILES_USERLOOKUP_H

#include <sys/types.h>

#include <string>

// The home directory the way the password database gives one to every
// user: homeVariable ($HOME) when it is set and not empty, else the home of
// the password entry named userVariable ($USER), else that of the entry of
// uid; "" when none of them has one. An empty HOME counts as unset.
std::string LookUpHomeDirectory(const char* homeVariable, const char* userVariable, uid_t uid);

// The same for this process, read at each call: HOME, USER and the real
// user id.
std::string HomeDirectory();

// The home directory of uid's password entry; "" when it has none.
std::string PasswordHomeDirectory(uid_t uid);

// The login name of uid's password entry, else the number itself ("1234").
std::string LoginNameOf(uid_t uid);

#endif
