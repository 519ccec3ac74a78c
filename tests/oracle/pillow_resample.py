#!/usr/bin/python3
"""Resamples premultiplied RGBA with Pillow, an independent implementation of the same convolution.

Usage: pillow_resample.py IN.raw WIDTH HEIGHT LEFT TOP RIGHT BOTTOM OUT_WIDTH OUT_HEIGHT OUT.raw
"""
import sys

from PIL import Image


def main():
    source, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    box = tuple(float(v) for v in sys.argv[4:8])
    size = (int(sys.argv[8]), int(sys.argv[9]))
    with open(source, "rb") as f:
        image = Image.frombytes("RGBa", (width, height), f.read())
    resized = image.resize(size, Image.BILINEAR, box=box, reducing_gap=None)
    with open(sys.argv[10], "wb") as f:
        f.write(resized.tobytes())


if __name__ == "__main__":
    main()
