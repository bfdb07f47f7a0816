#ifndef MERC_EXPORT_H
#define MERC_EXPORT_H

/* Only functions marked MERC_API leave the shared library; everything else
 * keeps the hidden visibility the build gives by default. */
#if defined(MERC_STATIC)
#define MERC_API
#else
#define MERC_API __attribute__((visibility("default")))
#endif

#endif
