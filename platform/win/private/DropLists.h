// Shared inside platform/win and vcl: the lists of files other programs drop
// and put on the clipboard, read and written byte for byte (a Linux name is
// any bytes but NUL and "/"). Never included by the system.
#pragma once
#include <string>
#include <vector>

namespace droplists {

// The file: URI of an absolute Linux path: every byte but the unreserved ones
// and "/" percent-encoded.
std::string FileUri(const std::string& Path);
// The local path a file: URI names ("" for any other URI: another host, a
// query, no absolute path, an encoded NUL or "/" inside a name).
std::string PathOfUri(const std::string& Uri);

// text/uri-list: one URI a line (CRLF, a bare LF read too), "#" comments.
// Read gives the local files in order, leaving other URIs out.
std::vector<std::string> ReadUriList(const std::string& Bytes);
std::string WriteUriList(const std::vector<std::string>& Paths);

// x-special/gnome-copied-files: "copy" or "cut", then one URI a line. False
// when the first line is neither.
bool ReadGnomeCopied(const std::string& Bytes, std::vector<std::string>& Paths, bool& Cut);
std::string WriteGnomeCopied(const std::vector<std::string>& Paths, bool Cut);

}  // namespace droplists
