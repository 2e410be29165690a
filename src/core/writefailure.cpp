#include "writefailure.h"

#include <QFileDevice>
#include <cerrno>
#include <unistd.h>

namespace kvr {

QString WriteFailureReason(QFileDevice& file)
{
    const int fd = file.handle();
    if (fd >= 0) {
        ssize_t written;
        do {
            written = ::write(fd, "", 1);
        } while (written < 0 && errno == EINTR);
        if (written < 0) return qt_error_string(errno);
    }
    // The space came back meanwhile, or the file is closed: what the file layer knows.
    if (file.error() != QFileDevice::NoError) return file.errorString();
    return QStringLiteral("The file could not be written completely.");
}

} // namespace kvr
