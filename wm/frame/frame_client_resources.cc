// The settings a user gives one client by its instance and class names:
// grouping, icon hiding, functions, decorations, border, size limits and
// hints, placement, window menu and auto-raise.
#include <cstddef>
#include <cstdint>

#include "toolkit/resources/resources.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

// Positions of the per-client words in wm_quarks.
enum ClientWord {
    // Slots 0 and 1 of wm_quarks hold the program-level name and class used as the first element
    // of the name and class lists below. Each per-client word comes as a lowercase resource name,
    // usually with its capitalized class next to it.
    Q_titlebar = 2,
    Q_Titlebar,
    Q_decorations,
    Q_Decorations,
    Q_hideIcon,
    Q_HideIcon,
    Q_borderWidth,
    Q_BorderWidth,
    Q_unknown,
    Q_Unknown,
    Q_groupIconify,
    Q_groupColormap,
    Q_GroupFunctions,
    Q_clientDecoration,
    Q_clientFunctions,
    Q_ClientDecoration,
    Q_ClientFunctions,
    Q_transientDecoration,
    Q_transientFunctions,
    Q_TransientDecoration,
    Q_TransientFunctions,
    Q_maximumClientSize,
    Q_MaximumClientSize,
    Q_clientAutoPlace,
    Q_ClientAutoPlace,
    Q_clientSizeHints,
    Q_ClientSizeHints,
    Q_windowMenu,
    Q_WindowMenu,
    Q_focusAutoRaise,
    Q_FocusAutoRaise,
};
// Keeps this enum in step with the size of wm_quarks: adding a word without growing the table
// stops the build here.
static_assert(Q_FocusAutoRaise == WM_QUARK_COUNT - 1);

// WM_BORDER_NOT_GIVEN as the resource default's text.
constexpr const char* BORDER_NOT_GIVEN = "-9999";

// Builds one resource row from the name quark, the class quark (both as intptr_t), the converter,
// the byte offset of the target field in WmClientResources, and the default text.
MLResourceRow row(ClientWord name, ClientWord class_name, MLConverter converter, size_t offset,
                  const char* default_text) {
    return {static_cast<intptr_t>(wm_quarks[name]), static_cast<intptr_t>(wm_quarks[class_name]), converter, offset,
            default_text};
}

// Gives the byte offset of a field. The shaped-client filter below also uses it to recognize the
// titlebar and borderWidth rows by offset.
#define SLOT(field) offsetof(WmClientResources, field)

// Functions a client starts without unless the user names its own.
const char* default_functions(int transient) {
    // Transient clients lose minimize and maximize, and disableClose removes close from every
    // client. A plain client with disableClose off gets nullptr, meaning no default text.
    if (transient) return wm_resources.disableClose ? "-minimize -maximize -close" : "-minimize -maximize";
    return wm_resources.disableClose ? "-close" : nullptr;
}

// A missing or empty name would cut the quark list short.
XrmQuark name_quark(const char* name, ClientWord fallback) {
    // For example, a null instance looks up under the quark of Q_unknown, and a null class under
    // Q_Unknown.
    return name && *name ? XrmStringToQuark(name) : wm_quarks[fallback];
}

}  // namespace

void wm_read_client_resources(const char* instance, const char* class_name, int transient, int group_member, int shaped,
                              WmClientResources* out) {
    // With no output there is nothing to fill, so nothing is read.
    if (!out) return;
    *out = WmClientResources{};
    // These presets matter for shaped clients. Their titlebar and borderWidth rows are skipped
    // below, so the fields keep 1 and WM_BORDER_NOT_GIVEN.
    out->titlebar = 1;
    out->borderWidth = WM_BORDER_NOT_GIVEN;

    // Defaults depend on the client. hideIcon defaults on for transients and group members.
    // Transients read their transient functions and decoration words into the same slots that
    // other clients fill from the client words.
    const MLResourceRow all_rows[] = {
        row(Q_groupIconify, Q_GroupFunctions, MLCvtBool, SLOT(groupIconify), "off"),
        row(Q_groupColormap, Q_GroupFunctions, MLCvtBool, SLOT(groupColormap), "off"),
        row(Q_hideIcon, Q_HideIcon, MLCvtBool, SLOT(hideIcon), transient || group_member ? "on" : "off"),
        transient
            ? row(Q_transientFunctions, Q_TransientFunctions, MLCvtString, SLOT(clientFunctions), default_functions(1))
            : row(Q_clientFunctions, Q_ClientFunctions, MLCvtString, SLOT(clientFunctions), default_functions(0)),
        transient ? row(Q_transientDecoration, Q_TransientDecoration, MLCvtString, SLOT(clientDecoration), nullptr)
                  : row(Q_clientDecoration, Q_ClientDecoration, MLCvtString, SLOT(clientDecoration), nullptr),
        row(Q_titlebar, Q_Titlebar, MLCvtBool, SLOT(titlebar), "on"),
        row(Q_borderWidth, Q_BorderWidth, MLCvtInt, SLOT(borderWidth), BORDER_NOT_GIVEN),
        row(Q_decorations, Q_Decorations, MLCvtString, SLOT(decorations), nullptr),
        row(Q_maximumClientSize, Q_MaximumClientSize, MLCvtString, SLOT(maximumClientSize), nullptr),
        row(Q_clientAutoPlace, Q_ClientAutoPlace, MLCvtBool, SLOT(clientAutoPlace), "on"),
        row(Q_clientSizeHints, Q_ClientSizeHints, MLCvtString, SLOT(clientSizeHints), nullptr),
        row(Q_windowMenu, Q_WindowMenu, MLCvtString, SLOT(windowMenu), nullptr),
        row(Q_focusAutoRaise, Q_FocusAutoRaise, MLCvtBool, SLOT(focusAutoRaise),
            wm_resources.focusAutoRaise ? "on" : "off"),
    };
    // Shaped clients have neither title bar nor border: their rows are not read.
    MLResourceRow rows[sizeof all_rows / sizeof all_rows[0]];
    // Counts the rows actually handed over. It can be smaller than all_rows only for shaped
    // clients, where it is two less.
    int count = 0;
    for (const MLResourceRow& candidate : all_rows) {
        if (shaped && (candidate.offset == SLOT(titlebar) || candidate.offset == SLOT(borderWidth))) continue;
        rows[count++] = candidate;
    }

    XrmQuark names[4] = {wm_quarks[0], name_quark(instance, Q_unknown), NULLQUARK, NULLQUARK};
    XrmQuark classes[4] = {wm_quarks[1], name_quark(class_name, Q_Unknown), NULLQUARK, NULLQUARK};
    // Two levels are given: the program quark, then the instance or class quark. The two trailing
    // NULLQUARK slots are not counted.
    MLGetQResources(wm_conn, names, classes, 2, out, rows, count);
}
