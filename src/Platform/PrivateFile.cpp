#include "Platform/PrivateFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fleet {

bool writePrivateFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t offset = 0; written && offset < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + offset, bytes.size() - offset);
        if (n <= 0)
            written = false;
        else
            offset += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written;
}

} // namespace fleet
