// Export marker of the paneworks widget toolkit: only classes and functions
// marked PANEWORKS_EXPORT leave the shared library. Any thread may include it.
#ifndef PANEWORKS_GLOBAL_H
#define PANEWORKS_GLOBAL_H

#if defined(PANEWORKS_STATIC)
#define PANEWORKS_EXPORT
#else
#define PANEWORKS_EXPORT __attribute__((visibility("default")))
#endif

#endif
