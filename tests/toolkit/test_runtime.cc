// Allocation wrappers, string helpers, the application record, exit hooks
// and the global pointer registry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/runtime.h"

// Impossible allocations must come back as null, also under AddressSanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Every test starts and ends with an empty registry and no application record.
class RuntimeTest : public ::testing::Test {
protected:
    // Emptying the registry also removes the application record and its exit hooks, since the
    // record is a registry entry stored under the address of _appinfo.
    void SetUp() override { global_unregister_all_pointers(); }
    // Teardown empties the registry again, so entries a test leaves behind get their destructors
    // run before the next test starts.
    void TearDown() override { global_unregister_all_pointers(); }
};

// Walks the list from head to tail and collects the keys in list order, which is most recent
// first. On the way it checks the double links, so a broken back link fails the test that caused
// it. An empty registry gives an empty vector.
std::vector<void*> registry_keys() {
    std::vector<void*> keys;
    for (GlobalPointer* entry = _global_get_head(); entry != nullptr; entry = entry->next) {
        keys.push_back(entry->key);
        if (entry->next != nullptr) {
            // Checked at each step, so a failure points at the entry where the back link breaks.
            EXPECT_EQ(entry->next->prev, entry);
        }
    }
    // The loop only checks links between neighbours, so the head's missing prev is checked on its
    // own.
    if (_global_get_head() != nullptr) {
        EXPECT_EQ(_global_get_head()->prev, nullptr);
    }
    return keys;
}

// ---- allocation --------------------------------------------------------------

TEST(RuntimeMem, ImpossibleSizesGiveNull) {
    // No allocator can serve SIZE_MAX bytes; with the sanitizer option above, each wrapper must
    // report this as null instead of aborting.
    EXPECT_EQ(MemMalloc(SIZE_MAX), nullptr);
    // MemCalloc takes a single byte count here, not a count and a size.
    EXPECT_EQ(MemCalloc(SIZE_MAX), nullptr);
    // A null block makes MemRealloc act as a plain allocation, so the same null failure is
    // expected.
    EXPECT_EQ(MemRealloc(nullptr, SIZE_MAX), nullptr);
}

TEST(RuntimeMem, FailedReallocLeavesBlockUntouched) {
    // Six bytes hold "keep!" and its terminator.
    auto* block = static_cast<char*>(MemMalloc(6));
    ASSERT_NE(block, nullptr);
    memcpy(block, "keep!", 6);
    // The old pointer is still read and freed after this, so a failed grow must leave the block
    // allocated and its bytes unchanged.
    EXPECT_EQ(MemRealloc(block, SIZE_MAX), nullptr);
    EXPECT_STREQ(block, "keep!");
    MemFree(block);
}

TEST(RuntimeMem, ReallocKeepsContentsAndServesNullBlock) {
    // Starting from null gives a fresh four-byte block, enough for "abc" and its terminator.
    auto* block = static_cast<char*>(MemRealloc(nullptr, 4));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abc", 4);
    // Growing from 4 to 4096 bytes may move the block; only the first four bytes have to survive.
    block = static_cast<char*>(MemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    MemFree(block);
}

// A null result must always mean "old block still yours": shrinking to zero
// returns a block the caller frees, never a silently freed one.
TEST(RuntimeMem, ReallocToZeroStillOwnsABlock) {
    void* block = MemMalloc(16);
    ASSERT_NE(block, nullptr);
    // Plain realloc may free the block and return null for size zero; the wrapper must instead
    // return a block, which is freed below.
    void* shrunk = MemRealloc(block, 0);
    ASSERT_NE(shrunk, nullptr);
    MemFree(shrunk);
}

TEST(RuntimeMem, CallocZeroFillsAndFreeIgnoresNull) {
    auto* block = static_cast<unsigned char*>(MemCalloc(64));
    ASSERT_NE(block, nullptr);
    // The index is streamed so a failure names the byte that is not zero.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
    MemFree(block);
    // Freeing null must do nothing, as free does.
    MemFree(nullptr);
}

// ---- strings -----------------------------------------------------------------

TEST(RuntimeStrings, StrallocCopies) {
    const char* original = "qorwm";
    // The copy is a heap block owned by the caller and released with MemFree.
    char* copy = stralloc(original);
    ASSERT_NE(copy, nullptr);
    // A different address shows that a copy was made and the source was not handed back.
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, original);
    MemFree(copy);
    // An empty source still gives a non-null block that holds an empty string.
    char* empty = stralloc("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    MemFree(empty);
    // A null source gives null instead of crashing.
    EXPECT_EQ(stralloc(nullptr), nullptr);
}

TEST(RuntimeStrings, StrnallocCopiesAndPads) {
    // Each case holds a source, a length n and all n + 1 bytes the block must hold, because
    // strnalloc puts a terminator after the first n bytes.
    struct Case {
        const char* source;
        int n;
        std::string expected;  // all n + 1 bytes of the block
    };
    // Worked cases: "abc" with n 5 copies three bytes and fills the other three with zeros.
    // "abcdef" with n 3 is cut to "abc". n 0 leaves only the terminator.
    const Case cases[] = {
        {"abc", 5, std::string("abc\0\0\0", 6)}, {"abcdef", 3, std::string("abc\0", 4)},
        {"abc", 3, std::string("abc\0", 4)},     {"abc", 0, std::string("\0", 1)},
        {"", 2, std::string("\0\0\0", 3)},
    };
    for (const Case& c : cases) {
        char* block = strnalloc(c.source, c.n);
        ASSERT_NE(block, nullptr) << c.source << " " << c.n;
        // Building a std::string from n + 1 bytes also checks the zero padding, which strcmp would
        // stop before.
        EXPECT_EQ(std::string(block, c.n + 1), c.expected) << c.source << " " << c.n;
        MemFree(block);
    }
    // A null source and a negative n are both refused with null.
    EXPECT_EQ(strnalloc(nullptr, 3), nullptr);
    EXPECT_EQ(strnalloc("abc", -1), nullptr);
}

// One comparison: two strings, either of which may be null, and the exact result expected, not
// just its sign.
struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

// Results are differences of folded, unsigned bytes, so each case fixes an exact value. For
// example, "a" against "B" folds B to b and gives 'a' - 'b', which is -1. Null counts as an empty
// string, so null against "x" gives -'x'.
TEST(RuntimeStrings, StrcmpnocaseFoldsLatin1) {
    const CompareCase cases[] = {
        {"\xC4", "\xE4", 0},                          // A and a with diaeresis
        {"\xC0\xD6\xD8\xDE", "\xE0\xF6\xF8\xFE", 0},  // ends of both folded ranges
        {"\xD7", "\xF7", 0xD7 - 0xF7},                // multiplication and division signs
        {"\xDF", "\xFF", 0xDF - 0xFF},                // sharp s has no upper case
        {"Hello", "hELLO", 0},
        {"a", "B", 'a' - 'b'},  // difference of the folded bytes
        {"ABD", "abc", 'd' - 'c'},
        {"[", "{", '[' - '{'},  // punctuation is not folded
        {"@", "`", '@' - '`'},
        {"\xE9", "a", 0xE9 - 'a'},  // bytes compare unsigned
        {"abc", "abcd", -'d'},      // proper prefix
        {"abcd", "ABC", 'd'},
        {nullptr, "", 0},
        {"", nullptr, 0},
        {nullptr, nullptr, 0},
        {nullptr, "x", -'x'},
    };
    // Null strings are printed as "(null)" because streaming a null char pointer is undefined.
    for (const CompareCase& c : cases) {
        EXPECT_EQ(strcmpnocase(c.a, c.b), c.expected) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }
}

// Compares at most n bytes; an n of zero or below compares nothing and gives 0.
TEST(RuntimeStrings, StrncmpnocaseStopsAfterN) {
    struct Case {
        CompareCase compare;
        int n;
    };
    // "HELLO" and "helium" agree in their first three folded bytes, so n 3 gives 0. With n 4 the
    // comparison reaches l against i and gives 'l' - 'i', which is 3. An n longer than both
    // strings stops at the terminator, as "same" with n 100 shows.
    const Case cases[] = {
        {{"HELLO", "helium", 0}, 3}, {{"HELLO", "helium", 'l' - 'i'}, 4},
        {{"abc", "xyz", 0}, 0},      {{"abc", "xyz", 0}, -5},
        {{"ab", "abc", -'c'}, 3},    {{"ab", "ABC", 0}, 2},
        {{"\xC4x", "\xE4y", 0}, 1},  {{"\xC4x", "\xE4y", 'x' - 'y'}, 2},
        {{nullptr, "", 0}, 5},       {{"same", "SAME", 0}, 100},
    };
    // b is never null in these cases, so only a is guarded in the message.
    for (const Case& c : cases) {
        EXPECT_EQ(strncmpnocase(c.compare.a, c.compare.b, c.n), c.compare.expected)
            << (c.compare.a ? c.compare.a : "(null)") << " vs " << c.compare.b << " n=" << c.n;
    }
}

TEST(RuntimeStrings, NameConstants) {
    EXPECT_STREQ(QOR_WM_PROGRAM_NAME, "qorwm");
    EXPECT_STREQ(QOR_WM_CLASS_NAME, "QORwm");
    EXPECT_STREQ(CONSOLE_CLASS_NAME, "QORconsole");
}

// The buffers are exactly as large as documented, so an overrun shows up
// under AddressSanitizer.
TEST(RuntimeStrings, PrefixesFillExactlySizedBuffers) {
    const char* name = "shutdownwm";
    // Room for the three-letter prefix, the name and the terminator, with no spare byte.
    std::vector<char> lower(3 + strlen(name) + 1);
    // Here a last argument of 0 gives the lower-case prefix and 7 gives the upper-case one.
    EXPECT_STREQ(AddOEMPrefix(lower.data(), name, 0), "qorshutdownwm");
    std::vector<char> upper(3 + strlen(name) + 1);
    EXPECT_STREQ(AddOEMPrefix(upper.data(), name, 7), "QORshutdownwm");

    const char* text = "Setup";
    // The title prefix, with its two trailing spaces, is exactly 20 bytes.
    std::vector<char> title(20 + strlen(text) + 1);
    // AddTitlePrefix returns the buffer it was given, so its result can be used inline.
    EXPECT_EQ(AddTitlePrefix(title.data(), text), title.data());
    EXPECT_STREQ(title.data(), "QOR User Services:  Setup");
}

// ---- global pointer registry ---------------------------------------------------

struct DestructorCall {
    void* key;
    void* pointer;
    void* data;
};
// A shared log, cleared in GlobalRegistryTest::SetUp, because the destructor callback is a plain
// function.
std::vector<DestructorCall> destructor_calls;

// Takes the same three arguments the registry passes to a destructor: key, pointer and data.
void record_destructor(void* key, void* pointer, void* data) { destructor_calls.push_back({key, pointer, data}); }

class GlobalRegistryTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Cleared after the base reset, because that reset can itself run destructors that add to
        // the log.
        destructor_calls.clear();
    }
    // Keys and values serve only as distinct addresses; their contents are never read.
    int keys[4] = {};
    int values[4] = {};
    void* key(int i) { return &keys[i]; }
    void* value(int i) { return &values[i]; }
};

TEST_F(GlobalRegistryTest, NullKeyIsRefused) {
    // A null key returns null and leaves the list empty.
    EXPECT_EQ(global_register_pointer(nullptr, value(0), record_destructor, nullptr), nullptr);
    EXPECT_EQ(_global_get_head(), nullptr);
}

TEST_F(GlobalRegistryTest, SecondRegistrationReplacesOnlyThePointer) {
    // A successful registration returns its key.
    ASSERT_EQ(global_register_pointer(key(0), value(0), record_destructor, value(2)), key(0));
    // Registering the same key again replaces only the pointer. As the destructor check below
    // shows, the first destructor and its data stay, and the null destructor and value(3) given
    // here are ignored.
    ASSERT_EQ(global_register_pointer(key(0), value(1), nullptr, value(3)), key(0));
    EXPECT_EQ(global_lookup_pointer(key(0)), value(1));
    EXPECT_EQ(registry_keys().size(), 1u);
    EXPECT_EQ(global_unregister_pointer(key(0)), key(0));
    // The destructor runs once, when the entry is unregistered, with the new pointer and the
    // original data.
    ASSERT_EQ(destructor_calls.size(), 1u);
    EXPECT_EQ(destructor_calls[0].key, key(0));
    EXPECT_EQ(destructor_calls[0].pointer, value(1));
    EXPECT_EQ(destructor_calls[0].data, value(2));
}

TEST_F(GlobalRegistryTest, LookupAndRegisterMoveEntryToFront) {
    // Each new entry goes to the front, so three registrations leave the list newest first.
    for (int i = 0; i < 3; ++i) global_register_pointer(key(i), value(i), nullptr, nullptr);
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(2), key(1), key(0)}));
    // A lookup that finds its key moves the entry to the head; a lookup that misses leaves the
    // order alone.
    EXPECT_EQ(global_lookup_pointer(key(0)), value(0));
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(0), key(2), key(1)}));
    EXPECT_EQ(global_lookup_pointer(key(3)), nullptr);
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(0), key(2), key(1)}));
    // Registering an existing key again also moves it to the front.
    global_register_pointer(key(1), value(3), nullptr, nullptr);
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(1), key(0), key(2)}));
    EXPECT_EQ(global_lookup_pointer(key(1)), value(3));
}

TEST_F(GlobalRegistryTest, ListLookupDoesNotReorder) {
    for (int i = 0; i < 3; ++i) global_register_pointer(key(i), value(i), nullptr, nullptr);
    // psinfo_global_lookup_pointer searches from the head it is given and never moves entries; a
    // null head finds nothing.
    EXPECT_EQ(psinfo_global_lookup_pointer(key(0), _global_get_head()), value(0));
    EXPECT_EQ(psinfo_global_lookup_pointer(key(3), _global_get_head()), nullptr);
    EXPECT_EQ(psinfo_global_lookup_pointer(key(0), nullptr), nullptr);
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(2), key(1), key(0)}));
}

TEST_F(GlobalRegistryTest, UnregisterUnlinksFrontMiddleAndBack) {
    // Four registrations give the order 3, 2, 1, 0, so 2 is in the middle, 3 is the head and 0 is
    // the tail.
    for (int i = 0; i < 4; ++i) global_register_pointer(key(i), value(i), record_destructor, nullptr);
    EXPECT_EQ(global_unregister_pointer(key(2)), key(2));  // middle
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(3), key(1), key(0)}));
    EXPECT_EQ(global_unregister_pointer(key(3)), key(3));  // front
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(1), key(0)}));
    EXPECT_EQ(global_unregister_pointer(key(0)), key(0));  // back
    EXPECT_EQ(registry_keys(), (std::vector<void*>{key(1)}));
    // Unregistering a key that is not there returns null and runs no destructor, so the count
    // stays at three.
    EXPECT_EQ(global_unregister_pointer(key(2)), nullptr);  // not registered
    ASSERT_EQ(destructor_calls.size(), 3u);
    // The first call logged is for key(2), the first entry removed.
    EXPECT_EQ(destructor_calls[0].pointer, value(2));
    EXPECT_EQ(global_lookup_pointer(key(2)), nullptr);
}

TEST_F(GlobalRegistryTest, UnregisterAllRunsDestructorsFrontToBack) {
    // The key is also passed as data, so the last check can tell that the data came from the
    // matching entry.
    for (int i = 0; i < 3; ++i) global_register_pointer(key(i), value(i), record_destructor, key(i));
    // This entry has no destructor, so it is removed without a log entry.
    global_register_pointer(key(3), value(3), nullptr, nullptr);
    global_unregister_all_pointers();
    EXPECT_EQ(_global_get_head(), nullptr);
    ASSERT_EQ(destructor_calls.size(), 3u);
    // Destructors run from head to tail: 2, then 1, then 0.
    EXPECT_EQ(destructor_calls[0].key, key(2));
    EXPECT_EQ(destructor_calls[1].key, key(1));
    EXPECT_EQ(destructor_calls[2].key, key(0));
    EXPECT_EQ(destructor_calls[2].data, key(0));
}

// A destructor that registers a pointer while the registry is being emptied
// adds it to the fresh registry, where it stays valid.
int reregistered_key;
// Runs while the registry is being emptied, and puts its pointer back under a new key.
void reregistering_destructor(void*, void* pointer, void*) {
    global_register_pointer(&reregistered_key, pointer, nullptr, nullptr);
}

TEST_F(GlobalRegistryTest, DestructorMayRegisterDuringUnregisterAll) {
    // key(0) goes in first, so it is the tail and its destructor runs after key(1)'s.
    global_register_pointer(key(0), value(0), reregistering_destructor, nullptr);
    global_register_pointer(key(1), value(1), record_destructor, nullptr);
    global_unregister_all_pointers();
    // Only the entry added by the destructor remains, and only record_destructor logged a call.
    EXPECT_EQ(registry_keys(), (std::vector<void*>{&reregistered_key}));
    EXPECT_EQ(global_lookup_pointer(&reregistered_key), value(0));
    EXPECT_EQ(destructor_calls.size(), 1u);
}

// ---- application record ------------------------------------------------------

class AppInfoTest : public RuntimeTest {};

TEST_F(AppInfoTest, NoRecordMeansNoNameAndNoArguments) {
    // _appinfo(0) only looks the record up; _appinfo(1), used below, creates it when it is absent.
    EXPECT_EQ(_appinfo(0), nullptr);
    EXPECT_EQ(app_get_name(), nullptr);
    // Set to a nonzero value first, to show that the getter writes 0 when there is no record.
    int argc = 42;
    EXPECT_EQ(app_get_arguments(&argc), nullptr);
    EXPECT_EQ(argc, 0);
    // A null count pointer is accepted.
    EXPECT_EQ(app_get_arguments(nullptr), nullptr);
    // psinfo_app_get_name reads the record from the list it is given, which is empty here.
    EXPECT_EQ(psinfo_app_get_name(_global_get_head()), nullptr);
    EXPECT_EQ(_appinfo(0), nullptr);  // the getters created nothing
}

TEST_F(AppInfoTest, RecordLivesInRegistryUnderItsKey) {
    // A new record starts with no name, no arguments and no exit hooks.
    AppInfo* info = _appinfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, nullptr);
    EXPECT_EQ(info->argc, 0);
    EXPECT_EQ(info->exit_hooks, nullptr);
    EXPECT_EQ(_appinfo(1), info);
    // The record's key is the address of _appinfo, so it can be looked up and removed like any
    // other registered pointer.
    EXPECT_EQ(global_lookup_pointer(reinterpret_cast<void*>(&_appinfo)), info);
    // Removing it makes _appinfo(0) report no record again.
    EXPECT_NE(global_unregister_pointer(reinterpret_cast<void*>(&_appinfo)), nullptr);
    EXPECT_EQ(_appinfo(0), nullptr);
}

TEST_F(AppInfoTest, RegisterTakesNameFromFirstArgument) {
    struct Case {
        const char* name;
        const char* argv0;
        const char* expected;
    };
    // The name is what follows the last slash of argv[0]: "/usr/bin/X11/qorwm" gives "qorwm", and
    // "./bin/" gives an empty string. A given name wins over argv[0]. With no name and no
    // arguments there is no name.
    const Case cases[] = {
        {nullptr, "/usr/bin/X11/qorwm", "qorwm"},
        {nullptr, "qorwm", "qorwm"},
        {nullptr, "./bin/", ""},
        {nullptr, nullptr, nullptr},
        {"given", "/usr/bin/qorwm", "given"},
    };
    for (const Case& c : cases) {
        global_unregister_all_pointers();
        // The vector ends with null; when argv[0] is null, argc is 0.
        char* argv[] = {const_cast<char*>(c.argv0), const_cast<char*>("-display"), nullptr};
        int argc = c.argv0 != nullptr ? 2 : 0;
        const char* name = app_register(c.name, argc, argv);
        const char* label = c.argv0 != nullptr ? c.argv0 : "(null)";
        if (c.expected == nullptr) {
            EXPECT_EQ(name, nullptr) << label;
            EXPECT_EQ(app_get_name(), nullptr) << label;
            continue;
        }
        ASSERT_NE(name, nullptr) << label;
        EXPECT_STREQ(name, c.expected) << label;
        EXPECT_STREQ(app_get_name(), c.expected) << label;
        int got_argc = -1;
        // The stored vector is compared by address: the getter hands back the caller's own array.
        EXPECT_EQ(app_get_arguments(&got_argc), argv) << label;
        EXPECT_EQ(got_argc, argc) << label;
    }
}

TEST_F(AppInfoTest, SetNameNullFallsBackToArgumentVector) {
    char* argv[] = {const_cast<char*>("/opt/qor/bin/qorwm"), nullptr};
    app_register(nullptr, 1, argv);
    EXPECT_STREQ(app_set_name("other"), "other");
    EXPECT_STREQ(app_get_name(), "other");
    // Null clears the given name, and the name is taken again from the argv[0] stored by
    // app_register.
    EXPECT_STREQ(app_set_name(nullptr), "qorwm");
    EXPECT_STREQ(psinfo_app_get_name(_global_get_head()), "qorwm");
}

TEST_F(AppInfoTest, SetNameWithoutRegisterKeepsName) {
    EXPECT_STREQ(app_set_name("qorwm"), "qorwm");
    EXPECT_STREQ(app_get_name(), "qorwm");
    // With no argument vector there is nothing to take a name from, so clearing leaves no name.
    EXPECT_EQ(app_set_name(nullptr), nullptr);  // no argument vector to fall back on
}

// ---- exit hooks --------------------------------------------------------------

struct HookCall {
    int value;
    void* data;
    char which;
};
// Hook calls in the order they ran; which tells the hooks apart, with '+' for hook_adding_a.
std::vector<HookCall> hook_calls;

void hook_a(int value, void* data) { hook_calls.push_back({value, data, 'a'}); }
void hook_b(int value, void* data) { hook_calls.push_back({value, data, 'b'}); }
// Registers hook_a while the hooks are running, to check that a hook added now does not run in the
// same pass.
void hook_adding_a(int value, void* data) {
    hook_calls.push_back({value, data, '+'});
    app_call_on_exit(hook_a, data, 0);
}

class ExitHookTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        hook_calls.clear();
    }
    int data[2] = {};
    // Clears the log, runs every hook with value, checks that each got that value, and returns
    // their tags in run order, for example "ba".
    std::string run(int value) {
        hook_calls.clear();
        app_run_exit_hooks(value);
        std::string order;
        for (const HookCall& call : hook_calls) {
            EXPECT_EQ(call.value, value);
            order += call.which;
        }
        return order;
    }
};

TEST_F(ExitHookTest, ModesDecideOnDuplicates) {
    struct Case {
        int mode;
        const char* expected;  // hooks run after registering a, a, b with this mode
    };
    // Registering a, a, b and running them newest first: mode 1 and mode 5 drop the second a and
    // give "ba", while mode 0 keeps it and gives "baa". Each run leaves the list empty, so the
    // cases do not mix.
    const Case cases[] = {{1, "ba"}, {0, "baa"}, {5, "ba"}};
    for (const Case& c : cases) {
        EXPECT_EQ(app_call_on_exit(hook_a, &data[0], c.mode), 0) << c.mode;
        EXPECT_EQ(app_call_on_exit(hook_a, &data[0], c.mode), 0) << c.mode;
        EXPECT_EQ(app_call_on_exit(hook_b, &data[0], c.mode), 0) << c.mode;
        EXPECT_EQ(run(3), c.expected) << c.mode;
    }
}

TEST_F(ExitHookTest, SameFunctionWithOtherDataIsAnotherHook) {
    // A duplicate is the same function with the same data, so other data makes a second hook.
    EXPECT_EQ(app_call_on_exit(hook_a, &data[0], 1), 0);
    EXPECT_EQ(app_call_on_exit(hook_a, &data[1], 1), 0);
    EXPECT_EQ(run(0), "aa");
    ASSERT_EQ(hook_calls.size(), 2u);
    // Newest first: data[1] was registered last and runs first.
    EXPECT_EQ(hook_calls[0].data, &data[1]);
    EXPECT_EQ(hook_calls[1].data, &data[0]);
}

TEST_F(ExitHookTest, RefusedRegistrationsChangeNothing) {
    // A negative mode and a null function both return -1 and do not even create the application
    // record.
    EXPECT_EQ(app_call_on_exit(hook_a, &data[0], -1), -1);
    EXPECT_EQ(_appinfo(0), nullptr);
    EXPECT_EQ(app_call_on_exit(nullptr, &data[0], 0), -1);
    EXPECT_EQ(_appinfo(0), nullptr);
    EXPECT_EQ(run(0), "");
}

TEST_F(ExitHookTest, HooksRunOnceAndNewHooksWaitForNextPass) {
    // The first pass runs b, then hook_adding_a, which adds a. That a runs only in the second
    // pass, and the third pass finds nothing.
    EXPECT_EQ(app_call_on_exit(hook_adding_a, &data[0], 0), 0);
    EXPECT_EQ(app_call_on_exit(hook_b, &data[0], 0), 0);
    EXPECT_EQ(run(9), "b+");
    EXPECT_EQ(run(9), "a");
    EXPECT_EQ(run(9), "");
}

// Unregistering the record with hooks pending releases them (checked by the
// leak checker of the sanitizer build); they never run.
TEST_F(ExitHookTest, DroppingRecordReleasesPendingHooks) {
    // Registering the hook creates the record; emptying the registry removes the record and the
    // hook with it.
    EXPECT_EQ(app_call_on_exit(hook_a, &data[0], 0), 0);
    global_unregister_all_pointers();
    EXPECT_EQ(run(0), "");
}

// The hooks run at a real process exit, newest first, with value 0.
void write_hook(int value, void* data) {
    // The pipe's descriptor travels in the data pointer.
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(data));
    char text[16];
    // Writes the value followed by a semicolon, for example "0;".
    int length = snprintf(text, sizeof text, "%d;", value);
    ssize_t ignored = write(fd, text, length);
    (void)ignored;
}
void write_hook_b(int, void* data) {
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(data));
    ssize_t ignored = write(fd, "b;", 2);
    (void)ignored;
}

TEST_F(ExitHookTest, HooksRunAtProcessExit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child registers the hooks and exits, so they run from the real exit path and not from
    // app_run_exit_hooks.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each side closes the end it does not use, so the parent's read loop sees end of file
        // once the child has exited.
        close(fds[0]);
        void* fd = reinterpret_cast<void*>(static_cast<intptr_t>(fds[1]));
        // Two results of 0 combine to 0; a -1 from either makes the child exit with status 3.
        int status = app_call_on_exit(write_hook, fd, 0) | app_call_on_exit(write_hook_b, fd, 0);
        // exit, not _exit, so the exit-time handlers run.
        exit(status == 0 ? 0 : 3);
    }
    close(fds[1]);
    std::string output;
    char chunk[64];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) output.append(chunk, got);
    close(fds[0]);
    int status = 0;
    // Reaping the child with status 0 shows that both registrations succeeded.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // write_hook_b was registered last and runs first; write_hook then writes the 0 passed to
    // exit.
    EXPECT_EQ(output, "b;0;");
}

}  // namespace
