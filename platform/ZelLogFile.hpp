// Opening the default sink's trace file. A trace holds document contents, so the file is kept to
// its owner and to this process: created readable and writable by its owner only, not inherited
// by programs that a child process runs (close-on-exec), and never opened through a symbolic link
// (which could point the trace at another file). On Windows the file is not inherited either; it
// gets the access rules of its folder, and a symbolic link there (which only an administrator or
// developer mode can make) is followed.
#pragma once

#include <cstdio>
#include <string>

// Opens path for appending, unbuffered (each record is written whole, by one call). Returns null
// and the reason ("No such file or directory", ...) when it cannot.
std::FILE* zelOpenLogFile(const std::string& path, std::string& reason);
