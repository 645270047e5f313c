// Shared inside platform/win: the icon resources of Windows programs and
// libraries (PE files) and the directory of icon files, read from bytes that
// come from outside. Every offset is checked against the data: damaged input
// gives nothing, never a read past the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winicons {

// One image of an icon: its entry's width and height (0 means 256) and its
// bytes, a device-independent bitmap or a PNG.
struct IconImageBytes {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  std::string Data;
};

// The images listed in an icon (type 1) or cursor (type 2) file; false when
// the bytes are not one.
bool ReadIcoDirectory(const unsigned char* Data, size_t Size, std::vector<IconImageBytes>& Out);

// An icon file with the given images, as a program's icon group gives them.
std::string MakeIcoFile(const std::vector<IconImageBytes>& Images);

// The icon groups of a PE image, in the order of its resource directory.
class PEIcons {
public:
  // False when the bytes are not a PE image; a PE image without resources reads as one without icons.
  bool Read(const unsigned char* Data, size_t Size);
  size_t GroupCount() const { return FGroups.size(); }
  // The position of the group with resource number Id; -1 when none.
  int IndexOfId(std::uint32_t Id) const;
  // The images of a group (empty when the group is damaged or Index is out of range).
  std::vector<IconImageBytes> Images(size_t Index) const;

private:
  struct Span {
    size_t Offset = 0;
    size_t Size = 0;
  };
  struct Group {
    bool Named = false;
    std::uint32_t Id = 0;
    Span Data;
  };
  const unsigned char* FData = nullptr;
  size_t FSize = 0;
  std::vector<Group> FGroups;
  std::vector<std::pair<std::uint32_t, Span>> FIcons;  // RT_ICON by number
};

}  // namespace winicons
