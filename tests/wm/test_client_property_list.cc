// The property list taken while a client is framed: readers skip only what
// the listed window lacks, and nothing once the list is forgotten.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

}  // namespace
