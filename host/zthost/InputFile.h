// The files zthost reads, checked before anything opens them: a FIFO, a
// device, a socket or a folder would block the open or the read (a FIFO
// without a writer waits for ever), so each is refused in words. A path that
// does not exist passes, for the reader's own message.
#ifndef ZTHOST_INPUTFILE_H
#define ZTHOST_INPUTFILE_H

#include <string>

namespace zthost {

// ZthostError "PATH: <what> must be a regular file; this is a FIFO (named
// pipe) ..." unless path is a regular file or does not exist. what names it
// ("the module library", "the audio file").
void RequireRegularFile(const std::string& path, const std::string& what);

// True for a pipe or a socket (a FIFO, /dev/stdin from a pipe, a shell's
// <(...)): what --set reads whole before parsing it.
bool IsPipe(const std::string& path);

}  // namespace zthost

#endif
