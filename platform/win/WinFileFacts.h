// Additions of the stand-in: asking the facts of files once for work that only
// looks at them.
#pragma once

// While one is open on a thread, each fact of a file that the stand-in asks
// there (its status and its link's, the lookup of its Windows name, its Windows
// attributes) is asked of the disk once and answered from memory after that,
// so the many looks that loading a button takes at its target and its icon
// cost one each. For work that changes no file: the file system is seen as it
// was at the first look. Scopes nest; what was learnt is forgotten when the
// outermost one closes, and whenever the stand-in changes a file on the thread.
class TFileFactsScope {
public:
  TFileFactsScope();
  ~TFileFactsScope();
  TFileFactsScope(const TFileFactsScope&) = delete;
  TFileFactsScope& operator=(const TFileFactsScope&) = delete;
};
