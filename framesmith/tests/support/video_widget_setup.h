#pragma once
// The settings the widget tests start a video widget with: shown at 320x240,
// one render mode, a read time-out of the test's choice and 3 s to connect.
// GUI thread.
#include "abstract_video_widget.h"

inline void showVideoWidget(AbstractVideoWidget &widget, VideoMode mode, int readTimeoutMs)
{
    widget.resize(320, 240);
    widget.show();
    WidgetPara para = widget.getWidgetPara();
    para.videoMode = mode;
    widget.setWidgetPara(para);
    VideoPara video = widget.getVideoPara();
    video.readTimeout = readTimeoutMs;
    video.connectTimeout = 3000;
    widget.setVideoPara(video);
}
