/*
 * Measures the least an icon box's scrolling can cost, with a box drawn directly by this code
 * rather than by any window manager. FloorBox builds an override-redirect box holding a clip
 * window, a tall area of icon windows inside it and a scroll bar, then draws every icon once.
 * measure_scroll_floor presses a button on the bar through XTest and moves the pointer 10 pixels.
 * scroll_on_motion answers that motion by moving the area one cell, then redraws the thumb and the
 * icons the server exposed. Per step it keeps the times until moved and until redrawn, the
 * server's CPU time and the display's request count.
 */
#include "bench/wm/iconbox/scroll_floor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/bench_figures.h"
#include "bench/lib/wm_contenders.h"
#include "bench/lib/wm_session.h"
#include "toolkit/drawing/bevel_rects.h"

namespace wm_bench {
namespace {

// The managers' box as the benchmark sets it up for qorwm: icons 70 x 94
// in cells 76 x 97, 10 columns, 8 rows in view, a 50 x 50 image area, a
// highlight of 2.
constexpr int kColumns = 10, kRowsShown = 8;
constexpr int kCellWidth = 76, kCellHeight = 97;
constexpr int kIconWidth = 70, kIconHeight = 94;
// kImageAt is both where the bitmap is filled and the stipple origin, so the bitmap's corner lands
// on the fill's corner at (11, 11).
constexpr int kImage = 48, kImageAt = 11;
// Besides the bar's width, draw_thumb keeps this much at each end of the bar out of the thumb's
// track.
constexpr int kBarWidth = 15;

XRectangle rect(int x, int y, int width, int height) {
    return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
            static_cast<unsigned short>(height)};
}

// The constructor builds and draws the box once; each scroll_on_motion call then handles one step,
// and the icons' looks are shared by all icons.
class FloorBox {
public:
    explicit FloorBox(Display* display, int icons) : display_(display) {
        const int screen = DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        const unsigned long white = WhitePixel(display, screen), black = BlackPixel(display, screen);
        // Rounds up to whole rows: 95 icons make (95 + 9) / 10 = 10 rows.
        rows_ = (icons + kColumns - 1) / kColumns;
        // With 10 columns of 76 and 8 rows of 97 this is 766 wide and 779 high.
        const int area_width = kColumns * kCellWidth + 6, view_height = kRowsShown * kCellHeight + 3;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xcccccc;
        const unsigned long mask = CWOverrideRedirect | CWBackPixel;
        // Room for the view, the bar and their gaps: 766 + 15 + 8 = 789 wide, 779 + 4 = 783 high.
        // Override-redirect keeps a running manager from framing it.
        box_ = XCreateWindow(display, root, 0, 0, area_width + kBarWidth + 8, view_height + 4, 0, CopyFromParent,
                             InputOutput, CopyFromParent, mask, &attributes);
        // The clip window crops the area to 8 rows; scrolling moves the area inside it.
        const Window clip = XCreateSimpleWindow(display, box_, 2, 2, area_width, view_height, 0, black, 0xcccccc);
        // As tall as all rows: 10 rows make 10 × 97 + 3 = 973.
        area_ = XCreateSimpleWindow(display, clip, 0, 0, area_width, rows_ * kCellHeight + 3, 0, black, 0xcccccc);
        bar_ = XCreateSimpleWindow(display, box_, area_width + 4, 2, kBarWidth, view_height, 0, black, 0xb8a8);
        // Motion is reported only while a button is held, so the driver presses Button1 before
        // each timed move.
        XSelectInput(display, bar_, ButtonPressMask | ButtonMotionMask);
        for (int i = 0; i < icons; ++i) {
            const Window icon =
                XCreateSimpleWindow(display, area_, 6 + kCellWidth * (i % kColumns), 3 + kCellHeight * (i / kColumns),
                                    kIconWidth, kIconHeight, 0, black, 0xcccccc);
            // Only icons select exposures, so draw_exposed redraws just the icons the server
            // uncovers.
            XSelectInput(display, icon, ExposureMask);
            names_[icon] = "frame bench " + std::to_string(i);
        }
        // A 48 x 48 image and its mask, the same for every icon (as the
        // managers' built-in image is).
        std::vector<char> bits(kImage * kImage / 8), mask_bits(bits.size(), static_cast<char>(0xff));
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<char>(i % 3 ? 0x5a : 0xc3);
        image_ = XCreateBitmapFromData(display, root, bits.data(), kImage, kImage);
        mask_ = XCreateBitmapFromData(display, root, mask_bits.data(), kImage, kImage);
        XGCValues values{};
        values.fill_style = FillStippled;
        values.ts_x_origin = values.ts_y_origin = kImageAt;
        values.stipple = mask_;
        values.foreground = white;
        // draw() fills white through the mask first, then black through the image, so this order
        // gives the icon's picture.
        mask_gc_ = XCreateGC(display, root,
                             GCFillStyle | GCTileStipXOrigin | GCTileStipYOrigin | GCStipple | GCForeground, &values);
        values.stipple = image_;
        values.foreground = black;
        image_gc_ = XCreateGC(display, root,
                              GCFillStyle | GCTileStipXOrigin | GCTileStipYOrigin | GCStipple | GCForeground, &values);
        values.foreground = white;
        light_gc_ = XCreateGC(display, root, GCForeground, &values);
        values.foreground = 0x666666;
        dark_gc_ = XCreateGC(display, root, GCForeground, &values);
        values.foreground = 0xb8a8;
        trough_gc_ = XCreateGC(display, root, GCForeground, &values);
        font_ = XLoadQueryFont(display, "fixed");
        values.foreground = black;
        // When "fixed" cannot be loaded, GCFont is left out and the GC keeps the server's default
        // font.
        values.font = font_ ? font_->fid : None;
        text_gc_ = XCreateGC(display, root, GCForeground | (font_ ? GCFont : 0UL), &values);
        // The iconic look's rectangles, the same in every icon.
        // Bevels of thickness 2: the raised outer one, the sunken ring.
        MLBorderRects(0, 0, kIconWidth, kIconHeight, 2, &light_, &outer_dark_);
        MLBorderRects(5, 5, 60, 60, 2, &dark_, &light_);
        light_.push_back(rect(0, 71, kIconWidth - 1, 1));
        dark_.push_back(rect(0, 70, kIconWidth, 1));
        XMapSubwindows(display, area_);
        XMapSubwindows(display, clip);
        XMapSubwindows(display, box_);
        XMapWindow(display, box_);
        // The sync puts the first exposures in the queue; XCheckTypedEvent in draw_exposed only
        // takes what is already queued.
        XSync(display, False);
        draw_exposed();
    }
    // Only the font is freed here; the windows, bitmaps and GCs last as long as the connection.
    ~FloorBox() {
        if (font_) XFreeFont(display_, font_);
    }

    Window area() const { return area_; }
    Window bar() const { return bar_; }
    int rows() const { return rows_; }

    // Waits for the next motion on the bar and scrolls by one cell that
    // way: true when done; `moved` is called once the server has moved the
    // area, before the exposed icons are drawn.
    template <typename Moved>
    bool scroll_on_motion(int direction, std::chrono::milliseconds deadline, Moved moved) {
        if (!wait_for(display_, deadline, [&](const XEvent& e) { return e.type == MotionNotify; })) return false;
        // Not clamped; the driver alternates +1 and −1, so top_row_ goes 1, 0, 1, 0.
        top_row_ += direction;
        // Top row 1 puts the area at y = −97, showing rows 1 to 8.
        XMoveWindow(display_, area_, 0, -top_row_ * kCellHeight);
        XSync(display_, False);  // the exposures it makes are queued now
        // Called between the two syncs, so the time it takes covers the move and leaves out the
        // drawing.
        moved();
        draw_thumb();
        draw_exposed();
        XSync(display_, False);
        return true;
    }

private:
    // The bar's thumb at the rows shown: its old place filled as trough.
    void draw_thumb() {
        // 8 × 97 + 3 − 30 = 749 pixels of track.
        const int track = kRowsShown * kCellHeight + 3 - 2 * kBarWidth;
        // The thumb's length matches the share of rows shown: 10 rows give 749 × 8 / 10 = 599,
        // never under 8.
        const int length = std::max(8, track * kRowsShown / rows_);
        // The old place is cleared before thumb_at_ changes; the other order would leave the old
        // thumb standing.
        XFillRectangle(display_, bar_, trough_gc_, 2, kBarWidth + thumb_at_, kBarWidth - 4, length);
        // Top row 1 of 10 puts the thumb 74 pixels down the track.
        thumb_at_ = track * top_row_ / rows_;
        XFillRectangle(display_, bar_, light_gc_, 2, kBarWidth + thumb_at_, kBarWidth - 4, length);
    }
    void draw_exposed() {
        XEvent event;
        while (XCheckTypedEvent(display_, Expose, &event))
            if (event.xexpose.count == 0) draw(event.xexpose.window);
    }
    void draw(Window icon) {
        XFillRectangle(display_, icon, mask_gc_, kImageAt, kImageAt, kImage, kImage);
        XFillRectangle(display_, icon, image_gc_, kImageAt, kImageAt, kImage, kImage);
        XFillRectangles(display_, icon, dark_gc_, outer_dark_.data(), static_cast<int>(outer_dark_.size()));
        XFillRectangles(display_, icon, light_gc_, light_.data(), static_cast<int>(light_.size()));
        XFillRectangles(display_, icon, dark_gc_, dark_.data(), static_cast<int>(dark_.size()));
        const std::string& name = names_[icon];
        XDrawString(display_, icon, text_gc_, 4, 87, name.c_str(), static_cast<int>(name.size()));
    }

    Display* display_;
    Window box_ = None, area_ = None, bar_ = None;
    Pixmap image_ = None, mask_ = None;
    GC mask_gc_, image_gc_, light_gc_, dark_gc_, text_gc_, trough_gc_;
    XFontStruct* font_ = nullptr;
    std::vector<XRectangle> outer_dark_, light_, dark_;
    std::map<Window, std::string> names_;
    int rows_ = 0, top_row_ = 0, thumb_at_ = 0;
};

}  // namespace

ScrollFloor measure_scroll_floor(const qortest::ScreenSpec& screen, int icons, int steps) {
    ScrollFloor figures;
    WmSession session(screen);
    Display* display = session.display.get();
    Display* input = session.input.get();
    // The iconified clients exist on the server whatever shows their
    // icons: as many windows on the root, unmapped.
    for (int i = 0; i < icons; ++i)
        XCreateSimpleWindow(session.watch.get(), DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
    XSync(session.watch.get(), False);
    FloorBox box(display, icons);
    // The bar's middle column on the root: the box sits at (0, 0), the bar at 766 + 4 = 770, plus
    // 15 / 2 gives 777.
    const int x = kColumns * kCellWidth + 6 + 4 + kBarWidth / 2;
    // Steps alternate +10 and −10, so the pointer only moves between y 40 and 50.
    int y = 40;
    std::vector<double> moved, redrawn;
    const unsigned long first_request = NextRequest(display);
    const std::optional<double> server_start = cpu_ms(session.server.pid());
    for (int i = 0; i < steps; ++i) {
        const int direction = i % 2 ? -1 : 1;
        XTestFakeMotionEvent(input, DefaultScreen(input), x, y, CurrentTime);
        XTestFakeButtonEvent(input, Button1, True, CurrentTime);
        // The press must reach the server before the timed motion; drain then drops the
        // ButtonPress it queues on the bar.
        XSync(input, False);
        drain(display);
        const auto start = Clock::now();
        y += direction * 10;
        XTestFakeMotionEvent(input, DefaultScreen(input), x, y, CurrentTime);
        XFlush(input);
        double moved_ms = 0;
        if (!box.scroll_on_motion(direction, 10s, [&] { moved_ms = ms_since(start); })) break;
        redrawn.push_back(ms_since(start));
        moved.push_back(moved_ms);
        // Released so that the next step's press starts a new grab.
        XTestFakeButtonEvent(input, Button1, False, CurrentTime);
        XSync(input, False);
    }
    // A run that stopped early reports no figures at all.
    if (static_cast<int>(redrawn.size()) != steps) {
        std::fprintf(stderr, "wm_iconbox: the floor stopped scrolling after %zu steps\n", redrawn.size());
        return figures;
    }
    const std::optional<double> server_end = cpu_ms(session.server.pid());
    if (server_start && server_end) figures.server_cpu_ms = (*server_end - *server_start) / steps;
    figures.moved_ms = median(moved);
    figures.redrawn_ms = median(redrawn);
    // Less the drains' syncs, one a step.
    figures.requests = static_cast<double>(NextRequest(display) - first_request) / steps - 1;
    return figures;
}

}  // namespace wm_bench
