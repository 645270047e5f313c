// lib/TextCase.so: the Unicode case tables for the registry and the paths (see
// private/TextCase.h), the only part of them that needs Qt.
#include <QString>

#include <cstddef>
#include <cstring>

namespace {

QString FromUtf8(const char* Text, size_t Size) { return QString::fromUtf8(Text, static_cast<qsizetype>(Size)); }

}  // namespace

// The upper case of Text into Out when it fits in Capacity bytes; its size either way.
extern "C" __attribute__((visibility("default"))) size_t LumorraUpperUtf8(const char* Text, size_t Size, char* Out,
                                                                          size_t Capacity) {
  QByteArray upper = FromUtf8(Text, Size).toUpper().toUtf8();
  auto n = static_cast<size_t>(upper.size());
  if (n <= Capacity && n > 0) std::memcpy(Out, upper.constData(), n);
  return n;
}

extern "C" __attribute__((visibility("default"))) int LumorraEqualNoCaseUtf8(const char* A, size_t ASize,
                                                                             const char* B, size_t BSize) {
  return FromUtf8(A, ASize).compare(FromUtf8(B, BSize), Qt::CaseInsensitive) == 0;
}
