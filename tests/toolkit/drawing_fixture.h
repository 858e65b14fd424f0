// A private server with a toolkit connection in a pinned font ("fixed"),
// its look set up, and helpers to read back what was drawn: pixels of a
// drawable, GCs of plain colours, and an event pump with a deadline.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/barrier.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/resources/resources.h"

namespace drawtest {

using namespace std::chrono_literals;

struct ConnectionCloser {
    void operator()(MLConnection* conn) const { MLDestroyConnection(conn); }
};
using ConnectionPtr = std::unique_ptr<MLConnection, ConnectionCloser>;

// Plain colours of a depth-24 TrueColor screen (the default server).
constexpr unsigned long kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff, kBlack = 0;

// The pixels of an area, read back from the server.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned long> values;
    unsigned long at(int x, int y) const { return values[static_cast<size_t>(y * width + x)]; }
};

inline Pixels read_pixels(Display* display, Drawable drawable, int x, int y, int width, int height) {
    Pixels pixels{width, height, {}};
    XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++)
            pixels.values.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

class DrawingServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start(24); }
    static void start(int depth) {
        unsetenv("XENVIRONMENT");
        unsetenv("XAPPLRESDIR");
        server = new qortest::Xvfb(qortest::ScreenSpec{640, 480, depth});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ml_forced_colour_screen = -1;
        const char* lines[] = {"qortest.font: fixed", "qortest.shadowWidth: 2", nullptr};
        conn.reset(MLCreateConnection(server->display_name().c_str(), nullptr, "qortest", "QORtest", lines));
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
        ASSERT_EQ(MLCommonSetup(conn.get(), nullptr, 0), 1);
        ASSERT_NE(conn->common.font, nullptr);
        font = conn->common.font->font;
    }
    void TearDown() override {
        ml_forced_colour_screen = -1;
        // Objects still alive go before their connection: its window table
        // runs their destroy operations but never frees their records.
        while (!objects.empty()) destroy(objects.back());
        for (MLGCRec* gc : gcs) MLFreeGC(gc);
        gcs.clear();
        if (pixmap) XFreePixmap(display(), pixmap);
        pixmap = 0;
        conn.reset();
    }

    Display* display() const { return conn->display; }

    // Objects the test made, destroyed with the test unless it destroys
    // them itself through destroy() or forgets them.
    template <typename T>
    T* keep(T* object) {
        if (object) objects.push_back(object);
        return object;
    }
    void forget(MLObject* object) { std::erase(objects, object); }
    void destroy(MLObject* object) {
        forget(object);
        _MLDestroyObject(object, 1);
    }

    // A private GC drawing in one colour.
    MLGCRec* colour_gc(unsigned long pixel) {
        XGCValues values{};
        values.foreground = pixel;
        MLGCRec* gc = MLCreateGC(conn.get(), conn->private_window, GCForeground, &values, MLGCPrivate);
        gcs.push_back(gc);
        return gc;
    }

    // The colour a GC draws in.
    unsigned long foreground_of(const MLGCRec* gc) {
        XGCValues values{};
        XGetGCValues(display(), gc->gc, GCForeground, &values);
        return values.foreground & 0xffffff;
    }

    // A pixmap of the connection's depth filled with one colour.
    Drawable canvas(int width, int height, unsigned long background = kWhite) {
        pixmap = XCreatePixmap(display(), conn->private_window, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), static_cast<unsigned>(conn->depth));
        XGCValues values{};
        values.foreground = background;
        GC gc = XCreateGC(display(), pixmap, GCForeground, &values);
        XFillRectangle(display(), pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(display(), gc);
        return pixmap;
    }

    Pixels pixels(Drawable drawable, int x, int y, int width, int height) {
        XSync(display(), False);
        return read_pixels(display(), drawable, x, y, width, height);
    }

    // Hands every queued event to the toolkit's dispatcher until the
    // condition holds or the deadline passes.
    bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                dispatch_queued();
                return condition();
            },
            deadline);
    }

    // Returns once the server has handled what `input` sent and the toolkit
    // has handled every event that followed from it and from its own
    // drawing: nothing more is on its way.
    void settle(Display* input = nullptr) {
        ASSERT_TRUE(qortest::sync_barrier(input, display(), [&] { return dispatch_queued(); }));
    }

    bool dispatch_queued() {
        bool any = false;
        while (XEventsQueued(display(), QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display(), &event);
            conn->dispatch_hook(conn.get(), &event);
            any = true;
        }
        return any;
    }

    static qortest::Xvfb* server;
    ConnectionPtr conn;
    const XFontStruct* font = nullptr;
    std::vector<MLGCRec*> gcs;
    std::vector<MLObject*> objects;
    Pixmap pixmap = 0;
};
inline qortest::Xvfb* DrawingServer::server = nullptr;

// Which of the two GCs of a bevel owns a pixel of a w x h rectangle with
// thickness t (already fitted): 1 top-left, 2 bottom-right, 0 inside. The
// corners are split along the diagonal, the upper-left triangle top-left.
inline int bevel_side(int px, int py, int w, int h, int t) {
    const bool left = px < t, top = py < t, right = px >= w - t, bottom = py >= h - t;
    if (!left && !top && !right && !bottom) return 0;
    if (top && right) return px - (w - t) < t - 1 - py ? 1 : 2;
    if (bottom && left) return px < t - 1 - (py - (h - t)) ? 1 : 2;
    return top || left ? 1 : 2;
}

}  // namespace drawtest
