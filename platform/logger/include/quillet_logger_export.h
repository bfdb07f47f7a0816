#ifndef QUILLET_LOGGER_EXPORT_H
#define QUILLET_LOGGER_EXPORT_H

// The logger is one shared library so that the program and every Qt library
// loaded into it write through the same logger instance.
#if defined(QUILLET_LOGGER_STATIC)
#define QUILLET_LOGGER_EXPORT
#else
#define QUILLET_LOGGER_EXPORT __attribute__((visibility("default")))
#endif

#endif
