#pragma once
// Error print of the MP4 writer: a printf format, cut at 1,023 characters,
// straight to the debug output with no level, tag or time. Any thread.

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void mp4_error_print(const char *format, ...);
