#pragma once
// Folders that belong to the system rather than to the user: a program
// installed there keeps no settings beside itself.

#include <QString>

namespace kestro {

// Whether `folder` (absolute, native separators, trailing separator) lies
// where a system-wide install puts its programs: /usr, /opt, /bin and /sbin
// on Linux; the Program Files folders on Windows.
bool IsSystemFolder(const QString& folder);

}  // namespace kestro
