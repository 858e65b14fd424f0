// The pixels of a frame's two looks (with and without the keyboard focus),
// pinned: the border, the title bar and its buttons as the server shows
// them, under both focus policies, after the title changes and after the
// client resizes itself. The expected values were read from the server
// once: the whole decoration's checksum and a few pixels at known places.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace focus_blackbox {
namespace {

// A frame's decoration: its checksum and the pixels at the places below.
struct Look {
    uint64_t checksum = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, look.checksum);
    out << "{" << text << ", {";
    for (unsigned long pixel : look.pixels) {
        std::snprintf(text, sizeof text, "0x%06lx, ", pixel);
        out << text;
    }
    return out << "}}";
}

// The places, from the frame's top-left corner (or from its right or bottom
// edge): the outer bevel's light and dark corners, the sunken line inside
// the border, the menu button's bevel and inside, the title's background and
// bevel, the maximize button's inside and the groove under the title.
struct Place {
    int x, y;
    bool from_right, from_bottom;
};
constexpr Place kPlaces[] = {{0, 0, false, false},  {0, 0, true, true},     {6, 40, false, false},
                             {6, 7, false, false},  {13, 14, false, false}, {60, 15, true, false},
                             {60, 23, true, false}, {14, 15, true, false},  {30, 24, false, false},
                             {30, 25, false, false}};

class LookPixels : public FocusSession, public testing::WithParamInterface<const char*> {
protected:
    void start() {
        if (std::string(GetParam()) == "pointer")
            start_wm({"-kf", "pointer"});
        else
            start_wm();
    }

    void focus(const Client& client) {
        if (std::string(GetParam()) == "pointer")
            input.move_pointer(client.view.client_box.x + 20, client.view.client_box.y + 20);
        else
            click_client(client);
        ASSERT_TRUE(focus_becomes(client.window)) << wm->stderr_text();
    }

    // Every pixel of the frame outside the client's inside, once qorwm has
    // drawn everything asked of it so far.
    Look look_of(Client& client) {
        Look look;
        if (!configure_request_served(display.get()) || !refresh(client)) return look;
        const Box& frame = client.view.frame_box;
        const Box& inside = client.view.client_in_frame;
        XImage* image = XGetImage(display.get(), client.view.frame, 0, 0, static_cast<unsigned>(frame.width),
                                  static_cast<unsigned>(frame.height), AllPlanes, ZPixmap);
        if (!image) return look;
        uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over (x, y, pixel)
        auto mix = [&](uint64_t value) {
            for (int byte = 0; byte < 8; ++byte) {
                hash ^= (value >> (8 * byte)) & 0xff;
                hash *= 0x100000001b3ULL;
            }
        };
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                if (x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height)
                    continue;
                mix((static_cast<uint64_t>(x) << 48) | (static_cast<uint64_t>(y) << 32) | XGetPixel(image, x, y));
            }
        look.checksum = hash;
        for (const Place& place : kPlaces) {
            const int x = place.from_right ? frame.width - 1 - place.x : place.x;
            const int y = place.from_bottom ? frame.height - 1 - place.y : place.y;
            look.pixels.push_back(x >= 0 && x < image->width && y >= 0 && y < image->height ? XGetPixel(image, x, y)
                                                                                            : ~0UL);
        }
        XDestroyImage(image);
        return look;
    }
};

// Both policies draw the same looks. The pixels at the places, in the
// focused look (a teal title) and the unfocused one (a grey title).
const std::vector<unsigned long> kFocusedPixels = {0xa4f5ee, 0x2e5c58, 0x2e5c58, 0xa4f5ee, 0xa4f5ee,
                                                   0x00b8a8, 0x2e5c58, 0x00b8a8, 0xa4f5ee, 0x2e5c58};
const std::vector<unsigned long> kUnfocusedPixels = {0xf5f5f5, 0x666666, 0x666666, 0xf5f5f5, 0xf5f5f5,
                                                     0xcccccc, 0x666666, 0xcccccc, 0xf5f5f5, 0x666666};
const Look kAFocused{0x7f070ac88104345f, kFocusedPixels};
const Look kBUnfocused{0xbbaeccf2abf22895, kUnfocusedPixels};
const Look kAFocusedRetitled{0x3601230eb5dc208f, kFocusedPixels};
const Look kAFocusedResized{0xff8deef0d3b92d0f, kFocusedPixels};
const Look kAUnfocusedResized{0xc33ee1c42be2be69, kUnfocusedPixels};
const Look kBFocused{0x18039f9fdd3dd4cf, kFocusedPixels};

TEST_P(LookPixels, BothLooksAfterFocusChangesATitleChangeAndAResize) {
    start();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+300"});
    ASSERT_NE(a.window, None);
    ASSERT_NE(b.window, None);
    focus(b);
    focus(a);
    EXPECT_EQ(look_of(a), kAFocused);
    EXPECT_EQ(look_of(b), kBUnfocused);

    XStoreName(display.get(), a.window, "a longer title");
    EXPECT_EQ(look_of(a), kAFocusedRetitled);

    XResizeWindow(display.get(), a.window, 260, 140);
    ASSERT_TRUE(qortest::wait_until([&] { return refresh(a) && a.view.client_box.width == 260; }, 10s));
    EXPECT_EQ(look_of(a), kAFocusedResized);

    focus(b);
    EXPECT_EQ(look_of(a), kAUnfocusedResized);
    EXPECT_EQ(look_of(b), kBFocused);
    focus(a);
    EXPECT_EQ(look_of(a), kAFocusedResized);
    EXPECT_EQ(look_of(b), kBUnfocused);

    // Minimized and restored: the frame comes back focused (by the click
    // policy, or under the pointer), every button drawn.
    XIconifyWindow(display.get(), a.window, DefaultScreen(display.get()));
    ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), a.window); }, 10s));
    XMapWindow(display.get(), a.window);
    ASSERT_TRUE(wait_framed(a.window));
    ASSERT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
    EXPECT_EQ(look_of(a), kAFocusedResized);
    EXPECT_EQ(look_of(b), kBUnfocused);
}

INSTANTIATE_TEST_SUITE_P(Policies, LookPixels, testing::Values("click", "pointer"));

}  // namespace
}  // namespace focus_blackbox
