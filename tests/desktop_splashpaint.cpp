// The splash on a real X display with a window manager, watched from outside
// through a connection of the test's own: from the moment it maps, its pixels
// are read back until they show its content or a launch window maps. A long
// load (many windows of many buttons) must not leave it blank meanwhile.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "DesktopFixture.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

// W windows of B buttons, every one opening at start, all above where the
// splash stands in the middle of the screen.
std::string ManyWindows(int W, int B) {
  const std::string base = "HKEY_CURRENT_USER\\DravelinQZ";
  std::string s = "REGEDIT4\r\n\r\n[" + base + "\\Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                  "\"ShowHintForToday\"=\"No\"\r\n\"SaveSettings\"=\"No\"\r\n\"ShowInstallDialog\"=\"No\"\r\n"
                  "\"ShowDisplayWarning\"=\"No\"\r\n\r\n";
  const char* commands[] = {"\\\\NOTEPAD.EXE", "\\\\CALC.EXE", "\\\\"};
  for (int i = 0; i < W; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Bench%02d", i);
    const std::string key = base + "\\Windows\\" + (i == 0 ? std::string("Primary") : std::string(name));
    const int left = (i % 2 ? 900 : 0) + (i / 2 % 3) * 130, top = i / 6 * 40;
    s += "[" + key + "]\r\n\"Caption\"=\"Bench " + std::to_string(i) + "\"\r\n\"Left\"=\"" + std::to_string(left) +
         "\"\r\n\"Top\"=\"" + std::to_string(top) +
         "\"\r\n\"Width\"=\"100\"\r\n\"Height\"=\"100\"\r\n\"AutoOpen\"=\"Yes\"\r\n\r\n";
    s += "[" + key + "\\Launch Buttons]\r\n\"Count\"=\"" + std::to_string(B) + "\"\r\n\r\n";
    for (int j = 0; j < B; ++j)
      s += "[" + key + "\\Launch Buttons\\" + (j < 10 ? "0" : "") + std::to_string(j) + "]\r\n\"Left\"=\"" +
           std::to_string((j % 3) * 80) + "\"\r\n\"Top\"=\"" + std::to_string((j / 3) * 36) +
           "\"\r\n\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n\"Command\"=\"" + commands[j % 3] +
           "\"\r\n\"Caption\"=\"Button " + std::to_string(j) + "\"\r\n\r\n";
  }
  return s;
}

// Watches the program's top-level windows map, from the test's own connection.
class MapWatch {
public:
  MapWatch() {
    FConn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(FConn)) return;
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConn, FRoot, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(FConn);
  }
  ~MapWatch() { xcb_disconnect(FConn); }
  bool Ok() const { return !xcb_connection_has_error(FConn); }

  // Handles what has come; Block waits for one event first.
  void Drain(bool Block) {
    xcb_generic_event_t* e = Block ? xcb_wait_for_event(FConn) : xcb_poll_for_event(FConn);
    for (; e; e = xcb_poll_for_event(FConn)) {
      switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
          auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
          if (c->parent == FRoot) Follow(c->window);
          break;
        }
        case XCB_MAP_NOTIFY: Mapped(reinterpret_cast<xcb_map_notify_event_t*>(e)->window); break;
        default: break;
      }
      free(e);
    }
  }

  // The window's pixels as on the screen (null while it is not viewable).
  QImage Grab(xcb_window_t W) {
    auto g = xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, W), nullptr);
    if (!g) return {};
    const int w = g->width, h = g->height;
    free(g);
    auto r = xcb_get_image_reply(FConn, xcb_get_image(FConn, XCB_IMAGE_FORMAT_Z_PIXMAP, W, 0, 0, w, h, ~0u), nullptr);
    if (!r) return {};
    QImage img(w, h, QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(r);
    if (r->depth == 24 && xcb_get_image_data_length(r) >= w * h * 4)
      for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), data + y * w * 4, w * 4);
    else
      img = QImage();
    free(r);
    return img;
  }

  // Maps a plain window of Colour over W's top rows and takes it away: they
  // are exposed. Not over the pointer in W's middle: leaving it ends the splash.
  bool Cover(xcb_window_t W, uint32_t Colour) {
    auto t = xcb_translate_coordinates_reply(FConn, xcb_translate_coordinates(FConn, W, FRoot, 0, 0), nullptr);
    auto g = xcb_get_geometry_reply(FConn, xcb_get_geometry(FConn, W), nullptr);
    const bool ok = t && g;
    if (ok) {
      xcb_window_t c = xcb_generate_id(FConn);
      const uint32_t values[] = {Colour, 1};
      xcb_create_window(FConn, XCB_COPY_FROM_PARENT, c, FRoot, t->dst_x, t->dst_y, g->width, g->height / 3, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
      xcb_map_window(FConn, c);
      free(xcb_get_input_focus_reply(FConn, xcb_get_input_focus(FConn), nullptr));
      xcb_destroy_window(FConn, c);
      xcb_flush(FConn);
    }
    free(t);
    free(g);
    return ok;
  }

  xcb_window_t Splash = 0;
  int LaunchWindowsMapped = 0;

private:
  void Follow(xcb_window_t W) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConn, W, XCB_CW_EVENT_MASK, &mask);
    // Mapped before it was followed: counted now.
    auto a = xcb_get_window_attributes_reply(FConn, xcb_get_window_attributes(FConn, W), nullptr);
    if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) Mapped(W);
    free(a);
  }
  void Mapped(xcb_window_t W) {
    if (!FSeen.insert(W).second) return;
    std::string name = Name(W);
    if (name == "Lumorra") Splash = W;
    else if (name.rfind("Bench ", 0) == 0) ++LaunchWindowsMapped;
  }
  std::string Name(xcb_window_t W) {
    auto r = xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, W, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (!r) return "";
    std::string s(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return s;
  }
  xcb_connection_t* FConn = nullptr;
  xcb_window_t FRoot = 0;
  std::set<xcb_window_t> FSeen;
};

// The splash painted: its rainbow edges and the About page's text, not one
// plain colour (a window not yet painted shows what lay under it).
bool Painted(const QImage& Img) {
  if (Img.isNull()) return false;
  std::set<QRgb> colours;
  for (int y = 0; y < Img.height(); y += 2)
    for (int x = 0; x < Img.width(); x += 2) colours.insert(Img.pixel(x, y));
  return colours.size() >= 16;
}

// Any pixel of Colour.
bool Shows(const QImage& Img, uint32_t Colour) {
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      if ((Img.pixel(x, y) & 0xFFFFFF) == Colour) return true;
  return false;
}

// Where two grabs of one size differ ("" when they do not).
std::string Difference(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return "sizes differ";
  int n = 0, x0 = A.width(), y0 = A.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y)) {
        ++n;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (!n) return "";
  return std::to_string(n) + " pixels in " + std::to_string(x0) + "," + std::to_string(y0) + " - " +
         std::to_string(x1) + "," + std::to_string(y1);
}

class DesktopSplashPaint : public DesktopTest {};

TEST_F(DesktopSplashPaint, SplashShowsItsContentWhileTheWindowsLoad) {
  constexpr int kWindows = 20;
  constexpr uint32_t kCover = 0x123457;  // in no picture of the splash
  LumorraProgram prog("splashpaint");
  prog.Import(ManyWindows(kWindows, 100));
  MapWatch watch;
  ASSERT_TRUE(watch.Ok());
  prog.Start();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QImage caught;
  bool beforeLaunchWindows = false;
  while (std::chrono::steady_clock::now() < deadline && prog.Running()) {
    watch.Drain(!watch.Splash);
    if (watch.LaunchWindowsMapped > 0) break;
    if (!watch.Splash) continue;
    QImage img = watch.Grab(watch.Splash);
    // A launch window whose map came before the grab's answer was there first.
    watch.Drain(false);
    if (watch.LaunchWindowsMapped > 0) break;
    if (Painted(img)) {
      caught = img;
      beforeLaunchWindows = true;
      break;
    }
  }
  ASSERT_NE(watch.Splash, 0u) << prog.Output();
  EXPECT_TRUE(beforeLaunchWindows) << "the splash was blank until a launch window mapped";

  // Painted again from the event loop (a window of the test's own covers it
  // a moment), the splash looks as it was caught.
  ASSERT_FALSE(Shows(caught, kCover));
  ASSERT_TRUE(watch.Cover(watch.Splash, kCover));
  QImage settled, last;
  while (std::chrono::steady_clock::now() < deadline && settled.isNull()) {
    QImage img = watch.Grab(watch.Splash);
    if (Painted(img) && !img.isNull() && !Shows(img, kCover) && img == last) settled = img;
    last = img;
  }
  const std::string dir = BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  if (!last.isNull()) last.save(QString::fromStdString(dir + "/splashpaint-last.png"));
  ASSERT_FALSE(settled.isNull()) << (last.isNull() ? "the splash went" : "the splash was not painted again");
  settled.save(QString::fromStdString(dir + "/splashpaint-settled.png"));
  if (!caught.isNull()) {
    caught.save(QString::fromStdString(dir + "/splashpaint-mid-load.png"));
    EXPECT_EQ(Difference(caught, settled), "") << "the splash caught mid-load differs from the splash painted later";
  }
  EXPECT_EQ(prog.Stop(), 0) << prog.Output();
}

}  // namespace
