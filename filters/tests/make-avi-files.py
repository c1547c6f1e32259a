#!/usr/bin/env python3
"""Makes the AVI files of the AVI source tests with ffmpeg, and edits of them.

    make-avi-files.py OUTPUT_DIR

OUTPUT_DIR/seeds: small files for the parser's fuzz target and its replay
test: ffmpeg AVIs and hostile edits of them.
OUTPUT_DIR/media: the files the graph tests play:
  av.avi       2 s of 64x48 bgr24 video at 25 fps and 44.1 kHz stereo PCM
  video.avi    the same video alone
  noidx1.avi   video.avi cut at its idx1, RIFF size patched
  cut.avi      video.avi cut in the middle of its 31st frame, RIFF size kept
  mpeg4.avi    12 s of MPEG-4 video at 25 fps, a key frame every 100 frames
  film1.avi .. film3.avi  av.avi split into parts by the segment muxer
  list.txt     the three parts, one name a line
  mp3.avi      3 s of the video with MP3 sound in chunks of one frame each
               (no sample size)
"""
import os
import shutil
import struct
import subprocess
import sys


def ff(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], check=True)


RAW = ["-c:v", "rawvideo", "-pix_fmt", "bgr24", "-flipped_raw_rgb", "1"]


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def lst(kind, body):
    return b"LIST" + struct.pack("<I", len(body) + 4) + kind + body


def riff(body):
    return b"RIFF" + struct.pack("<I", len(body) + 4) + b"AVI " + body


def strl():
    strh = b"vids" + b"DIB " + bytes(16) + struct.pack("<II", 1, 25) + bytes(28)
    strf = struct.pack("<IiiHHI", 40, 2, 2, 1, 24, 0) + bytes(20)
    return lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf))


def avih(streams):
    return chunk(b"avih", struct.pack("<IIIIIIIIII", 40000, 0, 0, 0x10, 1, 0, streams, 0, 2, 2) + bytes(16))


def patch32(data, at, value):
    return data[:at] + struct.pack("<I", value) + data[at + 4:]


def hostile(seeds, base):
    """Edits of one ffmpeg file, as the parser must survive them."""
    idx1 = base.rfind(b"idx1")
    strf = base.find(b"strf")
    movi = base.find(b"movi")
    edits = {
        "riff-size-0": patch32(base, 4, 0),
        "riff-size-huge": patch32(base, 4, 0xFFFFFFF0),
        "strf-size-huge": patch32(base, strf + 4, 0xFFFFFFF0),
        "strh-size-odd": patch32(base, base.find(b"strh") + 4, 0x3F),
        "idx1-size-huge": patch32(base, idx1 + 4, 0xFFFFFFF0),
        "idx1-offsets-outside": base[:idx1 + 8] + b"".join(
            base[i:i + 8] + struct.pack("<I", 0xFFFFFF00) + base[i + 12:i + 16]
            for i in range(idx1 + 8, len(base) - 15, 16)),
        "movi-size-0": patch32(base, movi - 4, 0),
        "hdrl-size-2": patch32(base, base.find(b"hdrl") - 4, 2),
        "no-idx1": patch32(base[:idx1], 4, idx1 - 8),
        "cut-mid-chunk": base[:movi + 4000],
        "cut-in-header": base[:200],
    }
    for name, data in edits.items():
        with open(os.path.join(seeds, name + ".avi"), "wb") as f:
            f.write(data)


def built(seeds):
    """Files made here whole: many stream lists, nested lists, many chunks."""
    many_strl = riff(lst(b"hdrl", avih(10000) + strl() * 10000))
    nested = riff(lst(b"hdrl", avih(1) + lst(b"hdrl", lst(b"strl", lst(b"strl", strl()))) + strl())
                  + lst(b"movi", lst(b"rec ", lst(b"rec ", chunk(b"00dc", b"abc"))) + chunk(b"00dc", b"x" * 12)))
    movi = b"".join(chunk(b"00dc", b"") for _ in range(150000))
    many_chunks = riff(lst(b"hdrl", avih(1) + strl()) + lst(b"movi", movi))
    for name, data in (("strl-10000", many_strl), ("nested-lists", nested), ("movi-150000", many_chunks)):
        with open(os.path.join(seeds, name + ".avi"), "wb") as f:
            f.write(data)


def main():
    out = sys.argv[1]
    tmp = out + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    seeds = os.path.join(tmp, "seeds")
    media = os.path.join(tmp, "media")
    os.makedirs(seeds)
    os.makedirs(media)

    def m(name):
        return os.path.join(media, name)

    src = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2"]
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100"]
    ff(*src, *tone, *RAW, "-ac", "2", "-c:a", "pcm_s16le", m("av.avi"))
    ff(*src, *RAW, m("video.avi"))
    ff("-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3",
       "-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100",
       *RAW, "-c:a", "libmp3lame", "-b:a", "128k", "-shortest", m("mp3.avi"))
    ff("-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=12", "-c:v", "mpeg4", "-g", "100",
       "-q:v", "10", m("mpeg4.avi"))
    ff("-i", m("av.avi"), "-c", "copy", "-f", "segment", "-segment_time", "0.7",
       "-reset_timestamps", "1", "-segment_start_number", "1", m("film%d.avi"))
    parts = sorted(n for n in os.listdir(media) if n.startswith("film"))
    with open(m("list.txt"), "w") as f:
        f.write("".join(n + "\n" for n in parts))

    video = open(m("video.avi"), "rb").read()
    idx1 = video.rfind(b"idx1")
    open(m("noidx1.avi"), "wb").write(patch32(video[:idx1], 4, idx1 - 8))
    frame = 64 * 48 * 3 + 8
    open(m("cut.avi"), "wb").write(video[:video.find(b"movi") + 4 + 30 * frame + 8 + 100])

    ff("-f", "lavfi", "-i", "testsrc=size=16x16:rate=25:duration=0.2", *tone[:3],
       "sine=frequency=440:duration=0.2:sample_rate=8000", *RAW, "-c:a", "pcm_s16le",
       os.path.join(seeds, "raw-pcm.avi"))
    ff("-f", "lavfi", "-i", "testsrc=size=16x16:rate=25:duration=0.4", "-c:v", "mpeg4", "-g", "3",
       os.path.join(seeds, "mpeg4.avi"))
    ff("-f", "lavfi", "-i", "testsrc=size=16x16:rate=25:duration=0.2", "-c:v", "mjpeg",
       "-f", "lavfi", "-i", "sine=duration=0.2:sample_rate=8000", "-c:a", "libmp3lame",
       os.path.join(seeds, "mjpeg-mp3.avi"))
    hostile(seeds, open(os.path.join(seeds, "raw-pcm.avi"), "rb").read())
    built(seeds)

    shutil.rmtree(out, ignore_errors=True)
    os.rename(tmp, out)


if __name__ == "__main__":
    main()
