#!/usr/bin/python3
"""Loopback RTSP server for the stream player's tests (GStreamer RTSP server).

Usage: rtsp_test_server.py MOUNT=KIND:FILE ...
  KIND video: a Matroska file with one H.264 track, sent as RTP H.264;
  KIND h265: a Matroska file with one H.265 track, sent as RTP H.265;
  KIND jpeg: a Matroska file with one Motion JPEG track, sent as RTP JPEG;
  KIND audio: a Matroska file with one 16-bit PCM track, sent as RTP L16;
  KIND audio_video: a Matroska file with a 16-bit PCM and an H.264 track,
    announced audio first.
Binds 127.0.0.1 on a free port and prints "port N" on its first output line.
Every client gets the clip from its start (the media is not shared). Runs
until its standard input closes (the test that started it has ended) or it is
killed.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

LAUNCH = {
    "video": '( filesrc location="{file}" ! matroskademux ! h264parse config-interval=-1'
             " ! rtph264pay name=pay0 pt=96 )",
    "h265": '( filesrc location="{file}" ! matroskademux ! h265parse config-interval=-1'
            " ! rtph265pay name=pay0 pt=96 )",
    "jpeg": '( filesrc location="{file}" ! matroskademux ! jpegparse ! rtpjpegpay name=pay0 pt=26 )',
    "audio": '( filesrc location="{file}" ! matroskademux ! audioconvert'
             " ! rtpL16pay name=pay0 pt=97 )",
    "audio_video": '( filesrc location="{file}" ! matroskademux name=d'
                   " d.audio_0 ! queue ! audioconvert ! rtpL16pay name=pay0 pt=97"
                   " d.video_0 ! queue ! h264parse config-interval=-1 ! rtph264pay name=pay1 pt=96 )",
}


def main():
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    mounts = server.get_mount_points()
    for arg in sys.argv[1:]:
        mount, source = arg.split("=", 1)
        kind, path = source.split(":", 1)
        factory = GstRtspServer.RTSPMediaFactory()
        quoted = path.replace("\\", "\\\\").replace('"', '\\"')
        factory.set_launch(LAUNCH[kind].format(file=quoted))
        factory.set_shared(False)
        mounts.add_factory("/" + mount, factory)
    if server.attach(None) == 0:
        sys.exit("cannot attach the RTSP server")
    print("port %d" % server.get_bound_port(), flush=True)

    loop = GLib.MainLoop()

    def stdin_closed(*unused):
        loop.quit()
        return False

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                      GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      stdin_closed)
    loop.run()


if __name__ == "__main__":
    main()
