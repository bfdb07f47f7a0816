#ifndef CODECBOX_EXPORT_H
#define CODECBOX_EXPORT_H

/* Only functions marked CODECBOX_API leave the shared library. */
#if defined(CODECBOX_STATIC)
#define CODECBOX_API
#else
#define CODECBOX_API __attribute__((visibility("default")))
#endif

#endif
