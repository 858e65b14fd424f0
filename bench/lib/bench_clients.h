// Plain top-level client windows for the framing benchmark, and the events
// that tell when a window manager has framed one.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

namespace frames_bench {

using Clock = std::chrono::steady_clock;

// A 160x100 window at the user-given position (x, y), named, watching its
// own structure events; mapped on request.
Window make_client_at(Display* display, int x, int y, const std::string& name, bool map);

// The same at a position spread over the screen by `index`.
Window make_client(Display* display, int index, bool map);

// The next event, or false once `deadline` has passed.
bool next_event(Display* display, Clock::time_point deadline, XEvent* event);

// Waits until every window of `pending` has been reparented away from the
// root; windows leave the set as they go. `nothing_more` is asked between
// events and ends the wait early when it says no more will come.
bool wait_reparented(Display* display, std::set<Window>& pending, Clock::time_point deadline,
                     const std::function<bool()>& nothing_more);

// Waits until `window`, whose map was asked for, has been reparented and
// then mapped (MapNotify after the ReparentNotify); false when that did not
// happen by `deadline`. `*parent` gets the window it was reparented into,
// which belongs to the window manager's client.
bool wait_framed(Display* display, Window window, Clock::time_point deadline, Window* parent = nullptr);

// Maps a new window and returns the milliseconds until it was reparented
// and then mapped, or a negative value when that did not happen within
// `deadline`. `*parent` as for wait_framed.
double map_until_framed(Display* display, int index, std::chrono::milliseconds deadline, Window* parent = nullptr);

// Destroys a framed window and waits until the window manager has let it
// go: its frame, the root's child `frame`, is destroyed in turn. `display`
// watches the root's substructure; false when the frame was still there at
// `deadline`.
bool destroy_until_released(Display* display, Window window, Window frame, Clock::time_point deadline);

// The root's child that holds the window (its frame), None when the tree
// cannot be read.
Window top_level_of(Display* display, Window window);

// Returns once the window manager has served everything asked of it so
// far: an unmapped window is moved, which passes through the manager as a
// configure request; false when no answer came within `deadline`.
bool window_manager_served(Display* display, std::chrono::milliseconds deadline);

}  // namespace frames_bench
