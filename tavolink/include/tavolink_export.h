#ifndef TAVOLINK_EXPORT_H
#define TAVOLINK_EXPORT_H

/* Only functions marked TAVO_API leave the shared library. */
#if defined(TAVOLINK_STATIC)
#define TAVO_API
#else
#define TAVO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TAVO_EXTERN_C extern "C"
#else
#define TAVO_EXTERN_C
#endif

#endif
