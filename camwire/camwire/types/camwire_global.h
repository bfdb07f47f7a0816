#ifndef CAMWIRE_GLOBAL_H
#define CAMWIRE_GLOBAL_H

// Only classes and functions marked CAMWIRE_EXPORT leave the shared library.
#if defined(CAMWIRE_STATIC)
#define CAMWIRE_EXPORT
#else
#define CAMWIRE_EXPORT __attribute__((visibility("default")))
#endif

#endif
