#ifndef FRAMESMITH_PLANES_TO_IMAGE_H
#define FRAMESMITH_PLANES_TO_IMAGE_H
// Converts one borrowed YUV420P or NV12 picture to a 32-bit RGB image the
// widget can paint itself, for when no renderer child can draw it. Keeps the
// scaler between calls; one converter per widget, GUI thread.

#include <QImage>

#include "video_renderer.h"

struct SwsContext;

class PlanesToImage
{
  public:
    PlanesToImage() = default;
    PlanesToImage(const PlanesToImage &) = delete;
    PlanesToImage &operator=(const PlanesToImage &) = delete;
    ~PlanesToImage();

    // A null image for hardware kinds, missing planes, sizes outside 1..16384
    // or line sizes smaller than the picture.
    QImage convert(const RendererFrame &frame);

  private:
    SwsContext *scaler_ = nullptr;
};

#endif
