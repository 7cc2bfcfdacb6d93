// The descriptors a process started with, for the paths that name them
// (/dev/stdout, /proc/self/fd/1): a program that points a standard descriptor
// elsewhere while it runs (zthost points stdout at stderr, so that a module's
// prints stay out of its report) says here where the original now is.
#ifndef ZTHOST_ORIGINALDESCRIPTORS_H
#define ZTHOST_ORIGINALDESCRIPTORS_H

namespace zthost {

// From now on, the process's original descriptor standard (0, 1 or 2) is open
// at moved_to; -1: it was closed when the process started.
void KeepOriginalDescriptor(int standard, int moved_to);

// Notes which descriptors above 2 are open now, at the process's start, so
// that a path naming one the program opened itself later (a file it reads)
// is not taken for one the user gave it.
void RecordStartDescriptors();

// Where the descriptor fd of the process's start is open now: fd itself
// unless it was moved; -1 when it was closed at the start (for fd above 2:
// when RecordStartDescriptors found it closed).
int OriginalDescriptor(int fd);

}  // namespace zthost

#endif
