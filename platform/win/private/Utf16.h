// Text between UTF-8 (this platform's code page) and UTF-16 (Windows' wide text).
// Bad sequences become U+FFFD; never included by the system.
#pragma once
#include <cstddef>
#include <string>

namespace utf16 {

std::u16string ToUtf16(const std::string& S);
std::string FromUtf16(const char16_t* S, size_t Count);
void PutUtf8(std::string& Out, char32_t Cp);

}  // namespace utf16
