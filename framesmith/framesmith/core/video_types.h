#ifndef FRAMESMITH_VIDEO_TYPES_H
#define FRAMESMITH_VIDEO_TYPES_H
// The enumerations shared by the stream threads and the video widgets: the
// form in which pictures leave a stream thread, the scaling algorithm of the
// RGB converter, the video core and a recorder's state. Plain values, any
// thread.

#include <QMetaType>

enum VideoMode {
    VideoMode_Hwnd = 0,
    VideoMode_Painter = 1,
    VideoMode_Opengl = 2,
    VideoMode_D3d9 = 3,
    VideoMode_D3d11 = 4
};

enum DecodeType { DecodeType_FastBilinear = 0, DecodeType_Bicubic = 1, DecodeType_Bilinear = 2 };

// Stored and handed back only.
enum VideoCore { VideoCore_None = 0 };

// Carried by AbstractVideoThread::recorderStateChanged, which no thread of
// this library emits.
enum RecorderState { RecorderState_Stopped = 0, RecorderState_Recording = 1 };

Q_DECLARE_METATYPE(RecorderState)

#endif
