// The property list taken while a client is framed: readers skip only what
// the listed window lacks, and nothing once the list is forgotten; a new
// client's attributes come in the same round trip.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/round_trips.h"
#include "tests/support/xvfb.h"
#include "wm/props/client_property_list.h"

namespace {

class ClientPropertyList : public testing::Test {
protected:
    void TearDown() override { wm_client_properties_forget(); }

    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    Window make_window()
    {
        return XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 10, 10, 0, 0, 0);
    }
};

TEST_F(ClientPropertyList, OnlyTheListedWindowsMissingPropertiesAreSkipped)
{
    Window client = make_window(), other = make_window();
    XStoreName(display.get(), client, "named");
    wm_client_properties_list(display.get(), client);
    EXPECT_FALSE(wm_client_lacks(client, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_HINTS));
    EXPECT_FALSE(wm_client_lacks(other, XA_WM_HINTS)) << "another window is read from the server";
    wm_client_properties_forget();
    EXPECT_FALSE(wm_client_lacks(client, XA_WM_HINTS)) << "a forgotten list skips nothing";
}

TEST_F(ClientPropertyList, WindowWithoutPropertiesLacksEveryOne)
{
    Window client = make_window();
    wm_client_properties_list(display.get(), client);
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NORMAL_HINTS));
}

TEST_F(ClientPropertyList, ListingAnotherWindowReplacesTheList)
{
    Window first = make_window(), second = make_window();
    wm_client_properties_list(display.get(), first);
    XStoreName(display.get(), second, "named");
    wm_client_properties_list(display.get(), second);
    EXPECT_FALSE(wm_client_lacks(first, XA_WM_NAME));
    EXPECT_FALSE(wm_client_lacks(second, XA_WM_NAME));
    EXPECT_TRUE(wm_client_lacks(second, XA_WM_CLASS));
}

TEST_F(ClientPropertyList, AttributesComeWithTheListInOneRoundTrip)
{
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
    ASSERT_TRUE(wm_client_properties_list(d, client, &attributes));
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

TEST_F(ClientPropertyList, AWindowThatIsGoneHasNoAttributesAndLacksEverything)
{
    Display* d = display.get();
    Window client = make_window();
    XDestroyWindow(d, client);
    XSync(d, False);
    XWindowAttributes attributes{};
    EXPECT_FALSE(wm_client_properties_list(d, client, &attributes));
    EXPECT_TRUE(wm_client_lacks(client, XA_WM_NAME));
    XSync(d, False);
}

}  // namespace
