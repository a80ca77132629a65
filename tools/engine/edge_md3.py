#!/usr/bin/env python3
"""Writes MD3 files built at the engine's edges, to ask the real engine (q3load.sh) about them.

Usage: edge_md3.py OUT.md3 [--surfaces N] [--vertices V] [--frames F] [--tags T] [--extent U]

Every surface is a strip of V vertices (V - 2 triangles) spread over about U units, the same in every
frame, with bounds and radius that hold it and one shader name. Used by tools/engine/budget_edges.sh
to find where each renderer stops loading (vertex-frames per surface, file size against the hunk).
"""
import argparse
import struct


def name(text, size):
    raw = text.encode()[: size - 1]
    return raw + b"\0" * (size - len(raw))


def surface(index, vertices, frames, extent):
    triangles = max(vertices - 2, 0)
    shader = name("models/edge/skin.tga", 64) + struct.pack("<i", 0)
    tri = b"".join(struct.pack("<3i", t, t + 1, t + 2) for t in range(triangles))
    st = b"".join(struct.pack("<2f", (v % 2) * 1.0, v / max(vertices, 1)) for v in range(vertices))
    one = []
    for v in range(vertices):
        x = int((v / max(vertices - 1, 1) - 0.5) * extent * 64)
        y = (v % 2) * 64
        z = index * 64
        one.append(struct.pack("<3hH", x, y, z, 0x0040))
    xyz = b"".join(one) * frames
    ofs_shaders = 108
    ofs_tri = ofs_shaders + len(shader)
    ofs_st = ofs_tri + len(tri)
    ofs_xyz = ofs_st + len(st)
    end = ofs_xyz + len(xyz)
    header = b"IDP3" + name("mesh%d" % index, 64) + struct.pack(
        "<10i", 0, frames, 1, vertices, triangles, ofs_tri, ofs_shaders, ofs_st, ofs_xyz, end)
    return header + shader + tri + st + xyz


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--surfaces", type=int, default=1)
    p.add_argument("--vertices", type=int, default=999)
    p.add_argument("--frames", type=int, default=1)
    p.add_argument("--tags", type=int, default=0)
    p.add_argument("--extent", type=float, default=64.0)
    a = p.parse_args()
    half = a.extent / 2 + 1
    top = a.surfaces + 2
    frame = struct.pack("<9ff", -half, -1, -1, half, 2, top, 0, 0, 0, (half * half + top * top) ** 0.5 + 1)
    frame += name("frame", 16)
    frames = frame * a.frames
    tag = name("tag_edge", 64) + struct.pack("<12f", 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1)
    tags = tag * (a.tags * a.frames)
    surfaces = b"".join(surface(s, a.vertices, a.frames, a.extent) for s in range(a.surfaces))
    ofs_frames = 108
    ofs_tags = ofs_frames + len(frames)
    ofs_surfaces = ofs_tags + len(tags)
    end = ofs_surfaces + len(surfaces)
    header = b"IDP3" + struct.pack("<i", 15) + name("edge", 64) + struct.pack(
        "<9i", 0, a.frames, a.tags, a.surfaces, 0, ofs_frames, ofs_tags, ofs_surfaces, end)
    with open(a.out, "wb") as f:
        f.write(header + frames + tags + surfaces)


if __name__ == "__main__":
    main()
