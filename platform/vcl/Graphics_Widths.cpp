// The widest of many texts in a canvas's font, as TextWidth measures each.
// A text of plain ASCII whose every neighbouring pair of letters the font
// neither kerns nor joins is as wide as its letters' advances together, which
// are kept per font; any other text is shaped, on several threads at once
// for a long list, each with a font of its own.
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "private/GraphicsQt.h"

namespace {
// Below these, starting threads or a table costs more than it saves.
constexpr size_t kAcrossThreadsFrom = 2048;
constexpr size_t kAddUpFrom = 256;

// Font is taken over: its engine is looked up, and let go, on this thread.
int Widest(QFont Font, const std::vector<std::string>& Texts, size_t From, size_t To) {
  QFontMetrics fm(Font);
  int widest = 0;
  for (size_t i = From; i < To; ++i)
    if (!Texts[i].empty()) widest = std::max(widest, fm.horizontalAdvance(vclpriv::ToQText(Texts[i])));
  return widest;
}

// The advances of one font's printable ASCII letters, in 64ths of a pixel as
// the shaper adds them, and which pairs of them shape as their two advances.
class AdvanceTable {
public:
  explicit AdvanceTable(const QFont& F) : Font(F), Metrics(F) {}
  bool Fits(const QFont& F) const { return F == Font; }
  // The width, or -1 when the text is not one the table can tell.
  int Width(const std::string& Text) {
    long long sum = 0;
    int prev = -1;
    for (unsigned char c : Text) {
      if (c < kFirst || c > kLast) return -1;
      const int i = c - kFirst;
      if (prev >= 0 && !Neutral(prev, i)) return -1;
      sum += Advance(i);
      prev = i;
    }
    return static_cast<int>((sum + 32) >> 6);
  }

private:
  static constexpr int kFirst = 0x20, kLast = 0x7E, kCount = kLast - kFirst + 1;
  long long Advance(int I) {
    if (Adv[I] < 0) Adv[I] = std::llround(Metrics.horizontalAdvance(QChar(kFirst + I)) * 64);
    return Adv[I];
  }
  bool Neutral(int A, int B) {
    signed char& n = Pairs[A * kCount + B];
    if (n < 0) {
      QString pair;
      pair += QChar(kFirst + A);
      pair += QChar(kFirst + B);
      n = std::llround(Metrics.horizontalAdvance(pair) * 64) == Advance(A) + Advance(B) ? 1 : 0;
    }
    return n == 1;
  }
  QFont Font;
  QFontMetricsF Metrics;
  long long Adv[kCount] = {};
  signed char Pairs[kCount * kCount] = {};

public:
  void Reset() {
    std::fill(std::begin(Adv), std::end(Adv), -1);
    std::fill(std::begin(Pairs), std::end(Pairs), static_cast<signed char>(-1));
  }
};

// Only a font that spaces its letters as they come can be added up.
bool AddsUp(const QFont& F) {
  return F.letterSpacing() == 0 && F.wordSpacing() == 0 && F.capitalization() == QFont::MixedCase;
}

AdvanceTable* TableFor(const QFont& F) {
  static std::vector<std::unique_ptr<AdvanceTable>> tables;
  for (auto& t : tables)
    if (t->Fits(F)) return t.get();
  if (tables.size() >= 8) tables.erase(tables.begin());
  tables.push_back(std::make_unique<AdvanceTable>(F));
  tables.back()->Reset();
  return tables.back().get();
}

// Each text shaped, on several threads for a long list.
int ShapedWidest(TCanvas* Canvas, const QFont& Font, const std::vector<std::string>& Texts) {
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t threads = std::min<size_t>(cores > 1 ? cores - 1 : 1, 4);
  if (Texts.size() < kAcrossThreadsFrom || threads < 2) {
    int widest = 0;
    for (const std::string& t : Texts) widest = std::max(widest, Canvas->TextWidth(t));
    return widest;
  }
  const QFont& font = Font;
  // Each thread's font has data of its own, made here: a font shared between
  // threads would have its engine looked up by both at once. Changed and set
  // back, a copy no longer shares the original's data.
  std::vector<QFont> fonts(threads);
  for (size_t t = 1; t < threads; ++t) {
    QFont f = font;
    f.setKerning(!font.kerning());
    f.setKerning(font.kerning());
    fonts[t] = std::move(f);
  }
  std::vector<int> widest(threads, 0);
  std::vector<std::thread> running;
  const size_t slice = (Texts.size() + threads - 1) / threads;
  for (size_t t = 1; t < threads; ++t) {
    const size_t from = std::min(Texts.size(), t * slice), to = std::min(Texts.size(), from + slice);
    try {
      running.emplace_back([&, t, from, to] { widest[t] = Widest(std::move(fonts[t]), Texts, from, to); });
    } catch (const std::system_error&) {
      widest[t] = Widest(font, Texts, from, to);
    }
  }
  widest[0] = Widest(font, Texts, 0, std::min(Texts.size(), slice));
  for (std::thread& r : running) r.join();
  return *std::max_element(widest.begin(), widest.end());
}

}  // namespace

int TCanvas::WidestTextWidth(const std::vector<std::string>& Texts) {
  const QFont qfont = vclpriv::ToQFont(*FFont);
  std::vector<std::string> rest;
  int added = 0;
  if (Texts.size() >= kAddUpFrom && AddsUp(qfont)) {
    AdvanceTable* table = TableFor(qfont);
    size_t widestAt = 0;
    for (size_t i = 0; i < Texts.size(); ++i) {
      const int w = Texts[i].empty() ? 0 : table->Width(Texts[i]);
      if (w < 0) {
        rest.push_back(Texts[i]);
      } else if (w > added) {
        added = w;
        widestAt = i;
      }
    }
    // The shaper has the last word: the widest text added up is shaped too, and
    // a font that gives another width there is measured text by text.
    if (added > 0 && TextWidth(Texts[widestAt]) != added) {
      rest = Texts;
      added = 0;
    }
  } else {
    rest = Texts;
  }
  return std::max(added, ShapedWidest(this, qfont, rest));
}

