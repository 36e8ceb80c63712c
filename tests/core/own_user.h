// A child process that must be held to a per-user limit (a number of tasks,
// say) which root is not held to: it gives up root for a user id of its own.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

// User ids above the named and systemd's dynamic ones, as the suite's
// tests/unprivileged.sh uses them; with the process id added, one no other
// process runs as, so only this process's own tasks count against its
// limits.
inline constexpr uid_t first_unnamed_uid = 200000;

// Makes this process run as its own user id, with no supplementary groups;
// false where that is not allowed (it takes root's privileges).
inline bool become_user_of_its_own() {
    const uid_t uid = first_unnamed_uid + static_cast<uid_t>(getpid());
    return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}
