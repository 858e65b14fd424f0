// The application record: program name, argument vector and exit hooks,
// kept in the global registry under the address of _appinfo.
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/runtime.h"

namespace {

// Set only after atexit accepts app_exit_handler, so the handler is registered at most once per
// process. It is never cleared, even after the hooks have run.
bool exit_handler_installed = false;

// The registry key is the address of _appinfo, which is unique in the process and needs no
// allocation.
void* appinfo_key() { return reinterpret_cast<void*>(&_appinfo); }

// Frees each node without calling its function.
void free_hooks(AppExitHook* hook) {
    while (hook != nullptr) {
        AppExitHook* next = hook->next;
        free(hook);
        hook = next;
    }
}

// A hook counts as a duplicate only when both its function and its data match.
bool has_hook(const AppInfo* info, AppExitFunction function, void* data) {
    for (const AppExitHook* hook = info->exit_hooks; hook != nullptr; hook = hook->next) {
        if (hook->function == function && hook->data == data) return true;
    }
    return false;
}

}  // namespace

// With create 0 this only looks the record up. Otherwise the first call allocates a zeroed record
// and registers it with app_free_info as its destructor. If registration fails, the record is
// freed and null is returned.
AppInfo* _appinfo(int create) {
    auto* info = static_cast<AppInfo*>(global_lookup_pointer(appinfo_key()));
    if (info != nullptr || create == 0) return info;
    info = static_cast<AppInfo*>(calloc(1, sizeof(AppInfo)));
    if (info == nullptr) return nullptr;
    if (global_register_pointer(appinfo_key(), info, app_free_info, nullptr) == nullptr) {
        free(info);
        return nullptr;
    }
    return info;
}

void app_free_info(void* /*key*/, void* record, void* /*data*/) {
    auto* info = static_cast<AppInfo*>(record);
    if (info == nullptr) return;
    // Hooks still pending cannot run once their record is gone.
    free_hooks(info->exit_hooks);
    free(info);
}

// Stores the argv pointer itself, not a copy, so the vector must outlive the record. With no
// record, the name is returned unchanged.
const char* app_register(const char* name, int argc, char** argv) {
    AppInfo* info = _appinfo(1);
    if (info == nullptr) return name;
    info->argc = argc;
    info->argv = argv;
    return app_set_name(name);
}

// The name pointer is kept, not copied. A null name takes the part of argv[0] after its last
// slash: "/opt/bin/demo" gives "demo". With no argv, the name stays null.
const char* app_set_name(const char* name) {
    AppInfo* info = _appinfo(1);
    if (info == nullptr) return nullptr;
    if (name == nullptr && info->argv != nullptr && info->argv[0] != nullptr) {
        const char* slash = strrchr(info->argv[0], '/');
        name = slash != nullptr ? slash + 1 : info->argv[0];
    }
    info->name = name;
    return info->name;
}

const char* app_get_name() {
    const AppInfo* info = _appinfo(0);
    return info != nullptr ? info->name : nullptr;
}

// Searches the list starting at head through psinfo_global_lookup_pointer, which, unlike
// global_lookup_pointer, leaves the entry order unchanged.
const char* psinfo_app_get_name(GlobalPointer* head) {
    const auto* info = static_cast<const AppInfo*>(psinfo_global_lookup_pointer(appinfo_key(), head));
    return info != nullptr ? info->name : nullptr;
}

char** app_get_arguments(int* argc) {
    const AppInfo* info = _appinfo(0);
    // argc is set to 0 when no record exists.
    if (argc != nullptr) *argc = info != nullptr ? info->argc : 0;
    return info != nullptr ? info->argv : nullptr;
}

// A negative mode is rejected. With mode above 0, a function/data pair already present returns 0
// without adding a hook. With mode 0, duplicates are added. New hooks go to the front of the list,
// so they run in reverse order of registration.
int app_call_on_exit(AppExitFunction function, void* data, int mode) {
    if (function == nullptr || mode < 0) return -1;
    AppInfo* info = _appinfo(1);
    if (info == nullptr) return -1;
    if (mode > 0 && has_hook(info, function, data)) return 0;
    auto* hook = static_cast<AppExitHook*>(malloc(sizeof(AppExitHook)));
    if (hook == nullptr) return -1;
    *hook = AppExitHook{function, data, info->exit_hooks};
    info->exit_hooks = hook;
    // Only the first successful addition installs the handler.
    if (exit_handler_installed) return 0;
    if (atexit(app_exit_handler) != 0) {
        // Without the handler the hook would never run: take it back.
        info->exit_hooks = hook->next;
        free(hook);
        return -1;
    }
    exit_handler_installed = true;
    return 0;
}

// value is passed to every hook; app_exit_handler passes 0.
void app_run_exit_hooks(int value) {
    AppInfo* info = _appinfo(0);
    if (info == nullptr) return;
    // Detach the list first: a hook that registers another hook adds it to
    // the record for a later pass, not to this one.
    AppExitHook* hook = info->exit_hooks;
    info->exit_hooks = nullptr;
    while (hook != nullptr) {
        AppExitHook* next = hook->next;
        if (hook->function != nullptr) hook->function(value, hook->data);
        free(hook);
        hook = next;
    }
}

// atexit handlers receive no exit status, so hooks run this way always see 0.
void app_exit_handler() { app_run_exit_hooks(0); }
