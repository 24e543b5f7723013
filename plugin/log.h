// The diagnostic log, "sti_plugin.log" in the temporary directory.
#ifndef PLUGIN_LOG_H
#define PLUGIN_LOG_H

#if defined(__MINGW32__)
// MinGW's C++ runtime formats with its own C99 printf.
#define PLUGIN_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define PLUGIN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PLUGIN_PRINTF(f, a)
#endif

// Appends one printf-style line (cut to 1021 characters) with CR LF. Every
// failure is silent.
void Log(const char* format, ...) PLUGIN_PRINTF(1, 2);

#endif
