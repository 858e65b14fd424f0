// Selections on a private server: a toolkit object owning selections and
// answering real requestors (xclip, xsel, a second toolkit connection), and
// asking owners for values, with the time-out and the unsound answers a
// requestor can get.
#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/toolkit/selection_fixture.h"
// After the test framework, whose names the X headers' macros would hide.
#include "tests/support/round_trips.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"
#include "toolkit/selection/selection.h"

namespace {

using namespace std::chrono_literals;

// What the owner side offers: a text, or nothing at all.
std::string offered = "owned text";
// Counts calls to convert_text, so a test can tell whether a request reached the conversion at
// all.
int conversions = 0;

// For target STRING or 0 it hands out a MemMalloc copy of offered with type STRING, format 8 and a
// length that leaves out the terminator. It returns 0 for any other target, or when offered is
// empty, and the requestor then gets a refusal.
int convert_text(MLObject*, Atom, Atom target, Atom* type, void** value, unsigned long* length, int* format) {
    ++conversions;
    if (offered.empty()) return 0;
    if (target == XA_STRING || target == 0) {
        // One extra byte for the terminator, which the length does not count.
        char* text = static_cast<char*>(MemMalloc(offered.size() + 1));
        offered.copy(text, offered.size());
        text[offered.size()] = 0;
        *type = XA_STRING;
        *value = text;
        *length = offered.size();
        *format = 8;
        return 1;
    }
    return 0;
}

// Offers a list of two targets (format 32, longs as Xlib hands them) and
// 16-bit items besides the text.
Atom offered_targets[2] = {0, XA_STRING};
// The targets atom gets a list of two atoms, INTEGER gets two shorts, 7 and -2, and every other
// target goes on to convert_text.
int convert_by_target(MLObject* object, Atom selection, Atom target, Atom* type, void** value, unsigned long* length,
                      int* format) {
    if (target == offered_targets[0] || target == XA_INTEGER) {
        const bool atoms = target == offered_targets[0];
        // Format 32 items are laid out as longs, as Xlib does, so each item takes sizeof(long)
        // bytes.
        const size_t item = atoms ? sizeof(long) : sizeof(short);
        char* items = static_cast<char*>(MemMalloc(2 * item));
        if (atoms) {
            reinterpret_cast<long*>(items)[0] = static_cast<long>(offered_targets[0]);
            reinterpret_cast<long*>(items)[1] = static_cast<long>(offered_targets[1]);
        } else {
            reinterpret_cast<short*>(items)[0] = 7;
            // These two shorts are what the 16-bit case below expects to read back as four bytes.
            reinterpret_cast<short*>(items)[1] = -2;
        }
        *type = atoms ? XA_ATOM : XA_INTEGER;
        *value = items;
        *length = 2;
        *format = atoms ? 32 : 16;
        return 1;
    }
    return convert_text(object, selection, target, type, value, length, format);
}

struct Lost {
    MLObject* object;
    Atom selection;
};
// Calls of the loss callback, in the order they came.
std::vector<Lost> lost;
void note_lost(MLObject* object, Atom selection) { lost.push_back({object, selection}); }

struct Received {
    MLObject* object;
    Atom selection;
    Atom type;
    std::string text;
    unsigned long length;
    int format;
    bool pending_at_call;  // another request was still pending at the call
};
std::vector<Received> received;
// Lets the reception callback look at the connection's pending request at the moment it is called;
// null outside a test.
MLConnection* receiving_conn = nullptr;
// Keeps the value as text only for format 8; for any other format only the type, length and format
// are recorded.
void receive(MLObject* object, Atom selection, Atom type, void* value, unsigned long length, int format) {
    std::string text;
    if (value && format == 8) text.assign(static_cast<const char*>(value), length);
    // Records whether a request was still pending on the connection when this value was delivered.
    received.push_back({object, selection, type, text, length, format,
                        receiving_conn && receiving_conn->selection_request != nullptr});
}

class SelectionTest : public seltest::SelectionServer {
protected:
    void SetUp() override {
        SelectionServer::SetUp();
        // Every test resets the shared state, because the callbacks are plain functions that write
        // to globals.
        offered = "owned text";
        conversions = 0;
        lost.clear();
        received.clear();
        receiving_conn = conn.get();
        clipboard = XInternAtom(display(), "CLIPBOARD", False);
    }
    void TearDown() override {
        // Cleared before the base teardown, so the callback never reads a connection that is being
        // closed.
        receiving_conn = nullptr;
        SelectionServer::TearDown();
    }

    MLObject* object() { return managed(); }

    // Starts a helper program on the private server's display; its standard input is fed only when
    // input is given.
    std::unique_ptr<qortest::Process> start(std::vector<std::string> argv, std::string input = {}) {
        qortest::SpawnOptions options;
        options.argv = std::move(argv);
        options.env = {server->display_env()};
        if (!input.empty()) options.stdin_data = input;
        return qortest::Process::start(options);
    }
    // The owner of a selection as the server names it.
    Window owner_of(Atom selection) {
        // Syncs the toolkit connection first, so its own ownership changes reach the server before
        // the peer asks.
        XSync(display(), False);
        return XGetSelectionOwner(peer.get(), selection);
    }
    // A window of the raw peer client, which answers requests only when
    // the test makes it.
    Window peer_window() {
        // A 1x1 window on the peer's root window.
        Window w = XCreateSimpleWindow(peer.get(), DefaultRootWindow(peer.get()), 0, 0, 1, 1, 0, 0, 0);
        // The sync makes sure the window exists on the server before its id is used.
        XSync(peer.get(), False);
        return w;
    }
    // A peer window that owns PRIMARY and answers nothing until the test says so.
    Window silent_primary_owner() {
        Window w = peer_window();
        // The peer reads its events only in peer_request, so requests to this owner go unanswered
        // until the test answers them.
        XSetSelectionOwner(peer.get(), XA_PRIMARY, w, CurrentTime);
        XSync(peer.get(), False);
        return w;
    }
    // The next SelectionRequest the peer client receives.
    bool peer_request(XSelectionRequestEvent* out) {
        // Tries for up to five seconds. Each try flushes the toolkit's requests, then drains the
        // peer's queue and drops every event that is not a SelectionRequest.
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                while (XPending(peer.get())) {
                    XEvent event;
                    XNextEvent(peer.get(), &event);
                    if (event.type == SelectionRequest) {
                        *out = event.xselectionrequest;
                        return true;
                    }
                }
                return false;
            },
            5s);
    }
    // Answers as the owner: it stores the text as 8-bit data of the given type on the requestor's
    // property and then sends a SelectionNotify naming that property. The property comes first, so
    // it is already there when the requestor reads it.
    void peer_answer(const XSelectionRequestEvent& request, Atom type, const std::string& text) {
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        notify.property = request.property;
        XChangeProperty(peer.get(), request.requestor, request.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        // With an empty event mask, the event goes to the client that created the requestor
        // window.
        XSendEvent(peer.get(), request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
        XSync(peer.get(), False);
    }

    Atom clipboard = 0;
};

TEST_F(SelectionTest, RequestorsGetTheOwnedTextFromEitherStringSelection) {
    // Setting the atoms directly picks the selections that MLOwnStringSelections claims: PRIMARY
    // and CLIPBOARD.
    conn->selection_atoms[0] = XA_PRIMARY;
    conn->selection_atoms[1] = clipboard;
    conn->selection_atom_count = 2;
    MLObject* owner = object();
    // One record covers both selections, so the same window owns both on the server.
    ASSERT_EQ(MLOwnStringSelections(owner, convert_text, note_lost), 1);
    EXPECT_EQ(owner_of(XA_PRIMARY), owner->window);
    EXPECT_EQ(owner_of(clipboard), owner->window);

    struct Case {
        std::vector<std::string> argv;
    };
    for (const Case& c :
         {Case{{"xclip", "-o", "-selection", "primary"}}, Case{{"xclip", "-o", "-selection", "clipboard"}},
          Case{{"xsel", "-o", "-p"}}, Case{{"xsel", "-o", "-b"}}}) {
        SCOPED_TRACE(c.argv[0] + " " + c.argv.back());
        // Each helper reads one selection from the owner and must exit with 0, printing exactly
        // the offered text.
        qortest::RunResult result = serve(c.argv);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
        EXPECT_EQ(result.stdout_text, "owned text");
    }
    // Answering requests must never end the ownership.
    EXPECT_TRUE(lost.empty());
}

TEST_F(SelectionTest, ARefusedConversionIsAnsweredNotLeftWaiting) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // With offered empty, convert_text returns 0; the helper must get a refusal and fail, not wait
    // until it gives up.
    offered.clear();
    qortest::RunResult result = serve({"xclip", "-o", "-selection", "primary"});
    ASSERT_FALSE(result.timed_out);
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(result.stdout_text, "");
    EXPECT_GE(conversions, 1);
}

TEST_F(SelectionTest, ARequestForAnUntrackedSelectionIsRefused) {
    // The window owns CLIPBOARD on the server, but the record holds only
    // PRIMARY: the toolkit cannot convert it and says so.
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // Takes CLIPBOARD only on the server, without the toolkit knowing.
    XSetSelectionOwner(display(), clipboard, owner->window, CurrentTime);
    qortest::RunResult result = serve({"xclip", "-o", "-selection", "clipboard"});
    ASSERT_FALSE(result.timed_out);
    EXPECT_NE(result.exit_status, 0);
    // The request is refused before convert_text is ever called.
    EXPECT_EQ(conversions, 0);
}

TEST_F(SelectionTest, AnotherClientTakingTheSelectionEndsTheRecord) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // xclip takes PRIMARY and serves "taken", read from its standard input, while the test goes
    // on.
    auto taker = start({"xclip", "-i", "-quiet", "-selection", "primary"}, "taken");
    // Losing PRIMARY to xclip calls note_lost once and ends the toolkit's record.
    ASSERT_TRUE(pump_until([&] { return !lost.empty(); }));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].object, owner);
    EXPECT_EQ(lost[0].selection, XA_PRIMARY);
    EXPECT_EQ(conn->selection_owner, nullptr);

    // Now the value comes from xclip through the property.
    ASSERT_NE(MLGetSelection(owner, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_TRUE(pump_until([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].text, "taken");
    EXPECT_NE(received[0].type, 0u);  // xclip answers in its own text type
    EXPECT_EQ(received[0].format, 8);
    EXPECT_EQ(received[0].object, owner);
    // Once the value is delivered, nothing is pending and the value property has been removed from
    // the window.
    EXPECT_EQ(conn->selection_request, nullptr);
    EXPECT_FALSE(read_back(owner->window, MLSelectionValueProperty).has_value());
}

TEST_F(SelectionTest, ASecondToolkitConnectionReadsTheOwnersText) {
    // A second client of the same server, so the request goes between connections instead of being
    // answered inside one.
    ConnectionPtr other(MLCreateConnection(server->display_name().c_str(), nullptr, "other", "QORtest", nullptr));
    ASSERT_NE(other, nullptr);
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);

    MLObject* reader = objtest::make(&objtest::plain_class, other.get(), nullptr);
    ASSERT_NE(reader, nullptr);
    _MLManageObject(reader, 0);
    ASSERT_NE(MLGetSelection(reader, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    // Both connections run their waits: one answers, the other receives.
    ASSERT_TRUE(pump_until([&] {
        XEvent event;
        // On each try, drains the second connection's queued events without blocking and
        // dispatches each one.
        while (MLWaitForSomething(other.get(), MLWaitPoll, &event, nullptr, nullptr, nullptr, nullptr) & MLWaitXEvent)
            _MLDispatchEvent(other.get(), &event);
        return !received.empty();
    }));
    EXPECT_EQ(received[0].text, "owned text");
    EXPECT_EQ(received[0].object, reader);
    // The reader is destroyed while its connection, held by other, is still open.
    _MLDestroyObject(reader, 1);
}

TEST_F(SelectionTest, TheOwnerAsksItselfAndIsAnsweredAtOnce) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // Owner and requestor share a connection, so the value is delivered inside MLGetSelection and
    // nothing is left pending.
    ASSERT_NE(MLGetSelection(owner, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "owned text");
    EXPECT_EQ(conn->selection_request, nullptr);

    offered.clear();
    // A refused self-request still calls back, with type 0, length 0 and format 8.
    ASSERT_NE(MLGetSelection(owner, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].type, 0u);
    EXPECT_EQ(received[1].format, 8);
    EXPECT_EQ(received[1].length, 0u);
}

TEST_F(SelectionTest, OwningSelectionsOfAnotherObjectEndsTheFirstRecord) {
    MLObject* first = object();
    MLObject* second = object();
    // A connection holds one owner record: the second object's ownership ends the first object's
    // record, with a loss call for PRIMARY, even though the selections differ.
    ASSERT_EQ(MLOwnSelection(first, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    ASSERT_EQ(MLOwnSelection(second, clipboard, CurrentTime, convert_text, note_lost), 1);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].object, first);
    EXPECT_EQ(lost[0].selection, XA_PRIMARY);
    ASSERT_NE(conn->selection_owner, nullptr);
    EXPECT_EQ(conn->selection_owner->object, second);
    // A count of 1: the new record holds only CLIPBOARD.
    EXPECT_EQ(conn->selection_owner->count, 1);
}

TEST_F(SelectionTest, RefusedOwnershipKeepsThePreviousRecord) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // The peer takes CLIPBOARD now; a request dated before that is ignored.
    Window taker = peer_window();
    XSetSelectionOwner(peer.get(), clipboard, taker, CurrentTime);
    XSync(peer.get(), False);
    // Time 1 is earlier than the peer's ownership, so the server ignores the claim and
    // MLOwnSelection returns 0.
    EXPECT_EQ(MLOwnSelection(owner, clipboard, 1, convert_text, note_lost), 0);
    EXPECT_EQ(owner_of(clipboard), taker);
    ASSERT_NE(conn->selection_owner, nullptr);
    // The earlier record, holding only PRIMARY, stays as it was, and nothing is reported lost.
    EXPECT_EQ(conn->selection_owner->count, 1);
    EXPECT_TRUE(lost.empty());
}

TEST_F(SelectionTest, DisowningLeavesASelectionAnotherClientTookMeanwhile) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    Window taker = peer_window();
    XSetSelectionOwner(peer.get(), XA_PRIMARY, taker, CurrentTime);
    XSync(peer.get(), False);
    // The SelectionClear is not read yet: the record still names PRIMARY.
    EXPECT_EQ(MLDisownSelection(owner, XA_PRIMARY, CurrentTime), 1);
    EXPECT_EQ(owner_of(XA_PRIMARY), taker);
    EXPECT_EQ(conn->selection_owner, nullptr);
    ASSERT_EQ(lost.size(), 1u);
    // The late clear finds nothing to end.
    pump_until([] { return true; });
    // Once dispatched, the late SelectionClear finds no record and reports nothing.
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(SelectionTest, DisowningAndOwningAgainSurvivesTheLateClear) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    EXPECT_EQ(MLDisownSelection(owner, XA_PRIMARY, CurrentTime), 1);
    // After the disown the server names no owner, which is id 0.
    EXPECT_EQ(owner_of(XA_PRIMARY), 0u);
    // A second disown finds no record and returns 0.
    EXPECT_EQ(MLDisownSelection(owner, XA_PRIMARY, CurrentTime), 0);
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // The clear of the first ownership arrives after the second began.
    pump_until([] { return true; });
    ASSERT_NE(conn->selection_owner, nullptr);
    // The one loss came from the disown; the late clear does not end the new ownership, which
    // still serves xclip.
    EXPECT_EQ(lost.size(), 1u);
    qortest::RunResult result = serve({"xclip", "-o", "-selection", "primary"});
    EXPECT_EQ(result.stdout_text, "owned text");
}

TEST_F(SelectionTest, AnUnansweredRequestTimesOutAndAReplacedOneKeepsItsOwnTimer) {
    MLObject* asker = object();
    silent_primary_owner();

    // Two requests in a row: the second takes the first one's place as the pending request, but
    // each keeps its own timer.
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    XSelectionRequestEvent first{}, second{};
    ASSERT_TRUE(peer_request(&first));
    // The peer receives both conversion requests, in order.
    ASSERT_TRUE(peer_request(&second));
    // Only the second is answered: it is the pending one and gets the text.
    peer_answer(second, XA_STRING, "late answer");
    // Answering the second request delivers its text and leaves nothing pending.
    ASSERT_TRUE(pump_until([] { return !received.empty(); }));
    EXPECT_EQ(received[0].text, "late answer");
    EXPECT_EQ(conn->selection_request, nullptr);
    // The first request's own time-out still ends it, without a value.
    ASSERT_TRUE(pump_until([] { return received.size() == 2; }, 10s));
    EXPECT_EQ(received[1].type, 0u);
    EXPECT_EQ(received[1].length, 0u);
}

TEST_F(SelectionTest, TheFirstRequestsTimeOutLeavesTheSecondPending) {
    MLObject* asker = object();
    silent_primary_owner();
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    // With no answers at all, both requests end by time-out.
    ASSERT_TRUE(pump_until([] { return received.size() == 2; }, 10s));
    EXPECT_EQ(received[0].type, 0u);
    // When the first request times out, the second is still pending; when the second one does,
    // nothing is.
    EXPECT_TRUE(received[0].pending_at_call);
    EXPECT_FALSE(received[1].pending_at_call);
    EXPECT_EQ(conn->selection_request, nullptr);
}

TEST_F(SelectionTest, IncrementalAndForeignAnswersGiveNoValue) {
    MLObject* asker = object();
    Window silent = silent_primary_owner();
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    XSelectionRequestEvent request{};
    ASSERT_TRUE(peer_request(&request));

    // A notify naming another window or property is not taken for ours.
    XEvent foreign{};
    // Fields not set here, such as the target and the time, stay zero.
    foreign.xselection.type = SelectionNotify;
    foreign.xselection.requestor = silent;
    foreign.xselection.selection = XA_PRIMARY;
    foreign.xselection.property = request.property;
    // ml_selection_event returns 0 for a notify it does not take, and the pending request survives
    // both of these.
    EXPECT_EQ(ml_selection_event(conn.get(), &foreign), 0);
    foreign.xselection.requestor = asker->window;
    foreign.xselection.property = XA_CUT_BUFFER0;
    EXPECT_EQ(ml_selection_event(conn.get(), &foreign), 0);
    EXPECT_NE(conn->selection_request, nullptr);

    // An answer of type INCR is not read as a value, so the request ends with type 0 and length 0.
    peer_answer(request, XInternAtom(peer.get(), "INCR", False), "1234");
    ASSERT_TRUE(pump_until([] { return !received.empty(); }));
    EXPECT_EQ(received[0].type, 0u);
    EXPECT_EQ(received[0].length, 0u);
}

TEST_F(SelectionTest, DestroyingTheAskerDropsItsRequests) {
    MLObject* asker = object();
    silent_primary_owner();
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    ASSERT_NE(MLGetSelection(asker, XA_PRIMARY, XA_STRING, receive, CurrentTime), 0);
    // The asker also owns CLIPBOARD, so destroying it must drop its ownership, both requests and
    // their timers.
    ASSERT_EQ(MLOwnSelection(asker, clipboard, CurrentTime, convert_text, note_lost), 1);
    _MLDestroyObject(asker, 1);
    EXPECT_EQ(conn->selection_request, nullptr);
    EXPECT_EQ(conn->selection_owner, nullptr);
    EXPECT_EQ(conn->timers, nullptr);
    // Being destroyed does not count as losing the selection, so note_lost is not called.
    EXPECT_TRUE(lost.empty());
}

TEST_F(SelectionTest, ARequestorThatVanishedIsNoError) {
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_text, note_lost), 1);
    // Created and destroyed at once, to get the id of a window that no longer exists.
    Window gone = peer_window();
    XDestroyWindow(peer.get(), gone);
    XSync(peer.get(), False);
    // A hand-made request to the owner with the dead window as requestor; the property is
    // arbitrary.
    XEvent request{};
    request.xselectionrequest.type = SelectionRequest;
    request.xselectionrequest.display = display();
    request.xselectionrequest.owner = owner->window;
    request.xselectionrequest.requestor = gone;
    request.xselectionrequest.selection = XA_PRIMARY;
    request.xselectionrequest.target = XA_STRING;
    request.xselectionrequest.property = XA_CUT_BUFFER1;
    // The default handler would end the process on the BadWindow.
    EXPECT_EQ(ml_selection_event(conn.get(), &request), 1);
    EXPECT_EQ(conversions, 1);
    XSync(display(), False);
}

TEST_F(SelectionTest, AnswersAndRefusalsGoOutWithoutWaitingForTheServer) {
    // The targets atom is known only at run time, so the list is filled in here, before ownership
    // is taken.
    offered_targets[0] = conn->targets;
    MLObject* owner = object();
    ASSERT_EQ(MLOwnSelection(owner, XA_PRIMARY, CurrentTime, convert_by_target, note_lost), 1);
    const Window asker = peer_window();
    const Atom utf8 = XInternAtom(peer.get(), "UTF8_STRING", False);
    struct Case {
        const char* name;
        Atom target;
        Atom type;  // None: refused
        int format;
        std::vector<unsigned char> bytes;  // as the server holds them
    };
    const Case cases[] = {
        {"text", XA_STRING, XA_STRING, 8, {'o', 'w', 'n', 'e', 'd', ' ', 't', 'e', 'x', 't'}},
        {"refused", utf8, None, 0, {}},
        {"targets", conn->targets, XA_ATOM, 32, {}},
        {"16-bit items", XA_INTEGER, XA_INTEGER, 16, {7, 0, 0xfe, 0xff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer asks for the conversion into CUT_BUFFER2 on its own window.
        XConvertSelection(peer.get(), XA_PRIMARY, c.target, XA_CUT_BUFFER2, asker, CurrentTime);
        XSync(peer.get(), False);
        XEvent request{};
        ASSERT_TRUE(qortest::wait_until(
            [&] {
                // Polls the toolkit connection until the SelectionRequest arrives and does not
                // dispatch; other events read in the loop are dropped.
                while (MLWaitForSomething(conn.get(), MLWaitPoll, &request, nullptr, nullptr, nullptr, nullptr) &
                       MLWaitXEvent)
                    if (request.type == SelectionRequest) return true;
                return false;
            },
            5s));
        {
            // Counts round trips on the toolkit display while the request is handled; zero means
            // the answer went out without waiting for the server.
            qortest::RoundTrips trips(display());
            _MLDispatchEvent(conn.get(), &request);
            EXPECT_EQ(trips.count(), 0);
        }
        XEvent notify{};
        ASSERT_TRUE(qortest::wait_until(
            [&] { return XCheckTypedWindowEvent(peer.get(), asker, SelectionNotify, &notify) == True; }, 5s));
        EXPECT_EQ(notify.xselection.target, c.target);
        // A refusal names property None, and an answer names the requested property.
        EXPECT_EQ(notify.xselection.property, c.type == None ? None : XA_CUT_BUFFER2);
        if (c.type == None) continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads with delete set to True, so the property is gone before the next case uses the
        // same atom; up to 1024 units of 32 bits are read.
        ASSERT_EQ(XGetWindowProperty(peer.get(), asker, XA_CUT_BUFFER2, 0, 1024, True, AnyPropertyType, &type, &format,
                                     &items, &after, &data),
                  Success);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, c.format);
        if (c.format == 32) {
            ASSERT_EQ(items, 2u);  // Xlib hands format 32 back as longs
            EXPECT_EQ(reinterpret_cast<long*>(data)[0], static_cast<long>(conn->targets));
            EXPECT_EQ(reinterpret_cast<long*>(data)[1], static_cast<long>(XA_STRING));
        } else {
            // Size in bytes from items and format: 2 items of 16 bits are 4 bytes, and 10 items of
            // 8 bits are 10 bytes.
            const size_t size = items * static_cast<size_t>(format / 8);
            EXPECT_EQ(std::vector<unsigned char>(data, data + size), c.bytes);
        }
        // XGetWindowProperty allocated data, so XFree releases it.
        XFree(data);
    }
}

}  // namespace
