// ZelHostStreams: the operating-system side of the host's standard streams: descriptors 0 to 2
// made safe before anything opens a file, a broken pipe turned into a write error, and whether
// standard input is a terminal. The only unit of the host program that calls the system.
#pragma once

// Gives each of standard input, output and error a descriptor before any file is opened, so
// that no later file (the script, the trace file, a file of the JVM) takes descriptor 0, 1 or 2
// and is then read as the commands or written with results or diagnostics. A closed standard
// input is opened on the null device, so that it reads as empty input; a closed standard error
// likewise, so that diagnostics are dropped. A closed standard output is left as it is: returns
// false then, since every result would be lost.
bool zelHostPrepareStandardStreams();

// A write to a pipe whose reader has closed it then fails with EPIPE instead of ending the
// process through SIGPIPE, which is how it goes under the JVM too (the JVM handles SIGPIPE
// itself). Nothing to do on Windows, which has no such signal.
void zelHostIgnoreBrokenPipe();

bool zelHostStandardInputIsTerminal();
bool zelHostStandardOutputIsTerminal();
