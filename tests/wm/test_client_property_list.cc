// The property list taken while a client is framed: readers skip only what
// the listed window lacks, and nothing once the list is forgotten; a new
// client's attributes, shape and the values every frame reads come in the
// same round trip, and the ICCCM readers decode them as the server holds them.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <string>

#include "tests/support/round_trips.h"
#include "tests/support/xvfb.h"
#include "tests/wm/icccm_client.h"
#include "wm/props/client_property_list.h"
#include "wm/props/icccm_readers.h"

namespace {

class ClientPropertyList : public testing::Test {
protected:
    void TearDown() override { wm_client_properties_forget(); }

    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    Window make_window() {
        return XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 10, 10, 0, 0, 0);
    }
};

TEST_F(ClientPropertyList, OnlyTheListedWindowsMissingPropertiesAreSkipped) {
    Window client = make_window(), other = make_window();
    XStoreName(display.get(), client, "named");
    wm_client_properties_list(display.get(), client);
    EXPECT_FALSE(wm_client_lacks(client, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_HINTS));
    EXPECT_FALSE(wm_client_lacks(other, XA_WM_HINTS)) << "another window is read from the server";
    wm_client_properties_forget();
    EXPECT_FALSE(wm_client_lacks(client, XA_WM_HINTS)) << "a forgotten list skips nothing";
}

TEST_F(ClientPropertyList, WindowWithoutPropertiesLacksEveryOne) {
    Window client = make_window();
    wm_client_properties_list(display.get(), client);
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NORMAL_HINTS));
}

TEST_F(ClientPropertyList, ListingAnotherWindowReplacesTheList) {
    Window first = make_window(), second = make_window();
    wm_client_properties_list(display.get(), first);
    XStoreName(display.get(), second, "named");
    wm_client_properties_list(display.get(), second);
    EXPECT_FALSE(wm_client_lacks(first, XA_WM_NAME));
    EXPECT_FALSE(wm_client_lacks(second, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(second, XA_WM_CLASS));
}

TEST_F(ClientPropertyList, AttributesComeWithTheListInOneRoundTrip) {
    Display* d = display.get();
    Window client = XCreateSimpleWindow(d, DefaultRootWindow(d), 30, 40, 120, 80, 3, 0, 0);
    XStoreName(d, client, "named");
    XSync(d, False);
    XWindowAttributes expected{};
    ASSERT_TRUE(XGetWindowAttributes(d, client, &expected));
    {
        qortest::RoundTrips trips(d);
        XSync(d, False);
        XSync(d, False);
        EXPECT_EQ(trips.count(), 2) << "each wait on a request sent after the last wait counts";
    }
    qortest::RoundTrips trips(d);
    XWindowAttributes attributes{};
    ASSERT_TRUE(wm_client_properties_list(d, client, {.attributes = &attributes}));
    EXPECT_EQ(trips.count(), 1);
    EXPECT_FALSE(wm_client_lacks(client, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_HINTS));
    EXPECT_EQ(attributes.x, 30);
    EXPECT_EQ(attributes.y, 40);
    EXPECT_EQ(attributes.width, 120);
    EXPECT_EQ(attributes.height, 80);
    EXPECT_EQ(attributes.border_width, 3);
    EXPECT_EQ(attributes.c_class, InputOutput);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.colormap, DefaultColormap(d, DefaultScreen(d)));
    EXPECT_EQ(attributes.visual, DefaultVisual(d, DefaultScreen(d)));
    EXPECT_EQ(attributes.screen, DefaultScreenOfDisplay(d));
    EXPECT_EQ(attributes.root, DefaultRootWindow(d));
    // Everything else as the X library reads it.
    EXPECT_EQ(attributes.depth, expected.depth);
    EXPECT_EQ(attributes.win_gravity, expected.win_gravity);
    EXPECT_EQ(attributes.bit_gravity, expected.bit_gravity);
    EXPECT_EQ(attributes.backing_store, expected.backing_store);
    EXPECT_EQ(attributes.save_under, expected.save_under);
    EXPECT_EQ(attributes.override_redirect, expected.override_redirect);
    EXPECT_EQ(attributes.your_event_mask, expected.your_event_mask);
    EXPECT_EQ(attributes.all_event_masks, expected.all_event_masks);
    EXPECT_EQ(attributes.do_not_propagate_mask, expected.do_not_propagate_mask);
}

TEST_F(ClientPropertyList, AWindowThatIsGoneHasNoAttributesAndLacksEverything) {
    Display* d = display.get();
    Window client = make_window();
    XDestroyWindow(d, client);
    XSync(d, False);
    XWindowAttributes attributes{};
    EXPECT_FALSE(wm_client_properties_list(d, client, {.attributes = &attributes}));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NAME));
    XSync(d, False);
}

// A client with every property the readers decode, and a colormap-window list.
class IcccmReaders : public ClientPropertyList {
protected:
    void SetUp() override {
        Display* d = display.get();
        leader = make_window();
        client = make_window();
        wm_test::set_icccm_properties(d, client, leader);
        Window colormap_windows[] = {leader, client};
        XSetWMColormapWindows(d, client, colormap_windows, 2);
        XSync(d, False);
    }

    const Atom prefetch[6] = {XA_WM_HINTS,     XA_WM_NORMAL_HINTS, XA_WM_NAME,
                              XA_WM_ICON_NAME, XA_WM_CLASS,        XA_WM_TRANSIENT_FOR};
    Window leader = None, client = None;
};

TEST_F(IcccmReaders, EachReaderDecodesTheValueWithAndWithoutThePrefetch) {
    Display* d = display.get();
    const Atom colormap_windows_atom = XInternAtom(d, "WM_COLORMAP_WINDOWS", False);
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "values came with the list" : "read from the server");
        if (listed)
            wm_client_properties_list(d, client, {.prefetch = prefetch, .prefetch_count = 6});
        else
            wm_client_properties_forget();

        XWMHints* hints = wm_read_wm_hints(d, client);
        ASSERT_NE(hints, nullptr);
        EXPECT_EQ(hints->flags, InputHint | StateHint | IconPositionHint | WindowGroupHint);
        EXPECT_EQ(hints->input, True);
        EXPECT_EQ(hints->initial_state, NormalState);
        EXPECT_EQ(hints->icon_x, -5);
        EXPECT_EQ(hints->icon_y, 7);
        EXPECT_EQ(hints->window_group, leader);
        XFree(hints);

        XSizeHints size{};
        ASSERT_TRUE(wm_read_normal_hints(d, client, &size));
        EXPECT_EQ(size.flags, PMinSize | PResizeInc | PBaseSize | PWinGravity | PMaxSize);
        EXPECT_EQ(size.min_width, 10);
        EXPECT_EQ(size.min_height, 20);
        EXPECT_EQ(size.max_width, -1) << "fields are signed";
        EXPECT_EQ(size.max_height, 300);
        EXPECT_EQ(size.width_inc, 3);
        EXPECT_EQ(size.height_inc, 4);
        EXPECT_EQ(size.base_width, 1);
        EXPECT_EQ(size.base_height, 2);
        EXPECT_EQ(size.win_gravity, StaticGravity);

        XClassHint class_hint{};
        ASSERT_TRUE(wm_read_class_hint(d, client, &class_hint));
        EXPECT_STREQ(class_hint.res_name, "inst");
        EXPECT_STREQ(class_hint.res_class, "Cls");
        XFree(class_hint.res_name);
        XFree(class_hint.res_class);

        Window transient_for = None;
        ASSERT_TRUE(wm_read_transient_for(d, client, &transient_for));
        EXPECT_EQ(transient_for, leader);

        for (auto [atom, text] : {std::pair{XA_WM_NAME, "named"}, std::pair{XA_WM_ICON_NAME, "icon name"}}) {
            XTextProperty value{};
            ASSERT_TRUE(wm_read_text_property(d, client, atom, &value));
            EXPECT_EQ(value.encoding, XA_STRING);
            EXPECT_EQ(value.format, 8);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(value.value), value.nitems), text);
            EXPECT_EQ(value.value[value.nitems], 0) << "ends in a zero byte";
            XFree(value.value);
        }

        Window* list = nullptr;
        int count = 0;
        ASSERT_TRUE(wm_read_window_list(d, client, colormap_windows_atom, &list, &count));
        ASSERT_EQ(count, 2);
        EXPECT_EQ(list[0], leader);
        EXPECT_EQ(list[1], client);
        XFree(list);
    }
}

TEST_F(IcccmReaders, TheListAttributesShapeAndValuesCostOneRoundTripAndTheReadsNone) {
    Display* d = display.get();
    Window shaped = make_window();
    XRectangle rectangle{0, 0, 5, 5};
    XShapeCombineRectangles(d, shaped, ShapeBounding, 0, 0, &rectangle, 1, ShapeSet, Unsorted);
    XSync(d, False);
    int bounding = -1;
    wm_client_properties_list(d, shaped, {.bounding_shaped = &bounding});  // the first asks for the extension
    EXPECT_EQ(bounding, 1);

    XWindowAttributes attributes{};
    qortest::RoundTrips trips(d);
    ASSERT_TRUE(wm_client_properties_list(
        d, client,
        {.attributes = &attributes, .prefetch = prefetch, .prefetch_count = 6, .bounding_shaped = &bounding}));
    EXPECT_EQ(trips.count(), 1);
    EXPECT_EQ(bounding, 0);
    EXPECT_EQ(attributes.width, 10);
    XWMHints* hints = wm_read_wm_hints(d, client);
    XSizeHints size{};
    XClassHint class_hint{};
    Window transient_for = None;
    XTextProperty name{};
    EXPECT_NE(hints, nullptr);
    EXPECT_TRUE(wm_read_normal_hints(d, client, &size));
    EXPECT_TRUE(wm_read_class_hint(d, client, &class_hint));
    EXPECT_TRUE(wm_read_transient_for(d, client, &transient_for));
    EXPECT_TRUE(wm_read_text_property(d, client, XA_WM_NAME, &name));
    EXPECT_EQ(trips.count(), 1) << "every value came with the list";
    Window* list = nullptr;
    int count = 0;
    EXPECT_TRUE(wm_read_window_list(d, client, XInternAtom(d, "WM_COLORMAP_WINDOWS", True), &list, &count));
    EXPECT_EQ(trips.count(), 2) << "a property the client has but that did not come along is read";
    for (void* data :
         {static_cast<void*>(hints), static_cast<void*>(class_hint.res_name), static_cast<void*>(class_hint.res_class),
          static_cast<void*>(name.value), static_cast<void*>(list)})
        if (data) XFree(data);
}

TEST_F(IcccmReaders, ValuesTheReadersRefuseAndValuesLongerThanWhatCameAlong) {
    Display* d = display.get();
    Window odd = make_window();
    const long two_items[] = {1, 1};  // WM_HINTS needs eight
    XChangeProperty(d, odd, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(two_items), 2);
    XChangeProperty(d, odd, XA_WM_NORMAL_HINTS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("not hints"), 9);
    XChangeProperty(d, odd, XA_WM_CLASS, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("only"),
                    4);
    const std::string long_name(5000, 'n');
    XStoreName(d, odd, long_name.c_str());
    XSync(d, False);
    const Atom values[] = {XA_WM_HINTS, XA_WM_NORMAL_HINTS, XA_WM_CLASS, XA_WM_NAME};
    wm_client_properties_list(d, odd, {.prefetch = values, .prefetch_count = 4});

    EXPECT_EQ(wm_read_wm_hints(d, odd), nullptr);
    XSizeHints size{};
    EXPECT_FALSE(wm_read_normal_hints(d, odd, &size)) << "of another type";
    XClassHint class_hint{};
    ASSERT_TRUE(wm_read_class_hint(d, odd, &class_hint));
    EXPECT_STREQ(class_hint.res_name, "only");
    EXPECT_STREQ(class_hint.res_class, "") << "no second string";
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);
    XTextProperty name{};
    ASSERT_TRUE(wm_read_text_property(d, odd, XA_WM_NAME, &name));
    EXPECT_EQ(name.nitems, 5000u) << "read whole from the server";
    XFree(name.value);
    Window leader = None;
    EXPECT_FALSE(wm_read_transient_for(d, odd, &leader)) << "lacked";
}

}  // namespace
