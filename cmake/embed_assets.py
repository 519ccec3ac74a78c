#!/usr/bin/env python3
"""Packs the built interface (ui/dist) into a C++ source: each file gzip-compressed, with its MIME type."""
import gzip
import mimetypes
import pathlib
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".woff2": "font/woff2",
}


def main(dist: pathlib.Path, output: pathlib.Path) -> None:
    files = sorted(p for p in dist.rglob("*") if p.is_file())
    lines = ['#include "host/embedded_assets.h"', "", "namespace lumvexa::host {", "", "namespace {", ""]
    entries = []
    for index, path in enumerate(files):
        raw = path.read_bytes()
        packed = gzip.compress(raw, compresslevel=9, mtime=0)
        body = ",".join(str(b) for b in packed)
        lines.append(f"unsigned char const ASSET_{index}[] = {{{body}}};")
        key = "/" + path.relative_to(dist).as_posix()
        mime = TYPES.get(path.suffix) or mimetypes.guess_type(path.name)[0] or "application/octet-stream"
        entries.append(f'    {{ "{key}", "{mime}", {{ ASSET_{index}, sizeof ASSET_{index} }}, {len(raw)} }},')
    lines += ["", "EmbeddedAsset const ASSETS[] = {"] + entries + ["};", "", "} // namespace", ""]
    lines += ["std::span<EmbeddedAsset const> embedded_assets() { return ASSETS; }", "", "} // namespace lumvexa::host", ""]
    text = "\n".join(lines)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))
