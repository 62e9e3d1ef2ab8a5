#include "platform/d2xx.h"

#include <algorithm>
#include <cstring>

namespace ha::d2xx {

void copyToListBuffer(const char* text, std::size_t length, void* buffer, std::size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return;
    const std::size_t n = std::min(length, bufferSize);
    std::memcpy(buffer, text, n);
    if (n < bufferSize)
        static_cast<char*>(buffer)[n] = '\0';
}

} // namespace ha::d2xx
