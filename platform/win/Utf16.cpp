// Text between UTF-8 (this platform's code page) and UTF-16 (Windows' wide text).
#include "private/Utf16.h"

namespace utf16 {

// Never fails: malformed input turns into U+FFFD and decoding goes on behind it.
std::u16string ToUtf16(const std::string& S) {
  std::u16string out;
  out.reserve(S.size());
  const auto* p = reinterpret_cast<const unsigned char*>(S.data());
  size_t n = S.size();
  for (size_t i = 0; i < n;) {
    unsigned c = p[i];
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // Lead bytes C0 and C1 were kept out above because they could only start overlong forms.
      size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
      size_t k = 1;
      // Stops at the end of the text or at the first byte that is no continuation; k then counts
      // the bytes that fitted.
      for (; k < need && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) v = (v << 6) | (p[i + k] & 0x3F);
      if (k == need) {
        // Refuses overlong forms, values above U+10FFFF and surrogates. Such a sequence is skipped
        // whole: ED A0 80 gives a single U+FFFD.
        bool ok = !(need == 3 && v < 0x800) && !(need == 4 && (v < 0x10000 || v > 0x10FFFF)) &&
                  !(v >= 0xD800 && v <= 0xDFFF);
        if (ok) cp = v;
        len = need;
      } else {
        // Skips only the bytes that fitted, so the one that broke the sequence is read afresh: E2
        // 82 41 gives U+FFFD and then "A".
        len = k;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and so becomes D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Does not check Cp, so callers must filter surrogates first, as FromUtf16 does. U+20AC comes out
// as E2 82 AC.
void PutUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

std::string FromUtf16(const char16_t* S, size_t Count) {
  std::string out;
  out.reserve(Count);
  for (size_t i = 0; i < Count; ++i) {
    char32_t c = S[i];
    // A high surrogate counts only with a low one right after it and inside Count; any other
    // surrogate becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Count && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    PutUtf8(out, c);
  }
  return out;
}

}  // namespace utf16
