// The error every zthost command reports to its user: a message that names
// what went wrong (the file, the pin, the value) and the exit status.
#ifndef ZTHOST_ZTHOSTERROR_H
#define ZTHOST_ZTHOSTERROR_H

#include <stdexcept>
#include <string>

namespace zthost {

// Exit statuses: 0 done, 1 files differ (diff), 2 any error.
enum ExitStatus { kExitOk = 0, kExitDiffers = 1, kExitError = 2 };

class ZthostError : public std::runtime_error {
public:
    explicit ZthostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zthost

#endif
