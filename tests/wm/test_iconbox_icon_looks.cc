// A box icon shows the state of its frame: while the window is iconic a
// sunken ring round the image area and a groove across the icon (a dark
// line above a light one), neither once it is restored. What iconify and
// deiconify draw onto the icon is exactly what a whole redraw shows.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include "tests/wm/iconbox_session.h"

namespace dynamics_blackbox {
namespace {

// The icon's pixels, row by row.
struct IconPixels {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool operator==(const IconPixels&) const = default;
};

struct LookCase {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class IconBoxLooks : public IconBox, public testing::WithParamInterface<LookCase> {
protected:
    Window icon_window(Window area) {
        auto node = probe.window(area, 1);
        if (!node) return None;
        const Box first = cell(0, 0);
        for (const auto& child : node->children)
            if (child.x == first.x && child.y == first.y && child.map_state == IsViewable) return child.id;
        return None;
    }
    IconPixels pixels_of(Window window) {
        IconPixels shot;
        XImage* image = XGetImage(display.get(), window, 0, 0, kIconWidth, static_cast<unsigned>(icon_height()),
                                  AllPlanes, ZPixmap);
        if (!image) return shot;
        shot.width = image->width;
        shot.height = image->height;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) shot.pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return shot;
    }
    // Every request the window manager was sent so far is handled.
    bool settled() { return configure_request_served(display.get()); }
    // What the icon shows once it is drawn whole: a window laid over it
    // and taken away again exposes all of it.
    IconPixels redrawn_whole(Window icon) {
        auto place = inside_in(display.get(), icon, DefaultRootWindow(display.get()));
        EXPECT_TRUE(place);
        if (!place) return {};
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display.get(), DefaultScreen(display.get()));
        Window cover =
            XCreateWindow(display.get(), DefaultRootWindow(display.get()), place->x, place->y,
                          static_cast<unsigned>(place->width), static_cast<unsigned>(place->height), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display.get(), cover);
        XSync(display.get(), False);
        XDestroyWindow(display.get(), cover);
        XSync(display.get(), False);
        EXPECT_TRUE(settled());
        return pixels_of(icon);
    }
    bool shows(Window icon, const IconPixels& expected) {
        return qortest::wait_until([&] { return pixels_of(icon) == expected; }, 10s) && settled() &&
               pixels_of(icon) == expected;
    }
};

TEST_P(IconBoxLooks, IconifyAndRestoreDrawWhatAWholeRedrawShows) {
    start_box_wm(GetParam().options);
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    Window client = framed_client("looked");
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 0)})) << icons_text(box->area);
    const Window icon = icon_window(box->area);
    ASSERT_NE(icon, None);
    ASSERT_TRUE(settled());
    const IconPixels normal = redrawn_whole(icon);
    ASSERT_EQ(normal.width, kIconWidth);

    iconify_by_button(client);
    ASSERT_TRUE(qortest::wait_until([&] { return !(pixels_of(icon) == normal); }, 10s));
    ASSERT_TRUE(settled());
    const IconPixels iconified = pixels_of(icon);
    const IconPixels iconic = redrawn_whole(icon);
    EXPECT_TRUE(iconified == iconic);

    // The groove 20 and 21 rows below the 50-pixel image area: dark over
    // light, across the icon and its bevel, the light line one pixel short;
    // the ring's top-left corner 5 pixels in, dark.
    const int groove = 50 + 20, w = kIconWidth, h = icon_height();
    const unsigned long light = normal.at(0, 0), dark = normal.at(w - 1, h - 1), background = normal.at(w / 2, 3);
    ASSERT_NE(light, dark);
    ASSERT_NE(background, dark);
    for (int x : {0, 1, w / 2, w - 2, w - 1}) EXPECT_EQ(iconic.at(x, groove), dark) << "x " << x;
    for (int x : {0, 1, w / 2, w - 2}) EXPECT_EQ(iconic.at(x, groove + 1), light) << "x " << x;
    EXPECT_EQ(iconic.at(w - 1, groove + 1), dark);
    EXPECT_EQ(iconic.at(5, 5), dark);
    EXPECT_EQ(iconic.at(5, 3), background);
    // Restored: the plain bevel and background there again.
    EXPECT_EQ(normal.at(0, groove), light);
    EXPECT_EQ(normal.at(w - 1, groove), dark);
    EXPECT_EQ(normal.at(w / 2, groove), background);
    EXPECT_EQ(normal.at(w / 2, groove + 1), background);
    EXPECT_EQ(normal.at(5, 5), background);

    XMapWindow(display.get(), client);
    XFlush(display.get());
    ASSERT_TRUE(wait_state(client, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(shows(icon, normal));

    XIconifyWindow(display.get(), client, DefaultScreen(display.get()));
    XFlush(display.get());
    ASSERT_TRUE(wait_state(client, IconicState)) << wm->stderr_text();
    EXPECT_TRUE(shows(icon, iconic));
    EXPECT_TRUE(wm->running());
}

INSTANTIATE_TEST_SUITE_P(Policies, IconBoxLooks,
                         testing::Values(LookCase{"Click", {}}, LookCase{"Pointer", {"-kf", "pointer"}}),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dynamics_blackbox
