// The smallest layer of the window manager: allocation wrappers, heap string
// copies, Latin-1 case-insensitive comparison, the maker prefix, the
// application record and the global pointer registry.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- allocation: every caller checks for null -------------------------------
void* MemCalloc(size_t size);
void* MemMalloc(size_t size);
void* MemRealloc(void* block, size_t size);
void MemFree(void* block);
// Told of every failed allocation (function name and size); does nothing.
void MemFailureHook(const char* function, size_t size);

// ---- strings ----------------------------------------------------------------
char* stralloc(const char* s);
char* strnalloc(const char* s, int n);
int strcmpnocase(const char* a, const char* b);
int strncmpnocase(const char* a, const char* b, int n);

// Program name, class and console class of the window manager.
extern const char* const QOR_WM_PROGRAM_NAME;  // "qorwm"
extern const char* const QOR_WM_CLASS_NAME;    // "QORwm"
extern const char* const CONSOLE_CLASS_NAME;   // "QORconsole"

// Writes the three-letter maker prefix ("QOR" when which != 0, else "qor")
// and the name into dest (room for 3 + strlen(name) + 1); returns dest.
char* AddOEMPrefix(char* dest, const char* name, int which);
// Writes "QOR" + " User Services:  " + text into dest (room for
// 20 + strlen(text) + 1); returns dest. A null name or text counts as "".
char* AddTitlePrefix(char* dest, const char* text);

// ---- application record -----------------------------------------------------
using AppExitFunction = void (*)(int value, void* data);

struct AppExitHook {
    AppExitFunction function;
    void* data;
    AppExitHook* next;
};

struct AppInfo {
    const char* name;
    int32_t argc;
    char** argv;
    AppExitHook* exit_hooks;
};

struct GlobalPointer;

AppInfo* _appinfo(int create);
const char* app_register(const char* name, int argc, char** argv);
const char* app_set_name(const char* name);
const char* app_get_name();
const char* psinfo_app_get_name(GlobalPointer* head);
char** app_get_arguments(int* argc);
int app_call_on_exit(AppExitFunction function, void* data, int mode);
void app_run_exit_hooks(int value);
void app_exit_handler();
void app_free_info(void* key, void* record, void* data);

// ---- global pointer registry (most-recently-used order) ---------------------
using GlobalDestructor = void (*)(void* key, void* pointer, void* data);

struct GlobalPointer {
    void* key;
    void* pointer;
    GlobalDestructor destructor;
    void* destructor_data;
    GlobalPointer* prev;
    GlobalPointer* next;
};

GlobalPointer* _global_get_head();
void* global_register_pointer(void* key, void* pointer, GlobalDestructor destructor, void* data);
void* global_lookup_pointer(void* key);
void* psinfo_global_lookup_pointer(void* key, GlobalPointer* head);
void* global_unregister_pointer(void* key);
void global_unregister_all_pointers();
