/*
 * Keeps the parts in registration order and never reorders them: the runs and the name lists each
 * walk a freshly sorted list of indexes. The flags in each part link the two runs, since stopAll
 * looks only at parts that startAll has marked. Nothing clears a flag, so a stopped part does not
 * start again.
 */
#include "app_lifecycle.h"

#include <algorithm>

AppLifecycle &AppLifecycle::instance()
{
    // Built on the first call, so registrars at file scope can add parts whichever source file is
    // initialised first.
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::addPart(const char *name, int startOrder, Step start, int stopOrder, Step stop)
{
    parts_.push_back(Part{name, startOrder, std::move(start), stopOrder, std::move(stop), false, false});
}

namespace
{
template <typename Parts, typename Key> std::vector<std::size_t> orderedIndexes(const Parts &parts, Key key)
{
    std::vector<std::size_t> indexes(parts.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = i;
    }
    // Start orders 300, 100, 300 give the indexes 1, 0, 2: stability keeps the two equal parts in
    // registration order.
    std::stable_sort(indexes.begin(), indexes.end(),
                     [&](std::size_t a, std::size_t b) { return key(parts[a]) < key(parts[b]); });
    return indexes;
}
} // namespace

void AppLifecycle::startAll()
{
    for (std::size_t i : orderedIndexes(parts_, [](const Part &p) { return p.startOrder; })) {
        Part &part = parts_[i];
        if (part.started) {
            continue;
        }
        if (part.start) {
            part.start();
        }
        part.started = true;
    }
}

void AppLifecycle::stopAll()
{
    for (std::size_t i : orderedIndexes(parts_, [](const Part &p) { return p.stopOrder; })) {
        Part &part = parts_[i];
        if (!part.started || part.stopped) {
            continue;
        }
        // Set before the step runs, so a step that leads back into stopAll is not run twice.
        part.stopped = true;
        if (part.stop) {
            part.stop();
        }
    }
}

std::vector<const char *> AppLifecycle::startSequence() const
{
    std::vector<const char *> names;
    for (std::size_t i : orderedIndexes(parts_, [](const Part &p) { return p.startOrder; })) {
        names.push_back(parts_[i].name);
    }
    return names;
}

std::vector<const char *> AppLifecycle::stopSequence() const
{
    std::vector<const char *> names;
    for (std::size_t i : orderedIndexes(parts_, [](const Part &p) { return p.stopOrder; })) {
        names.push_back(parts_[i].name);
    }
    return names;
}
