#!/bin/sh
# Converts one movie into the MP4 form that a PSP with firmware 2.x or later plays (H.264 Main
# profile, level 3.0, and AAC-LC in the PSP's MP4 container) and writes its thumbnail, a 160x120
# JPEG taken from the converted movie.
#
#   convert.sh SOURCE TITLE OUT.MP4 OUT.THM RESOLUTION VIDEO_LEVEL AUDIO_LEVEL
#
# RESOLUTION 0 = 320x240, 1 = 368x208, 2 = 480x272 (the screen's own, which firmware 3.xx and
# later plays); the levels 0 to 4 pick the bit rates that the movie options' size estimate
# assumes (a value outside them counts as 2). At 480x272 the video rates are 1.7 times as high,
# as the picture has 1.7 times the pixels of 320x240. Progress is written by
# ffmpeg to OUT.MP4.progress while it runs. A movie without sound gets a silent sound track, as
# the PSP's container must have one.
#
# Exit codes: 0 both files written; 1 ffmpeg could not convert this movie; 2 wrong arguments;
# 3 ffmpeg (or its ffprobe) is not installed.
#
# Every argument is data: each is passed to ffmpeg as one quoted word, file names with a
# "file:" prefix so that no name is read as a protocol or an option.

if [ "$#" -ne 7 ]; then
    echo "usage: convert.sh SOURCE TITLE OUT.MP4 OUT.THM RESOLUTION VIDEO_LEVEL AUDIO_LEVEL" >&2
    exit 2
fi

source_file=$1
title=$2
out_mp4=$3
out_thm=$4

FFMPEG=ffmpeg
FFPROBE=ffprobe
if ! command -v "$FFMPEG" >/dev/null 2>&1 || ! command -v "$FFPROBE" >/dev/null 2>&1; then
    echo "convert.sh: ffmpeg is not installed" >&2
    exit 3
fi

case $5 in
    1) width=368 height=208 ;;
    2) width=480 height=272 ;;
    *) width=320 height=240 ;;
esac

# Video and audio rates in kbit/s by level.
if [ "$width" -eq 480 ]; then
    case $6 in
        0) vrate=272 ;;
        1) vrate=326 ;;
        3) vrate=1027 ;;
        4) vrate=1272 ;;
        *) vrate=513 ;;
    esac
else
    case $6 in
        0) vrate=160 ;;
        1) vrate=192 ;;
        3) vrate=604 ;;
        4) vrate=748 ;;
        *) vrate=302 ;;
    esac
fi
case $7 in
    0) arate=16 ;;
    1) arate=32 ;;
    3) arate=96 ;;
    4) arate=128 ;;
    *) arate=64 ;;
esac

if [ ! -f "$source_file" ] || [ ! -r "$source_file" ]; then
    echo "convert.sh: cannot read the source file" >&2
    exit 1
fi

fail() {
    rm -f -- "$out_mp4" "$out_thm"
    exit 1
}

# Letterboxed into the frame with square pixels; at most 29.97 frames a second.
picture="scale=${width}:${height}:force_original_aspect_ratio=decrease:force_divisible_by=2"
picture="${picture},pad=${width}:${height}:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p"
thumb="scale=160:120:force_original_aspect_ratio=decrease:force_divisible_by=2"
thumb="${thumb},pad=160:120:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuvj420p"

rm -f -- "$out_mp4" "$out_thm"

# The source's first sound track, or else a silent one that ends with the picture.
sound=$("$FFPROBE" -v error -select_streams a -show_entries stream=index -of csv=p=0 \
    "file:$source_file" </dev/null 2>/dev/null)
# (The positional arguments were all read above: they now hold the silent input, if any.)
if [ -n "$sound" ]; then
    set --
    sound_map=0:a:0
else
    set -- -f lavfi -i "anullsrc=channel_layout=stereo:sample_rate=48000" -shortest
    sound_map=1:a:0
fi

"$FFMPEG" -nostdin -hide_banner -loglevel warning -y \
    -i "file:$source_file" "$@" \
    -map 0:v:0 -map "$sound_map" -sn -dn -map_metadata -1 \
    -metadata "title=$title" \
    -vf "$picture" -r 30000/1001 \
    -c:v libx264 -profile:v main -level:v 3.0 -refs 3 \
    -b:v "${vrate}k" -maxrate "${vrate}k" -bufsize "$((vrate * 2))k" \
    -c:a aac -profile:a aac_low -ar 48000 -ac 2 -b:a "${arate}k" \
    -progress "file:$out_mp4.progress" -stats_period 1 \
    -f psp "file:$out_mp4" || fail
[ -s "$out_mp4" ] || fail

# The thumbnail from the small converted movie (quicker to decode than the source): the frame
# five seconds in, or for a shorter movie one second in, or its first frame.
for at in 5 1 0; do
    rm -f -- "$out_thm"
    "$FFMPEG" -nostdin -hide_banner -loglevel error -y -ss "$at" -i "file:$out_mp4" \
        -frames:v 1 -vf "$thumb" -c:v mjpeg -q:v 3 -f mjpeg "file:$out_thm" && [ -s "$out_thm" ] && exit 0
done
fail
