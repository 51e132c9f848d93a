// GLib and the address book libraries have no frame pointers, so the sanitizer's fast unwinder
// stops at g_malloc0 and the leak check cannot tell the libraries' own allocations from ours:
// this program records whole stacks (its cases are few and short).
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
