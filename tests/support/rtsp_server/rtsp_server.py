#!/usr/bin/python3
# RTSP server for tests, on 127.0.0.1 only. Serves clips made by the ffmpeg
# command (raw H.264/H.265 elementary streams, raw G.711 A-law) under mount
# points given on the command line, in real time and timestamped as a camera
# sends them: an elementary stream carries no times, so each video clip is
# first copied into Matroska at its frame rate. Run by /usr/bin/python3:
# Debian's GStreamer bindings are not visible to other interpreters.
#
#   rtsp_server.py [--user U --password-env VAR] MOUNT...
#   MOUNT = /name=key:value[,key:value...]
#     video:FILE      H.264 (.264) or H.265 (.265) elementary stream
#     rate:N          its frames per second (default 25)
#     audio:FILE      G.711 A-law, 8000 Hz mono
#     stall:MS        stop sending media MS after the client's PLAY (the
#                     session stays up: the client must time out by itself)
#     auth:1          served by the second server, behind digest authentication
#
# On start it prints one line "READY <port> <auth-port>" and serves until its
# standard input closes, so a test that dies takes the server with it.
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def parse_mount(text):
    path, _, shape = text.partition('=')
    if not path.startswith('/') or not shape:
        raise ValueError('bad mount "%s"' % text)
    opts = {}
    for item in shape.split(','):
        key, _, value = item.partition(':')
        if key not in ('video', 'rate', 'audio', 'stall', 'auth') or not value:
            raise ValueError('bad mount option "%s"' % item)
        opts[key] = value
    if 'video' not in opts and 'audio' not in opts:
        raise ValueError('mount "%s" has no media' % path)
    return path, opts


def timestamp_clips(mounts, folder):
    """Copies every video clip of the mounts into Matroska, one frame every
    1/rate s, each (clip, rate) once and all at the same time; returns the
    copies by (clip, rate)."""
    wanted = sorted({(opts['video'], int(opts.get('rate', '25'))) for _, opts in mounts if 'video' in opts})
    copies = {}
    jobs = []
    for i, (video, rate) in enumerate(wanted):
        out = os.path.join(folder, '%d-%s.mkv' % (i, os.path.basename(video)))
        raw = 'hevc' if video.endswith('.265') else 'h264'
        jobs.append(subprocess.Popen(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-f', raw, '-framerate', str(rate),
                                      '-i', video, '-c', 'copy', out]))
        copies[(video, rate)] = out
    if any(job.wait() != 0 for job in jobs):
        raise RuntimeError('ffmpeg could not copy a clip into Matroska')
    return copies


def launch_line(opts, copies):
    parts = []
    pay = 0
    video = opts.get('video')
    if video:
        hevc = video.endswith('.265')
        parse = 'h265parse' if hevc else 'h264parse'
        payer = 'rtph265pay' if hevc else 'rtph264pay'
        clip = copies[(video, int(opts.get('rate', '25')))]
        parts.append('filesrc location="%s" ! matroskademux ! %s ! valve name=vvalve ! '
                     '%s name=pay%d pt=96 config-interval=1' % (clip, parse, payer, pay))
        pay += 1
    audio = opts.get('audio')
    if audio:
        parts.append('filesrc location="%s" ! rawaudioparse use-sink-caps=false format=alaw '
                     'sample-rate=8000 num-channels=1 ! valve name=avalve ! '
                     'rtppcmapay name=pay%d pt=8' % (audio, pay))
    return '( ' + ' '.join(parts) + ' )'


def make_factory(opts, auth_role, copies):
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch_line(opts, copies))
    factory.set_shared(False)
    if auth_role:
        perms = GstRtspServer.RTSPPermissions()
        perms.add_role_from_structure(Gst.Structure.new_from_string(
            '%s, media.factory.access=(boolean)true, media.factory.construct=(boolean)true' % auth_role))
        factory.set_permissions(perms)
    stall = int(opts.get('stall', '0'))
    if stall > 0:
        def on_configure(_factory, media):
            element = media.get_element()

            def close_valves():
                for name in ('vvalve', 'avalve'):
                    valve = element.get_by_name(name)
                    if valve is not None:
                        valve.set_property('drop', True)
                return False

            # Counted from the client's PLAY, not from the set-up: a slow
            # client would otherwise get no media at all before the stall.
            started = []

            def on_new_state(_media, state):
                if state == Gst.State.PLAYING and not started:
                    started.append(True)
                    GLib.timeout_add(stall, close_valves)
            media.connect('new-state', on_new_state)
        factory.connect('media-configure', on_configure)
    return factory


def main(argv):
    user = None
    password = None
    mounts = []
    i = 1
    while i < len(argv):
        arg = argv[i]
        if arg == '--user' and i + 1 < len(argv):
            user = argv[i + 1]
            i += 2
        elif arg == '--password-env' and i + 1 < len(argv):
            password = os.environ.get(argv[i + 1], '')
            i += 2
        else:
            mounts.append(parse_mount(arg))
            i += 1
    if not mounts:
        print('usage: rtsp_server.py [--user U --password-env VAR] /name=video:FILE[,audio:FILE]...',
              file=sys.stderr)
        return 2

    Gst.init(None)
    plain = GstRtspServer.RTSPServer()
    plain.set_address('127.0.0.1')
    plain.set_service('0')
    guarded = GstRtspServer.RTSPServer()
    guarded.set_address('127.0.0.1')
    guarded.set_service('0')
    if user is not None:
        auth = GstRtspServer.RTSPAuth()
        auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
        token = GstRtspServer.RTSPToken()
        token.set_string('media.factory.role', 'user')
        auth.add_digest(user, password or '', token)
        guarded.set_auth(auth)

    folder = tempfile.mkdtemp(prefix='rtsp-server-')
    try:
        return serve(plain, guarded, mounts, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def serve(plain, guarded, mounts, folder):
    copies = timestamp_clips(mounts, folder)
    for path, opts in mounts:
        if opts.get('auth') == '1':
            guarded.get_mount_points().add_factory(path, make_factory(opts, 'user', copies))
        else:
            plain.get_mount_points().add_factory(path, make_factory(opts, None, copies))

    if plain.attach(None) == 0 or guarded.attach(None) == 0:
        print('cannot listen on 127.0.0.1', file=sys.stderr)
        return 1
    loop = GLib.MainLoop()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            GLib.idle_add(loop.quit)
    threading.Thread(target=watch_stdin, daemon=True).start()

    print('READY %d %d' % (plain.get_bound_port(), guarded.get_bound_port()), flush=True)
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
