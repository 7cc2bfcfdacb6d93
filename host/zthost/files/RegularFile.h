// The files a tool reads, checked before anything opens them: a FIFO, a
// device, a socket or a folder would block the open or the read (a FIFO
// without a writer waits for ever), so each is refused in words. zthost and
// ztvalidate both refuse through here.
#ifndef ZTHOST_REGULARFILE_H
#define ZTHOST_REGULARFILE_H

#include <string>

namespace zthost {

// "" when path is a regular file or does not exist (for the reader's own
// message); else "PATH: <what> must be a regular file; this is a FIFO (named
// pipe) or a pipe, which <program> does not wait on (...)". what names the
// file ("the module library"), program the tool.
std::string NotRegularFileReason(const std::string& path, const std::string& what, const std::string& program);

// Standard descriptors 0, 1 and 2 that are closed get /dev/null, so that no
// file or pipe opened later takes their number and receives what is written
// to stdout or stderr. closed[fd] says which were. Nothing on Windows, where
// the tools open no numbered descriptors of their own.
void FillClosedStandardDescriptors(bool closed[3]);

}  // namespace zthost

#endif
