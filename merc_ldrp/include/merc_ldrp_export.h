#ifndef MERC_LDRP_EXPORT_H
#define MERC_LDRP_EXPORT_H

/* Only functions marked MERC_LDRP_API leave the shared library. */
#if defined(MERC_LDRP_STATIC)
#define MERC_LDRP_API
#else
#define MERC_LDRP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define MERC_LDRP_EXTERN_C extern "C"
#else
#define MERC_LDRP_EXTERN_C
#endif

#endif
