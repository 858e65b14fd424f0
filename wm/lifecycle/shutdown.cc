// Shutting down on request (SIGINT): the user confirms in a system-modal
// dialogue that the window manager frames like any client. A second request
// while it is up only rings the bell.
#include "toolkit/display/connection.h"
#include "toolkit/widgets/dialogue.h"
#include "toolkit/events/events.h"
#include "toolkit/widgets/label.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

const char* const kButtons[] = {"OK", "Cancel"};

}  // namespace

int wm_shutdown() { return wm_shutdown_dialogue(wm_conn, "OK to shutdown the window manager?"); }

void wm_shutdown_centre_cb(MLObject* dialogue, void*) {
    MLMotifWmHints& hints = static_cast<MLDialogue*>(dialogue)->motif_hints;
    hints.flags |= MLMotifFunctionsValid | MLMotifDecorationsValid;
    hints.functions = 0x3f;
    hints.decorations = 0x75;
    MLCenterDialogue(dialogue, nullptr);
}

int wm_shutdown_destroy_later(MLConnection* conn, MLWorkProcRec* work) {
    auto* frame = static_cast<WmFrame*>(work->client_data);
    // The dialogue's window goes with the frame window; its record goes too.
    auto* dialogue = static_cast<MLObject*>(MLLookupHashTable(conn->window_table, frame->client, nullptr));
    wm_frame_destroy(frame);
    if (dialogue && dialogue->class_rec == MLDialogueClassPtr) {
        dialogue->parent = nullptr;
        _MLDestroyObject(dialogue, 0);
    }
    if (!conn->no_flush) XFlush(conn->display);
    return 1;
}

int wm_shutdown_result_cb(MLObject* dialogue, void*, int index) {
    if (index == 0) wm_done();
    if (dialogue->parent && dialogue->parent->class_rec == wmFrameClassPtr) {
        MLAddWorkProc(dialogue->connection, wm_shutdown_destroy_later, dialogue->parent);
        return 0;
    }
    return 1;
}

int wm_shutdown_dialogue(MLConnection* conn, const char* message) {
    if (!conn || !wm_sinfo) return 0;
    if (wm_sinfo->shutdown_frame) {
        XBell(conn->display, 0);
        if (!conn->no_flush) XFlush(conn->display);
        return 0;
    }
    char name[3 + sizeof "shutdownwm"];
    AddOEMPrefix(name, "shutdownwm", 0);
    MLObject* dialogue = MLCreateSimpleDialogue(conn, nullptr, 3, 0, name, CONSOLE_CLASS_NAME, "Shutdown WM", nullptr,
                                                kButtons, 2, 0, 1, MLDialogueInsertLabel, message,
                                                wm_shutdown_centre_cb, nullptr, wm_shutdown_result_cb, nullptr);
    if (!dialogue) return 0;
    MLShellSetModal(dialogue, 2);
    XSetTransientForHint(conn->display, dialogue->window, wm_sinfo->wm_window);
    WmFrame* frame = wm_frame_create(dialogue->window, nullptr, nullptr, 1);
    if (!frame) {
        MLDestroyDialogue(dialogue, 1);
        return 0;
    }
    dialogue->parent = frame;
    wm_sinfo->shutdown_frame = frame;
    return 1;
}
