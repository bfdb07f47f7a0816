#ifndef FRAMESMITH_GLOBAL_H
#define FRAMESMITH_GLOBAL_H
// Only classes and functions marked FRAMESMITH_EXPORT leave the shared
// library; everything else stays internal.

#define FRAMESMITH_EXPORT __attribute__((visibility("default")))

#endif
